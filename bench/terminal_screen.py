# SPDX-License-Identifier: GPL-2.0-or-later
"""A small terminal of 80x25 that shows what output does: the cells with their
glyphs and colours, the cursor and the colours set. It knows the sequences of
a VT100-class terminal with colour; any other sequence stops the bench rather
than being shown wrongly.

Colours are kept as what they are, not as the codes that set them:
("ansi", 0-15), ("indexed", 0-255), ("rgb", r, g, b) or DEFAULT_FOREGROUND and
DEFAULT_BACKGROUND, so that reverse video and the least output both work on the
colour itself. A cell is (glyph, ink, background), its ink the foreground
colour and whether it is bold."""

import re

ROWS, COLUMNS = 25, 80
DEFAULT_FOREGROUND = ("default", "foreground")
DEFAULT_BACKGROUND = ("default", "background")

CSI = re.compile(rb"\x1b\[([0-?]*)([ -/]*)([@-~])")
OSC = re.compile(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)")


class UnknownSequence(Exception):
    pass


def colour_code(colour, background):
    """The SGR parameter that selects the colour."""
    kind = colour[0]
    if kind == "default":
        return "49" if background else "39"
    if kind == "ansi":
        index = colour[1]
        base = (40 if background else 30) if index < 8 else (100 if background else 90)
        return str(base + index % 8)
    if kind == "indexed":
        return ("48;5;" if background else "38;5;") + str(colour[1])
    return ("48;2;" if background else "38;2;") + ";".join(str(part) for part in colour[1:])


