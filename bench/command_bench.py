#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The commands for scripts, timed from their start to their exit by a C
program (run_timer.c) in interleaved turns, the median, beside the least a
program doing the same job does: `dravedit list --json` over 999 saved games
beside a program that opens and reads each one's description and prints a
line for it (list_floor.c), and beside the same program built to read the
directory once and check each file it opens to be an ordinary one, the work
that finding names in any letter case and never reading a device takes;
`dravedit show 1` beside one that opens one file, reads its 120 bytes and
prints its slots (show_floor.c).

    command_bench.py DRAVEDIT --run-timer PROGRAM --list-floor PROGRAM
                     --checked-list-floor PROGRAM --show-floor PROGRAM

prints these rows alone; terminal_bench.py prints them in its table.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

LIST_TARGET = 1.25       # times the open-and-read floor
SHOW_TARGET = 1.25       # times the program that reads 120 bytes of one file
LIST_TURNS = 101
SHOW_TURNS = 301


def medians(timer, directory, turns, commands):
    """The median milliseconds of each command, run in interleaved turns."""
    arguments = [timer, directory, str(turns)]
    for index, command in enumerate(commands):
        arguments += (["--"] if index else []) + command
    result = subprocess.run(arguments, capture_output=True, text=True, check=True)
    return [float(line.split()[0]) for line in result.stdout.splitlines()]


def rows(program, timer, list_floor, checked_floor, show_floor, many, ratio_row,
         progress=lambda what: None):
    """The table's rows, over the folder many of saved games 1 to 999."""
    progress("list --json over 999 saved games")
    listed, floor, checked = medians(timer, many, LIST_TURNS,
                                     [[program, "list", "--json"], [list_floor], [checked_floor]])
    found = [ratio_row(f"list --json, 999 games, ms, {LIST_TURNS} turns (floor: open and read "
                       "each, a line each)", listed, floor, ".2f", LIST_TARGET),
             ratio_row(f"list --json, 999 games, ms (floor: the same, also reading the "
                       "directory and checking each file ordinary)", listed, checked, ".2f",
                       LIST_TARGET),
             ("list, 999 games, ms: the floor, also reading the directory and checking each "
              "file ordinary", f"{checked:.2f}", f"{floor:.2f}", f"{checked / floor:.2f}x", "",
              "")]
    progress("show")
    shown, floor = medians(timer, many, SHOW_TURNS, [[program, "show", "1"], [show_floor]])
    found.append(ratio_row(f"show, ms, {SHOW_TURNS} turns (floor: open one file, read its 120 "
                           "bytes, a line a slot)", shown, floor, ".3f", SHOW_TARGET))
    return found


def main():
    sys.dont_write_bytecode = True
    from terminal_bench import ratio_row, write_saves
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--run-timer", required=True)
    parser.add_argument("--list-floor", required=True)
    parser.add_argument("--checked-list-floor", required=True)
    parser.add_argument("--show-floor", required=True)
    arguments = parser.parse_args()
    many = tempfile.mkdtemp(prefix="dravedit-bench-commands-")
    try:
        write_saves(many, 999)
        for row in rows(*(os.path.abspath(path) for path in (
                arguments.program, arguments.run_timer, arguments.list_floor,
                arguments.checked_list_floor, arguments.show_floor)), many, ratio_row):
            print("  ".join(row))
    finally:
        shutil.rmtree(many, ignore_errors=True)


if __name__ == "__main__":
    main()
