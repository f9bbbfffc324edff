#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs dravedit in tmux and works it by the keyboard and the wheel.

    keys_tmux_test.py typical-run-by-keys|wheel|no-mouse-terminal|find-by-name|keep-edits|keys-panel DRAVEDIT

Exits 77 (skipped) when tmux is not installed, and fails instead when CI=true.
"""

import re
import struct

from tmux_run import Run
from tmux_test import (INVENTORY_OFFSET, Failure, check, check_terminal_given_back, find,
                       run_test_named_on_command_line, saved_game)

FIRST = saved_game("At the old mill", [0, 2, 3] + [-1] * 17)
SULFUR_ROCK, CHEESE = 1, 29
SECOND = saved_game("In the crystal caves", [4, 9, 30, 32, SULFUR_ROCK, 33] + [-1] * 14)
GAMES = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
QUESTION = "Do you really want to quit?"


def keys(run, *names):
    run.pane.tmux("send-keys", *names)


def open_slot_5_of_game_2(run):
    """The picker on slot 5 of game 2, the sulfur rock."""
    run.pane.wait_for_text("In the crystal caves")
    keys(run, "Down", "Enter")
    run.pane.wait_for_text("sulfur rock")
    keys(run, "Down", "Down", "Down", "Down", "Enter")
    run.pane.wait_for_text("Animation")


def cheese_in_slot_5_of_game_2(run):
    """By keys, to the editor of game 2 with cheese in slot 5."""
    open_slot_5_of_game_2(run)
    keys(run, "1")
    run.pane.wait_for("the Food list", lambda lines: lines[1][9:14] == "Food" + lines[0][0])
    keys(run, "Down", "Down", "Down", "Down", "Down", "Enter")
    run.pane.wait_for_text("Edit item")


def save_and_quit(run, quit_key, item):
    """F2 in the editor of game 2, then quit_key and Yes in the chooser: the
    terminal given back and game 2 stored with item in slot 5, nothing else."""
    keys(run, "F2")
    run.pane.wait_for_text("Quit editor")
    stored = bytearray(SECOND)
    struct.pack_into("<h", stored, INVENTORY_OFFSET + 2 * 4, item)
    quit_by(run, quit_key, {"DRAV_002.SAV": bytes(stored)})


def quit_by(run, key, stored=None):
    """The key in the chooser, then Yes: the terminal given back and the
    files as they were but for the names in stored."""
    keys(run, key)
    run.pane.wait_for_text(QUESTION)
    keys(run, "y")
    check_terminal_given_back(run.pane, run.directory)
    run.check_files(stored)


def typical_run_by_keys(run):
    """Game 2, slot 5, Food, cheese, save, quit: no mouse report is sent."""
    cheese_in_slot_5_of_game_2(run)
    top = run.pane.wait_for_text("\u250c")[0]
    check(run.pane.wait_for_text(re.compile("\u2502 cheese "))[0] == top + 5,
          "line 5 of the editor does not show the new item")
    save_and_quit(run, "Escape", CHEESE)


def test_typical_run_by_keys(program):
    run = Run("keys-typical", GAMES).start(program)
    try:
        typical_run_by_keys(run)
    finally:
        run.close()


def test_no_mouse_terminal(program):
    """A terminal that reports no mouse runs by keys instead of refusing."""
    run = Run("keys-linux", GAMES).start(program, {"TERM": "linux"})
    try:
        typical_run_by_keys(run)
    finally:
        run.close()


def wheel(run, notches, row, column):
    button = 65 if notches > 0 else 64
    report = f"\x1b[<{button};{column};{row}M"
    run.pane.tmux("send-keys", "-l", report * abs(notches))


def test_wheel(program):
    """The wheel steps the selection of the list under the pointer, and the
    window follows; turns made elsewhere do nothing, also once the pointer
    reaches the list."""
    # Game n holds item n in its first slot: item 24 is "swampwater".
    games = {f"DRAV_{n:03}.SAV": saved_game(f"Game {n}", [n] + [-1] * 19) for n in range(1, 31)}
    run = Run("keys-wheel", games).start(program)
    try:
        run.pane.wait_for_text("Game 21")
        check(find(run.pane.lines(), "Game 22") is None, "the window shows more than 21 lines")
        wheel(run, 25, 10, 40)
        wheel(run, 25, 10, 14)
        run.pane.wait_for_text("Game 26")
        check(find(run.pane.lines(), "Game 5 ") is None, "the window did not follow")
        check(find(run.pane.lines(), "Game 27") is None, "a turn beside the list counted")
        wheel(run, -2, 10, 14)
        wheel(run, 3, 24, 5)
        keys(run, "Enter")
        run.pane.wait_for_text("Edit item")
        run.pane.wait_for_text("swampwater")
        keys(run, "Escape")
        run.pane.wait_for_text("Quit editor")
        quit_by(run, "q")
    finally:
        run.close()


BLACK_BACKGROUNDS = {"40", "48;5;16", "48;2;0;0;0"}


def selected_line(coloured_lines):
    """The text of the list line drawn selected (light grey on black), or
    None."""
    for line in coloured_lines:
        background, text = None, ""
        for part in re.split(r"(\x1b\[[0-9;]*m)", line):
            if part.startswith("\x1b["):
                parameters = part[2:-1].split(";")
                i = 0
                while i < len(parameters):
                    code = parameters[i]
                    if code in ("", "0", "49"):
                        background = None
                    elif code in ("38", "48"):
                        length = 3 if parameters[i + 1:i + 2] == ["5"] else 5
                        if code == "48":
                            background = ";".join(parameters[i:i + length])
                        i += length - 1
                    elif re.fullmatch(r"4[0-7]|10[0-7]", code):
                        background = code
                    i += 1
            elif background in BLACK_BACKGROUNDS:
                text += part
        if text.strip():
            return text.strip()
    return None


# The picker opened on slot 5 of game 2, the sulfur rock: the keys typed, then
# the category shown, the item selected and the letters shown below the list.
# None for the keys: a pause, until the letters are gone.
FIND_CASES = [
    ("w", "Flasks", "water", "Find: w"),
    ("a", "Flasks", "water", "Find: wa"),
    ("r", "Flasks", "warm water", "Find: war"),
    ("BSpace", "Flasks", "water", "Find: wa"),
    ("Escape", "Flasks", "water", ""),
    ("c", "Flasks", "cologne", "Find: c"),
    ("h", "Food", "cheese", "Find: ch"),
    ("z", "Food", "cheese", "Find: ch"),
    (None, "Food", "cheese", ""),
    ("o", "Food", "onion", "Find: o"),
]


def test_find_by_name(program):
    """Letters typed in the picker find an item by name in any category."""
    run = Run("keys-find", GAMES).start(program)
    try:
        open_slot_5_of_game_2(run)
        for typed, caption, item, shown in FIND_CASES:
            if typed is not None:
                keys(run, typed)

            def arrived(lines):
                return (lines[1][9:9 + len(caption)] == caption and
                        (lines[20][9:9 + len(shown)] == shown if shown else
                         "Find:" not in lines[20]) and
                        selected_line(run.pane.coloured_lines()) == item)
            try:
                run.pane.wait_for(f"{caption}, {item}, {shown!r}", arrived)
            except Exception as failure:
                raise Failure(f"after {typed!r}: {failure}") from None
        keys(run, "Enter")
        run.pane.wait_for_text("Edit item")
        run.pane.wait_for_text(re.compile("\u2502 onion "))
        save_and_quit(run, "F10", 0)
    finally:
        run.close()


DISCARD_QUESTION = "Do you really want to discard your changes?"


def test_keep_edits(program):
    """The edited slot stays selected and marked; Esc asks before it throws the
    edit away; the chooser comes back on the game; the first save leaves the
    game as it was in its backup, and none with --no-backup."""
    for options in ("", "--no-backup"):
        run = Run("keys-keep" + options.replace("-", "_"), GAMES).start(f"{program} {options}")
        try:
            cheese_in_slot_5_of_game_2(run)
            row = run.pane.wait_for_text(re.compile("\u2502 cheese "))[0]
            check(selected_line(run.pane.coloured_lines()) == "cheese", "slot 5 is not selected")
            check(run.pane.lines()[row - 1][7] == "*",
                  "slot 5 is not marked:\n" + "\n".join(run.pane.lines()))
            keys(run, "Escape")
            run.pane.wait_for_text(DISCARD_QUESTION)
            keys(run, "n")
            run.pane.wait_for("the question gone", lambda lines: DISCARD_QUESTION not in
                              "".join(lines) and "*" == lines[row - 1][7])
            keys(run, "Escape")
            run.pane.wait_for_text(DISCARD_QUESTION)
            keys(run, "y")
            run.pane.wait_for_text("Quit editor")
            check(selected_line(run.pane.coloured_lines()) == "In the crystal caves",
                  "the chooser is not on game 2")
            check(run.saves() == GAMES and len(run.snapshot()) == 2, "the discard wrote a file")
            keys(run, "Enter")
            run.pane.wait_for_text("sulfur rock")
            check(all(line[7] != "*" for line in run.pane.lines()[2:22]), "a slot is marked")
            keys(run, "Escape")
            run.pane.wait_for_text("Quit editor")
            keys(run, "Enter")
            run.pane.wait_for_text("sulfur rock")
            keys(run, "F2")
            run.pane.wait_for_text("Quit editor")
            backup = run.snapshot().get("DRAV_002.BAK")
            check(backup == (None if options else SECOND), "the backup is not as it should be")
            quit_by(run, "Escape")
        finally:
            run.close()


def test_keys_panel(program):
    """? shows the chooser's keys with the terminal's own Ctrl-L, the key that
    always arrives named first; any key closes the panel and does nothing
    else."""
    run = Run("keys-panel", GAMES).start(program)
    try:
        run.pane.wait_for_text("In the crystal caves")
        keys(run, "?")
        run.pane.wait_for_text("Any key or a click closes this panel.")
        shown = "\n".join(run.pane.lines())
        for line in ("q, Esc, F10", "?, F1", "Ctrl-L"):
            check(line in shown, f"the keys panel lacks {line!r}")
        keys(run, "x")
        run.pane.wait_for("the panel gone", lambda lines: not any(
            "closes this panel" in line for line in lines))
        quit_by(run, "q")
    finally:
        run.close()


TESTS = {"typical-run-by-keys": test_typical_run_by_keys, "wheel": test_wheel,
         "keys-panel": test_keys_panel,
         "no-mouse-terminal": test_no_mouse_terminal, "find-by-name": test_find_by_name,
         "keep-edits": test_keep_edits}


if __name__ == "__main__":
    run_test_named_on_command_line(TESTS, __doc__, 1, "keyboard tests in a real terminal")