class Screen:
    def __init__(self, back_colour_erase=True):
        # Without back colour erase an erase leaves the terminal's own colours.
        self.back_colour_erase = back_colour_erase
        self.foreground, self.background = DEFAULT_FOREGROUND, DEFAULT_BACKGROUND
        self.reverse = False
        self.bold = False
        self.row = self.column = 0
        # Past the last column with wrapping off the cursor stays on it in an
        # 80-column window but moves on in a wider one: where it is is unsure
        # until a move sets the column.
        self.column_unsure = False
        self.wrap = True
        self.wrap_pending = False
        self.cells = None
        self.clear()
        self.pending = b""
        self.last_glyph = " "
        self.saved = (0, 0, False, DEFAULT_FOREGROUND, DEFAULT_BACKGROUND, False, False)

    # What the screen shows, for comparing two moments.
    def snapshot(self):
        return {
            "cells": [list(row) for row in self.cells],
            "row": self.row,
            "column": None if self.column_unsure or self.wrap_pending else self.column,
            "ink": (self.foreground, self.bold),
            "background": self.background,
            "reverse": self.reverse,
        }

    def text(self):
        return ["".join(cell[0] for cell in row) for row in self.cells]

    def blank(self):
        if not self.back_colour_erase:
            return (" ", (DEFAULT_FOREGROUND, False), DEFAULT_BACKGROUND)
        return (" ", (self.shown_foreground(), self.bold), self.shown_background())

    def shown_foreground(self):
        return self.background if self.reverse else self.foreground

    def shown_background(self):
        return self.foreground if self.reverse else self.background

    def clear(self):
        self.cells = [[self.blank()] * COLUMNS for _ in range(ROWS)]

    def feed(self, data):
        """Shows the output; gives the bytes of it that set modes or ask the
        terminal something rather than draw."""
        data = self.pending + data
        self.pending = b""
        modes = 0
        at = 0
        while at < len(data):
            byte = data[at]
            if byte == 0x1B:
                if at + 1 >= len(data):
                    self.pending = data[at:]
                    break
                follower = data[at + 1]
                if follower == ord("["):
                    match = CSI.match(data, at)
                    if match is None:
                        if len(data) - at < 64:
                            self.pending = data[at:]
                            break
                        raise UnknownSequence(repr(data[at:at + 16]))
                    if self.control(match.group(1).decode(), match.group(2).decode(),
                                    match.group(3).decode()):
                        modes += match.end() - at
                    at = match.end()
                elif follower == ord("]"):
                    match = OSC.match(data, at)
                    if match is None:
                        self.pending = data[at:]
                        break
                    modes += match.end() - at
                    at = match.end()
                elif follower in b"=>":
                    modes += 2
                    at += 2
                elif follower == ord("7"):
                    self.saved = (self.row, self.column, self.column_unsure, self.foreground,
                                  self.background, self.reverse, self.bold)
                    at += 2
                elif follower == ord("8"):
                    (self.row, self.column, self.column_unsure, self.foreground, self.background,
                     self.reverse, self.bold) = self.saved
                    self.wrap_pending = False
                    at += 2
                else:
                    raise UnknownSequence(repr(data[at:at + 8]))
            elif byte == 0x0D:
                self.column, self.column_unsure, self.wrap_pending = 0, False, False
                at += 1
            elif byte == 0x0A:
                self.down(1)
                at += 1
            elif byte == 0x08:
                self.column = max(self.column - 1, 0)
                self.wrap_pending = False
                at += 1
            elif byte == 0x07:
                at += 1
            elif byte < 0x20:
                raise UnknownSequence(f"control byte {byte:#04x}")
            else:
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if len(data) - at < length:
                    self.pending = data[at:]
                    break
                self.put(data[at:at + length].decode("utf-8", "replace"))
                at += length
        return modes

    def put(self, text):
        if self.wrap_pending:
            self.column, self.wrap_pending = 0, False
            self.down(1)
        self.cells[self.row][self.column] = (text, (self.shown_foreground(), self.bold),
                                             self.shown_background())
        self.last_glyph = text
        if self.column < COLUMNS - 1:
            self.column += 1
        elif self.wrap:
            self.wrap_pending = True
        else:
            self.column_unsure = True

    def down(self, count):
        if self.row + count >= ROWS:
            raise UnknownSequence("output that scrolls the screen")
        self.row += count
        self.wrap_pending = False

    def control(self, parameters, intermediates, final):
        """Does what the sequence does; true for a sequence that sets a mode
        or asks the terminal something."""
        if intermediates:
            raise UnknownSequence(f"CSI {parameters}{intermediates}{final}")
        if parameters.startswith("?"):
            if final not in "hl":
                raise UnknownSequence(f"CSI {parameters}{final}")
            for mode in parameters[1:].split(";"):
                if mode == "7":
                    self.wrap = final == "h"
                    self.wrap_pending = False
                elif mode in ("1049", "47", "1047") and final == "h":
                    self.clear()
            return True
        if parameters.startswith((">", "=")) or final in "cnt":
            return True
        numbers = [int(part) if part else 0 for part in parameters.split(";")] \
            if parameters else []
        first = numbers[0] if numbers else 0
        count = max(first, 1)
        self.wrap_pending = False
        if final in "Hf":
            self.row = min(count, ROWS) - 1
            self.column = min(max(numbers[1] if len(numbers) > 1 else 1, 1), COLUMNS) - 1
            self.column_unsure = False
        elif final == "G":
            self.column = min(count, COLUMNS) - 1
            self.column_unsure = False
        elif final == "d":
            self.row = min(count, ROWS) - 1
        elif final == "A":
            self.row = max(self.row - count, 0)
        elif final == "B":
            self.row = min(self.row + count, ROWS - 1)
        elif final == "C":
            self.column = min(self.column + count, COLUMNS - 1)
        elif final == "D":
            self.column = max(self.column - count, 0)
        elif final == "J":
            if first != 2:
                raise UnknownSequence(f"CSI {parameters}J")
            self.clear()
        elif final == "K":
            start, end = {0: (self.column, COLUMNS), 1: (0, self.column + 1),
                          2: (0, COLUMNS)}[first]
            for column in range(start, end):
                self.cells[self.row][column] = self.blank()
        elif final == "X":
            for column in range(self.column, min(self.column + count, COLUMNS)):
                self.cells[self.row][column] = self.blank()
        elif final == "b":
            for _ in range(count):
                self.put(self.last_glyph)
        elif final == "m":
            self.colours(numbers or [0])
        else:
            raise UnknownSequence(f"CSI {parameters}{final}")
        return False

    def colours(self, numbers):
        at = 0
        while at < len(numbers):
            n = numbers[at]
            if n == 0:
                self.foreground, self.background = DEFAULT_FOREGROUND, DEFAULT_BACKGROUND
                self.reverse = self.bold = False
            elif n in (38, 48):
                if numbers[at + 1] == 2:
                    colour = ("rgb", *numbers[at + 2:at + 5])
                    at += 4
                elif numbers[at + 1] == 5:
                    colour = ("indexed", numbers[at + 2])
                    at += 2
                else:
                    raise UnknownSequence(f"SGR {numbers}")
                if n == 38:
                    self.foreground = colour
                else:
                    self.background = colour
            elif 30 <= n <= 37 or 90 <= n <= 97:
                self.foreground = ("ansi", n % 10 + (8 if n >= 90 else 0))
            elif 40 <= n <= 47 or 100 <= n <= 107:
                self.background = ("ansi", n % 10 + (8 if n >= 100 else 0))
            elif n == 39:
                self.foreground = DEFAULT_FOREGROUND
            elif n == 49:
                self.background = DEFAULT_BACKGROUND
            elif n in (7, 27):
                self.reverse = n == 7
            elif n in (1, 22):
                self.bold = n == 1
            else:
                raise UnknownSequence(f"SGR {n}")
            at += 1
