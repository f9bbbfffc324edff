#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the seed corpus of the fuzz targets, tests/fuzz/corpus/, byte for byte
the same on every run.

saved_game/: whole saved-game files (description at 0, 20 little-endian 16-bit
slots at 617). line_list/: five bytes of geometry (row, column, height, width,
selection), a count of mouse steps of four bytes each (row, column, buttons,
reads and ticks), then the text. input_parser/: a flags byte (bit 0: UTF-8), the
seed of the read lengths, then bytes as a terminal sends them. terminal_session/:
the widgets of a round, the seed of the reads' cut and spacing, then steps of
four bytes: what (0 a character, 1 a special key, 2 press, 3 release, 4 motion,
5 wheel, 6 a terminal string or a paste, 7 a lone escape, 8 a pause), its
argument, the column and the row less one.
"""
import pathlib
import struct
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tools"))
from make_demo_saves import game_state  # noqa: E402

OFFSET = 617


def saved_game(description, slots, size, seed=7):
    data = game_state(size, seed)
    data[0:min(80, size)] = description[:80].ljust(80, b"\0")[:min(80, size)]
    slots = slots + [-1] * (20 - len(slots))
    block = struct.pack("<20h", *slots)
    if size > OFFSET:
        data[OFFSET:OFFSET + 40] = block[:size - OFFSET]
    return bytes(data)


SAVED_GAMES = {
    "typical": saved_game(b"At the harbour, before the storm", [0, 29, 21, 10, 15, 98, 62], 1536),
    "empty_description": saved_game(b"", [], 657),
    "eighty_bytes_no_nul": saved_game(b"x" * 80, [175, 0, 170, 15, 14], 700),
    "control_bytes": saved_game(b"\x01two\x02codes\nline\tfeed\xff\xb0\x7f", [42, 43, 44], 900),
    "odd_slots": saved_game(b"Odd slots", [176, -2, 32767, -32768, 1234, 256, -256], 1000),
    "short_616": saved_game(b"Too short", [1, 2, 3], 616),
    "short_656": saved_game(b"One byte short", [1, 2, 3], 656),
    "description_only_79": b"y" * 79,
    "nothing": b"",
}


def line_list(row, column, height, width, selection, steps, text):
    head = bytes([row, column, height, width, selection, len(steps)])
    for step in steps:
        head += bytes(step)
    return head + text


def many(count):
    return b"".join(b"line %d\n" % n for n in range(1, count + 1))


HOLD_DOWN = [(21, 30, 1, 0x1F), (21, 30, 1, 0x1F), (21, 30, 0, 0)]
DRAG = [(5, 14, 1, 0x13), (12, 14, 1, 0x13), (24, 14, 1, 0x2F), (1, 14, 1, 0x2F), (1, 1, 0, 0)]
LINE_LISTS = {
    "yes_no": line_list(15, 34, 4, 8, 0, [(17, 37, 1, 2), (17, 37, 0, 0)], b"Yes\nNo\n"),
    "question": line_list(11, 23, 10, 31, 1, [], b"\nDo you really want to quit?\n"),
    "forty_lines": line_list(2, 9, 18, 30, 40, HOLD_DOWN, many(40)),
    "drag": line_list(2, 9, 10, 20, 1, DRAG, many(25)),
    "no_final_line_feed": line_list(3, 10, 6, 12, 2, [], b"first\nsecond\nlast without"),
    "empty_text": line_list(3, 10, 5, 5, 0, [(4, 12, 1, 3)], b""),
    "only_line_feeds": line_list(1, 1, 4, 9, 3, [(4, 4, 1, 1)], b"\n\n\n\n\n\n"),
    "switch_codes": line_list(4, 4, 8, 12, 1, [], b"ab\x02cd\x01ef\nlong line \x02 cut here\nnext\n"),
    "wide": line_list(1, 1, 25, 80, 1, [], b"w" * 120 + b"\n"),
}


def terminal_input(utf8, seed, data):
    return bytes([1 if utf8 else 0, seed]) + data


def sgr(code, column, row, final):
    return b"\x1b[<%d;%d;%d%s" % (code, column, row, final)


INPUT_PARSER = {
    "click": terminal_input(True, 3, sgr(0, 12, 4, b"M") + sgr(0, 12, 4, b"m")),
    "drag_off_screen": terminal_input(True, 5, sgr(0, 40, 12, b"M") + sgr(32, 200, 90, b"M") +
                                      sgr(32, 0, 0, b"M") + sgr(0, 1, 1, b"m")),
    "x10_mouse": terminal_input(False, 7, b"\x1b[M !!\x1b[M#\xff\xff\x1b[M`((" + b"\x1b[Ma!!"),
    "keys": terminal_input(True, 9, b"x\r\x7f\x1b[A\x1bOP\x1b[15~\x1b[1;5C\x1b[97u\x1bx"),
    "utf8_text": terminal_input(True, 11, "é░ü€\U0001F600".encode() + b"\xc3(\xe2\x82"),
    "latin1_text": terminal_input(False, 13, "é░ü".encode("utf-8") + b"\xe9\xb0"),
    "answers": terminal_input(True, 15, b"\x1b[?62;22c\x1b[8;25;80t\x1b]11;rgb:0/0/0\x07"
                                        b"\x1bP1$r0m\x1b\\\x1b[>41;354;0c"),
    "broken_sequences": terminal_input(True, 17, b"\x1b[12\x01\x1b[<0;1\x1b\x1b\x1bO\x02" +
                                       b"\x1b[" + b"9" * 80 + b"M\x1b[<999999999;3;4M"),
    "lone_escape": terminal_input(True, 19, b"\x1b"),
    "buttons": terminal_input(True, 21, sgr(2, 5, 5, b"M") + sgr(1, 5, 5, b"M") +
                              sgr(64, 5, 5, b"M") + sgr(128, 5, 5, b"M") + sgr(3, 5, 5, b"m") +
                              sgr(1, 5, 5, b"m") + sgr(2, 5, 5, b"m")),
}


def session(widgets, seed, steps):
    return bytes([widgets, seed]) + b"".join(bytes(step) for step in steps)


KEY, SPECIAL, PRESS, RELEASE, MOTION, WHEEL, STRING, ESCAPE, PAUSE = range(9)
TERMINAL_SESSION = {
    "key_while_held": session(5, 3, [(PRESS, 0, 14, 3), (KEY, ord("x") - 0x21, 14, 3),
                                     (PAUSE, 200, 0, 0), (RELEASE, 0, 14, 3)]),
    "split_reports": session(10, 7, [(MOTION, 3, 2, 2), (MOTION, 3, 2, 2), (SPECIAL, 1, 2, 2),
                                     (PRESS, 0, 30, 10), (MOTION, 0, 31, 12),
                                     (RELEASE, 0, 31, 12), (WHEEL, 1, 40, 20)]),
    "escape_paste_string": session(3, 11, [(ESCAPE, 0, 0, 0), (STRING, 40, 0, 0),
                                           (STRING, 81, 0, 0), (KEY, ord("n") - 0x21, 0, 0)]),
    "flood": session(8, 13, [(PRESS, 0, 5, 5), (RELEASE, 0, 5, 5)] * 40 +
                     [(KEY, n, 0, 0) for n in range(30)]),
    "long_hold": session(2, 17, [(PRESS, 2, 20, 20)] + [(PAUSE, 255, 0, 0)] * 8 +
                         [(RELEASE, 2, 20, 20)]),
}


def main():
    for name, table in (("saved_game", SAVED_GAMES), ("line_list", LINE_LISTS),
                        ("input_parser", INPUT_PARSER), ("terminal_session", TERMINAL_SESSION)):
        directory = HERE / "corpus" / name
        directory.mkdir(parents=True, exist_ok=True)
        for file_name, data in table.items():
            (directory / file_name).write_bytes(data)


if __name__ == "__main__":
    main()
