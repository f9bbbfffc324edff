#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Renders a 4000-byte text screen (80x25 cells, each the character code then the
attribute) as a PNG of 640x400 pixels, the way a VGA in text mode 3 shows it
with the program's own glyph set: 8x16 pixels a cell, the 16-colour VGA
palette, attribute bit 7 a bright background (blinking off).

The glyphs are read from display/glyph_set.cpp, or from a 4096-byte dump given
with --glyphs. The exit screen stands on the display after the standard glyphs
have come back; --standard-shade draws character 176 as the standard light
shade instead of the program's sparse dots, which is the only glyph of the exit
screen that the two sets draw differently.

    tools/render_screen.py SCREEN.bin OUT.png [--glyphs FILE] [--standard-shade]
"""
import argparse
import pathlib
import re
import struct
import sys
import zlib

COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 8, 16
SCREEN_BYTES = COLUMNS * ROWS * 2
GLYPH_BYTES = 256 * CELL_HEIGHT
LIGHT_SHADE = 0xB0
# The light shade of the adapter's own glyphs: one pixel in four.
STANDARD_LIGHT_SHADE = bytes([0x22, 0x88] * 8)

# The VGA's 16 text colours (the default DAC values of mode 3).
VGA_PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]

TOP = pathlib.Path(__file__).resolve().parent.parent


def glyphs_from_source(path):
    """The bytes of the table in the generated glyph_set.cpp, in order."""
    text = path.read_text()
    body = text[text.index("= {") + 3:text.rindex("};")]
    body = re.sub(r"//[^\n]*", "", body)
    values = bytes(int(v, 16) for v in re.findall(r"0x([0-9A-Fa-f]{2})", body))
    if len(values) != GLYPH_BYTES:
        sys.exit(f"{path}: {len(values)} glyph bytes, expected {GLYPH_BYTES}")
    return values


def render(screen, glyphs):
    """Rows of palette indices, one byte a pixel."""
    rows = []
    for text_row in range(ROWS):
        cells = screen[text_row * COLUMNS * 2:(text_row + 1) * COLUMNS * 2]
        for line in range(CELL_HEIGHT):
            pixels = bytearray()
            for column in range(COLUMNS):
                character, attribute = cells[2 * column], cells[2 * column + 1]
                foreground, background = attribute & 0x0F, attribute >> 4
                bits = glyphs[character * CELL_HEIGHT + line]
                for bit in range(7, -1, -1):
                    pixels.append(foreground if bits >> bit & 1 else background)
            rows.append(bytes(pixels))
    return rows


def png_chunk(kind, data):
    chunk = kind + data
    return struct.pack(">I", len(data)) + chunk + struct.pack(">I", zlib.crc32(chunk))


def png_bytes(rows, palette):
    width, height = len(rows[0]), len(rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 3, 0, 0, 0)  # 8-bit palette colour
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header)
            + png_chunk(b"PLTE", b"".join(bytes(rgb) for rgb in palette))
            + png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))


def picture(screen, glyphs=None, standard_shade=False):
    """The PNG of a screen's 4000 bytes, with the program's glyph set unless
    glyphs are given."""
    if glyphs is None:
        glyphs = glyphs_from_source(TOP / "display" / "glyph_set.cpp")
    glyphs = bytearray(glyphs)
    if standard_shade:
        glyphs[LIGHT_SHADE * CELL_HEIGHT:(LIGHT_SHADE + 1) * CELL_HEIGHT] = STANDARD_LIGHT_SHADE
    return png_bytes(render(screen, glyphs), VGA_PALETTE)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("screen", type=pathlib.Path)
    parser.add_argument("png", type=pathlib.Path)
    parser.add_argument("--glyphs", type=pathlib.Path, help="a 4096-byte glyph set dump")
    parser.add_argument("--standard-shade", action="store_true",
                        help="draw character 176 as the adapter's standard light shade")
    args = parser.parse_args()

    screen = args.screen.read_bytes()
    if len(screen) != SCREEN_BYTES:
        sys.exit(f"{args.screen}: {len(screen)} bytes, expected {SCREEN_BYTES}")
    glyphs = None
    if args.glyphs:
        glyphs = args.glyphs.read_bytes()
        if len(glyphs) != GLYPH_BYTES:
            sys.exit(f"{args.glyphs}: {len(glyphs)} bytes, expected {GLYPH_BYTES}")
    args.png.write_bytes(picture(screen, glyphs, args.standard_shade))

if __name__ == "__main__":
    main()
