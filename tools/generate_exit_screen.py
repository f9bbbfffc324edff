#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes display/exit_screen.cpp, the sign-off screen left on the display at
the end: a shaded frame around a blue message panel, five blank rows below.

    tools/generate_exit_screen.py            writes it
    tools/generate_exit_screen.py --check    fails when the file is not what
                                             this would write
"""

import os
import re

import generated_files

ROWS, COLUMNS = 25, 80
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display", "exit_screen.cpp")

LIGHT_SHADE, LIGHT_HORIZONTAL, SPACE = 0xB0, 0xC4, 0x20
FRAME = 0x3B  # light cyan on cyan
RULE = 0x19  # light blue on blue
MESSAGE = 0x1F  # bright white on blue
YELLOW = 0x1E  # yellow on blue
CYAN = 0x1B  # light cyan on blue
BELOW = 0x0F  # bright white on black

FRAME_WIDTH = 3
PANEL_TOP, PANEL_BOTTOM = 2, 19  # the two rules
MESSAGE_FIRST, MESSAGE_LAST = FRAME_WIDTH + 1, COLUMNS - FRAME_WIDTH
BOTTOM_FRAME_ROW = 20

# Message rows, each centred in the panel. {y:...} is picked out in yellow,
# {c:...} in light cyan.
MESSAGE_TEXT = {
    7: "Thank you for using {y:DRAVEDIT}, the saved-game inventory editor.",
    9: "Only {c:Save changes} writes to a saved game, and it writes nothing",
    10: "there but the game's 20 inventory slots.",
    12: "{y:Good luck on your adventure!}",
}

MARKUP = re.compile(r"\{([yc]):([^}]*)\}")
HIGHLIGHT = {"y": YELLOW, "c": CYAN}


def message_cells(text):
    """The characters of one message row with their attributes."""
    cells = []
    position = 0
    for match in MARKUP.finditer(text):
        cells += [(ord(ch), MESSAGE) for ch in text[position : match.start()]]
        cells += [(ord(ch), HIGHLIGHT[match.group(1)]) for ch in match.group(2)]
        position = match.end()
    cells += [(ord(ch), MESSAGE) for ch in text[position:]]
    return cells


def build():
    screen = [[(SPACE, BELOW)] * COLUMNS for _ in range(ROWS)]
    for row in range(1, BOTTOM_FRAME_ROW + 1):
        for column in range(1, COLUMNS + 1):
            inside = 1 < row < BOTTOM_FRAME_ROW and MESSAGE_FIRST <= column <= MESSAGE_LAST
            if not inside:
                cell = (LIGHT_SHADE, FRAME)
            elif row in (PANEL_TOP, PANEL_BOTTOM):
                cell = (LIGHT_HORIZONTAL, RULE)
            else:
                cell = (SPACE, MESSAGE)
            screen[row - 1][column - 1] = cell
    width = MESSAGE_LAST - MESSAGE_FIRST + 1
    for row, text in MESSAGE_TEXT.items():
        assert PANEL_TOP < row < PANEL_BOTTOM
        cells = message_cells(text)
        assert len(cells) <= width, f"row {row} is too long"
        start = MESSAGE_FIRST + (width - len(cells)) // 2
        for offset, cell in enumerate(cells):
            screen[row - 1][start - 1 + offset] = cell
    return screen


def text_of(screen):
    lines = generated_files.c_head("generate_exit_screen.py") + [
        '#include "display/exit_screen.h"',
        "",
        "// clang-format off",
        "constexpr uint8_t exitScreen[screenBytes] = {",
    ]
    cells_per_line = 8
    for number, row in enumerate(screen, start=1):
        text = "".join(chr(ch) for ch, _ in row if 32 <= ch < 127).strip()
        lines.append(f"    // row {number}" + (f": {text}" if text else ""))
        for first in range(0, COLUMNS, cells_per_line):
            chunk = row[first : first + cells_per_line]
            lines.append("    " + " ".join(f"0x{ch:02X}, 0x{attr:02X}," for ch, attr in chunk))
    lines.append("};")
    lines.append("// clang-format on")
    lines.append("")
    return "\n".join(lines)


def main():
    check = generated_files.checking()
    generated_files.write_or_check({OUTPUT: text_of(build())}, check)


if __name__ == "__main__":
    main()
