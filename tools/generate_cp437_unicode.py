#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes platform/terminal/cp437_unicode_table.cpp: for every code page 437
character code its UTF-8 text in the program's own glyph set, in the standard
glyph set, and a plain ASCII stand-in for terminals without UTF-8. Writes
commands/cp437_utf8_table.cpp too: the UTF-8 text of the codes from 0x80 up,
by which the commands show a description (0xFF the no-break space).

    tools/generate_cp437_unicode.py            writes it
    tools/generate_cp437_unicode.py --check    fails when the file is not what
                                               this would write
"""

import os
import unicodedata

import generated_files

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUTPUT = os.path.join(ROOT, "platform", "terminal", "cp437_unicode_table.cpp")
COMMANDS_OUTPUT = os.path.join(ROOT, "commands", "cp437_utf8_table.cpp")
FIRST_HIGH_CODE = 0x80

# Codes 1 to 31 and 127 are symbols on the display, not control codes.
CONTROL_SYMBOLS = ("\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640"
                   "\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191"
                   "\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
HOUSE = "\u2302"
SQUARED_TIMES = "\u22a0"
LIGHT_SHADE = "\u2591"

ROUNDED_DOWN_RIGHT, ROUNDED_DOWN_LEFT = "\u256d", "\u256e"
ROUNDED_UP_LEFT, ROUNDED_UP_RIGHT = "\u256f", "\u2570"
LIGHT_VERTICAL, LIGHT_HORIZONTAL = "\u2502", "\u2500"
LIGHT_VERTICAL_LEFT, LIGHT_VERTICAL_RIGHT = "\u2524", "\u251c"
LIGHT_UP_HORIZONTAL, LIGHT_DOWN_HORIZONTAL, LIGHT_CROSS = "\u2534", "\u252c", "\u253c"
DIAGONAL_CROSS = "\u2573"
MIDDLE_DOT = "\u00b7"

# The program draws its double-line box characters as single lines with rounded
# corners, the mixed single and double ones as an X, and its light shade as a
# sparse dot texture; a middle dot is in every common monospace font, where
# braille or the dotted punctuation signs often are not. Its 127 is an
# hourglass in a square frame: the hourglass signs are missing from the common
# monospace fonts, a square with its diagonals is the nearest shape they have.
PROGRAM_GLYPHS = {
    0x7F: SQUARED_TIMES,
    0xB0: MIDDLE_DOT,
    0xB9: LIGHT_VERTICAL_LEFT,
    0xBA: LIGHT_VERTICAL,
    0xBB: ROUNDED_DOWN_LEFT,
    0xBC: ROUNDED_UP_LEFT,
    0xC8: ROUNDED_UP_RIGHT,
    0xC9: ROUNDED_DOWN_RIGHT,
    0xCA: LIGHT_UP_HORIZONTAL,
    0xCB: LIGHT_DOWN_HORIZONTAL,
    0xCC: LIGHT_VERTICAL_RIGHT,
    0xCD: LIGHT_HORIZONTAL,
    0xCE: LIGHT_CROSS,
}
MIXED_BOX = [0xB5, 0xB6, 0xB7, 0xB8, 0xBD, 0xBE, 0xC6, 0xC7] + list(range(0xCF, 0xD9))
for code in MIXED_BOX:
    PROGRAM_GLYPHS[code] = DIAGONAL_CROSS

# Down a scroll bar the same light shade is the track between the arrows. In
# the program's glyphs its dots fill the whole cell, so that the track joins the
# arrows and the thumb into one bar down the frame's right side; a middle dot
# would leave gaps there, the terminal's light shade fills the cell as well.
SCROLL_BAR_TRACK = LIGHT_SHADE
SCROLL_BAR_TRACK_ASCII = ":"

ASCII_BY_CHARACTER = {
    "\u263a": "o", "\u263b": "o", "\u2665": "h", "\u2666": "d", "\u2663": "c", "\u2660": "s",
    "\u2022": "*", "\u25d8": "*", "\u25cb": "o", "\u25d9": "o", "\u2642": "m", "\u2640": "f",
    "\u266a": "d", "\u266b": "d", "\u263c": "*", "\u25ba": ">", "\u25c4": "<", "\u2195": "|",
    "\u203c": "!", "\u00b6": "~", "\u00a7": "S", "\u25ac": "_", "\u21a8": "|", "\u2191": "^",
    "\u2193": "v", "\u2192": ">", "\u2190": "<", "\u221f": "L", "\u2194": "-", "\u25b2": "^",
    "\u25bc": "v", HOUSE: "^", "\u2591": ".", "\u2592": ":", "\u2593": "#", "\u2588": "#",
    "\u2584": "_", "\u258c": "#", "\u2590": "#", "\u2580": "#", "\u25a0": "#", MIDDLE_DOT: ".",
    DIAGONAL_CROSS: "X", SQUARED_TIMES: "X", "\u00a2": "c", "\u00a3": "L", "\u00a5": "Y",
    "\u20a7": "P",
    "\u0192": "f", "\u00aa": "a", "\u00ba": "o", "\u00bf": "?", "\u2310": "-", "\u00ac": "-",
    "\u00bd": "2", "\u00bc": "4", "\u00a1": "!", "\u00ab": "<", "\u00bb": ">", "\u00df": "B",
    "\u03b1": "a", "\u0393": "G", "\u03c0": "p", "\u03a3": "S", "\u03c3": "s", "\u00b5": "u",
    "\u03c4": "t", "\u03a6": "F", "\u0398": "O", "\u03a9": "O", "\u03b4": "d", "\u221e": "8",
    "\u03c6": "f", "\u03b5": "e", "\u2229": "n", "\u2261": "=", "\u00b1": "+", "\u2265": ">",
    "\u2264": "<", "\u2320": "|", "\u2321": "|", "\u00f7": "/", "\u2248": "~", "\u00b0": "o",
    "\u2219": ".", "\u221a": "V", "\u207f": "n", "\u00b2": "2", "\u00e6": "e", "\u00c6": "E",
}


def standard_glyph(code):
    if code == 0 or code == 0xFF:
        return " "
    if 1 <= code <= 31:
        return CONTROL_SYMBOLS[code - 1]
    if code == 0x7F:
        return HOUSE
    return bytes([code]).decode("cp437")


def program_glyph(code):
    return PROGRAM_GLYPHS.get(code, standard_glyph(code))


def ascii_stand_in(character):
    if " " <= character <= "~":
        return character
    if character in ASCII_BY_CHARACTER:
        return ASCII_BY_CHARACTER[character]
    name = unicodedata.name(character, "")
    if name.startswith("BOX DRAWINGS"):
        vertical = any(word in name for word in ("VERTICAL", "UP", "DOWN"))
        horizontal = any(word in name for word in ("HORIZONTAL", "LEFT", "RIGHT"))
        return "+" if vertical and horizontal else "|" if vertical else "-"
    base = unicodedata.normalize("NFKD", character)[0]
    if " " <= base <= "~":
        return base
    raise SystemExit(f"no ASCII stand-in for U+{ord(character):04X} {name}")


def c_string(text):
    return '"' + "".join(f"\\x{byte:02X}" for byte in text.encode("utf-8")) + '"'


def c_char(character):
    return "'\\\\'" if character == "\\" else "'\\''" if character == "'" else f"'{character}'"


# The header's glyphUtf8Bytes: every glyph is in the Basic Multilingual Plane.
GLYPH_UTF8_BYTES = 4


def c_glyph(glyph):
    if len(glyph.encode("utf-8")) >= GLYPH_UTF8_BYTES:
        raise SystemExit(f"U+{ord(glyph):04X} takes more than {GLYPH_UTF8_BYTES - 1} bytes")
    return c_string(glyph)


def table(name, glyph_of):
    lines = [f"const char {name}[256][glyphUtf8Bytes] = {{"]
    for code in range(256):
        glyph = glyph_of(code)
        # A backslash at the end of a comment line would continue the comment.
        shown = glyph if glyph.isprintable() and glyph not in " \\" else f"U+{ord(glyph):04X}"
        lines.append(f"    {c_glyph(glyph)}, // {code:3d} {shown}")
    lines.append("};")
    return lines


def main():
    check = generated_files.checking()
    lines = generated_files.c_head("generate_cp437_unicode.py") + [
        '#include "platform/terminal/cp437_unicode.h"',
        "",
        "namespace terminal {",
        "",
        "// clang-format off",
    ]
    lines += table("programGlyphsUtf8", program_glyph)
    lines.append("")
    lines += table("standardGlyphsUtf8", standard_glyph)
    lines.append("")
    lines.append("const char programGlyphsAscii[256] = {")
    for code in range(256):
        lines.append(f"    {c_char(ascii_stand_in(program_glyph(code)))}, // {code:3d}")
    lines.append("};")
    lines.append("")
    lines.append("const char standardGlyphsAscii[256] = {")
    for code in range(256):
        lines.append(f"    {c_char(ascii_stand_in(standard_glyph(code)))}, // {code:3d}")
    lines.append("};")
    lines.append("")
    lines.append(f"const char scrollBarTrackUtf8[glyphUtf8Bytes] = {c_glyph(SCROLL_BAR_TRACK)};")
    lines.append(f"const char scrollBarTrackAscii = {c_char(SCROLL_BAR_TRACK_ASCII)};")
    lines.append("// clang-format on")
    lines.append("")
    lines.append("} // namespace terminal")
    terminal_table = "\n".join(lines) + "\n"
    lines = lines[:3] + ['#include "commands/command_output.h"', "", "// clang-format off",
                         "const char cp437HighUtf8[128][cp437Utf8Bytes] = {"]
    for code in range(FIRST_HIGH_CODE, 256):
        character = bytes([code]).decode("cp437")
        lines.append(f"    {c_glyph(character)}, // {code:3d} U+{ord(character):04X}")
    lines += ["};", "// clang-format on"]
    generated_files.write_or_check({OUTPUT: terminal_table, COMMANDS_OUTPUT: "\n".join(lines) + "\n"},
                                   check)


if __name__ == "__main__":
    main()
