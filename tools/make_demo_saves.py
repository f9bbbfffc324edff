#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the demo saved games demo/DRAV_001.SAV to demo/DRAV_005.SAV.

Every byte is made up here: a description, deterministic pseudo-random bytes
standing in for the game state, and an inventory block of 20 little-endian
16-bit item numbers at offset 617 (-1 is an empty slot). Run it from anywhere;
it rewrites the same files byte for byte; with --check it fails where one
differs.
"""
import pathlib
import struct

import generated_files

DESCRIPTION_BYTES = 80
INVENTORY_OFFSET = 617
SLOTS = 20
EMPTY = -1

# (description, file size, seed, items in the first slots; the rest are empty)
DEMO_GAMES = [
    ("At the harbour, before the storm", 1536, 11,
     [0, 29, 21, 10, 15, 98, 62]),
    ("Snow fields: the snowman potion is ready", 2048, 23,
     [109, 119, 133, 167, 36, 101, 56, 170, 175]),
    ("Deep in the swamp with an empty flask", 1800, 37,
     [18, 24, 25, 26, 67, 68, 71, 117, 120, 168, 169]),
    ("Gold rush in the mine", 2600, 41,
     [104, 106, 108, 11, 53, 56, 135, 142, 159, 173, 13, 37]),
    ("Everything at once", 3000, 53,
     [0, 2, 3, 4, 9, 29, 30, 32, 33, 34, 39, 40, 51, 52, 59, 60, 65, 69, 73, 171]),
]


def game_state(size, seed):
    """A linear congruential stream, so that the files never change."""
    state = seed
    out = bytearray()
    for _ in range(size):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((state >> 16) & 0xFF)
    return out


def saved_game(description, size, seed, items):
    data = game_state(size, seed)
    text = description.encode("ascii")
    assert len(text) < DESCRIPTION_BYTES
    data[0:DESCRIPTION_BYTES] = text.ljust(DESCRIPTION_BYTES, b"\0")
    slots = items + [EMPTY] * (SLOTS - len(items))
    data[INVENTORY_OFFSET:INVENTORY_OFFSET + 2 * SLOTS] = struct.pack("<20h", *slots)
    return bytes(data)


def main():
    check = generated_files.checking()
    demo = pathlib.Path(__file__).resolve().parent.parent / "demo"
    outputs = {str(demo / f"DRAV_{number:03d}.SAV"): saved_game(description, size, seed, items)
               for number, (description, size, seed, items) in enumerate(DEMO_GAMES, start=1)}
    generated_files.write_or_check(outputs, check)


if __name__ == "__main__":
    main()
