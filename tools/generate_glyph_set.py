#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes display/glyph_set.cpp, the program's 256 glyphs of 8x16 pixels.

The shapes the screens are built from (box frames, arrows, shade, block) are
drawn here; the ordinary code page 437 shapes come from GNU Unifont.

    apt-get install unifont
    tools/generate_glyph_set.py [--check] [path/to/unifont.hex]
The check fails when the file is not what this would write.
"""

import os
import subprocess
import sys

import generated_files

HEIGHT = 16
SKIPPED = 77
UNIFONT_HEX = "/usr/share/unifont/unifont.hex"
OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "display", "glyph_set.cpp")

# Code page 437 to Unicode. The codec covers 128 to 255; the control codes
# below 32 and 127 stand for the graphic symbols that the display shows; code 0
# is blank and maps to a space.
CONTROL_SYMBOLS = " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
CP437 = (
    [ord(c) for c in CONTROL_SYMBOLS]
    + list(range(32, 127))
    + [ord("⌂")]
    + [ord(bytes([code]).decode("cp437")) for code in range(128, 256)]
)
assert len(CP437) == 256

BLANK = {0x00, 0x20, 0xFF}

# The screens' own shapes: rounded corners for the double-line set, which
# frames the push buttons, and a sparse dot texture for the background shade.
# The single-line box characters among them are drawn by the stroke rule below
# and checked against these.
FIXED = {
    0x18: "00 00 18 3C 7E 18 18 18 18 18 18 18 00 00 00 00",
    0x19: "00 00 18 18 18 18 18 18 18 7E 3C 18 00 00 00 00",
    0x7F: "FF 81 81 BD BD 5A 24 18 18 24 42 81 BD BD 81 FF",
    0xB0: "00 89 00 49 00 91 00 92 00 89 00 49 00 91 00 92",
    0xB3: "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18",
    0xB9: "18 18 18 18 18 18 30 E0 30 18 18 18 18 18 18 18",
    0xBA: "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18",
    0xBB: "00 00 00 00 00 00 00 E0 30 18 18 18 18 18 18 18",
    0xBC: "18 18 18 18 18 18 30 E0 00 00 00 00 00 00 00 00",
    0xBF: "00 00 00 00 00 00 00 F8 18 18 18 18 18 18 18 18",
    0xC0: "18 18 18 18 18 18 18 1F 00 00 00 00 00 00 00 00",
    0xC4: "00 00 00 00 00 00 00 FF 00 00 00 00 00 00 00 00",
    0xC8: "18 18 18 18 18 18 0C 07 00 00 00 00 00 00 00 00",
    0xC9: "00 00 00 00 00 00 00 07 0C 18 18 18 18 18 18 18",
    0xCA: "18 18 18 18 18 18 3C E7 00 00 00 00 00 00 00 00",
    0xCB: "00 00 00 00 00 00 00 C3 66 3C 18 18 18 18 18 18",
    0xCC: "18 18 18 18 18 18 0C 07 0C 18 18 18 18 18 18 18",
    0xCD: "00 00 00 00 00 00 00 FF 00 00 00 00 00 00 00 00",
    0xCE: "18 18 18 18 18 3C 66 C3 66 3C 18 18 18 18 18 18",
    0xD9: "18 18 18 18 18 18 18 F8 00 00 00 00 00 00 00 00",
    0xDA: "00 00 00 00 00 00 00 1F 18 18 18 18 18 18 18 18",
    0xDB: "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF",
}

# The box characters that mix single and double lines all show one X.
MIXED_BOX = [0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7] + list(range(0xCF, 0xD9))
MIXED_SHAPE = "81 81 42 42 24 24 18 18 18 18 24 24 42 42 81 81"

# Single-line box characters by the arms they have: up, down, left, right. The
# double vertical and horizontal lines are drawn as single ones.
SINGLE_BOX = {
    0xBA: "UD",
    0xCD: "LR",
    0xB3: "UD",
    0xB4: "UDL",
    0xBF: "DL",
    0xC0: "UR",
    0xC1: "ULR",
    0xC2: "DLR",
    0xC3: "UDR",
    0xC4: "LR",
    0xC5: "UDLR",
    0xD9: "UL",
    0xDA: "DR",
}

VERTICAL = 0x18  # pixel columns 4 and 5
JOIN_ROW = 7  # pixel row 8
LEFT_ARM = 0xF8  # from the left edge through the vertical stroke
RIGHT_ARM = 0x1F  # from the vertical stroke to the right edge


def single_box(arms):
    """Square corners and joins, every arm reaching the cell's edge."""
    rows = [0] * HEIGHT
    for row in range(JOIN_ROW):
        rows[row] = VERTICAL if "U" in arms else 0
    for row in range(JOIN_ROW + 1, HEIGHT):
        rows[row] = VERTICAL if "D" in arms else 0
    join = VERTICAL if ("U" in arms or "D" in arms) else 0
    if "L" in arms:
        join |= LEFT_ARM
    if "R" in arms:
        join |= RIGHT_ARM
    rows[JOIN_ROW] = join
    return rows


def parse(text):
    rows = [int(byte, 16) for byte in text.split()]
    assert len(rows) == HEIGHT
    return rows


def read_unifont(path):
    glyphs = {}
    with open(path, encoding="ascii") as font:
        for line in font:
            code, bits = line.strip().split(":")
            glyphs[int(code, 16)] = bits
    return glyphs


def unifont_shape(glyphs, code):
    bits = glyphs[CP437[code]]
    if len(bits) != 2 * HEIGHT:
        sys.exit(f"code {code}: Unifont's U+{CP437[code]:04X} is not 8 pixels wide")
    return [int(bits[i : i + 2], 16) for i in range(0, len(bits), 2)]


def package_version(package):
    try:
        return subprocess.run(
            ["dpkg-query", "-W", "-f=${Version}", package],
            capture_output=True, text=True, check=True,
        ).stdout
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def build(glyphs):
    shapes = []
    for code in range(256):
        if code in BLANK:
            shapes.append([0] * HEIGHT)
        elif code in SINGLE_BOX:
            shapes.append(single_box(SINGLE_BOX[code]))
        elif code in FIXED:
            shapes.append(parse(FIXED[code]))
        elif code in MIXED_BOX:
            shapes.append(parse(MIXED_SHAPE))
        else:
            shapes.append(unifont_shape(glyphs, code))
    return shapes


def describe(code):
    if code in BLANK:
        return "blank"
    if code in MIXED_BOX:
        return "mixed box, X"
    if 32 < code < 127:
        return f"'{chr(code)}'"
    return f"U+{CP437[code]:04X}"


def text_of(shapes, font_path):
    version = package_version("unifont")
    lines = [
        "// SPDX-License-Identifier: GPL-2.0-or-later",
        "// Generated by tools/generate_glyph_set.py; do not edit. To regenerate:",
        "//     apt-get install unifont && tools/generate_glyph_set.py",
        "// The ordinary code page 437 shapes are taken from GNU Unifont, Debian",
        f"// package unifont {version} ({os.path.basename(font_path)}), licensed GPL-2+;",
        "// the box frames, arrows, shade, block and house are the program's own.",
        '#include "display/glyph_set.h"',
        "",
        "// clang-format off",
        "constexpr uint8_t glyphSet[glyphCount * glyphHeight] = {",
    ]
    for code, rows in enumerate(shapes):
        data = ", ".join(f"0x{row:02X}" for row in rows)
        lines.append(f"    // {code} {describe(code)}")
        lines.append(f"    {data},")
    lines.append("};")
    lines.append("// clang-format on")
    lines.append("")
    return "\n".join(lines)


def main():
    arguments = sys.argv[1:]
    check = "--check" in arguments
    fonts = [argument for argument in arguments if argument != "--check"]
    font_path = fonts[0] if fonts else UNIFONT_HEX
    if not os.path.exists(font_path):
        print(f"{font_path} is missing: apt-get install unifont", file=sys.stderr)
        # The check counts as skipped then, but where CI runs it.
        sys.exit(SKIPPED if check and os.environ.get("CI") != "true" else 1)
    shapes = build(read_unifont(font_path))
    for code, text in FIXED.items():
        assert shapes[code] == parse(text), f"the box rule breaks code {code}"
    generated_files.write_or_check({OUTPUT: text_of(shapes, font_path)}, check)


if __name__ == "__main__":
    main()
