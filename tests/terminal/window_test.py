#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs dravedit in tmux windows of other sizes than 80x25 and with other
colour depths: the screen shown without its last row at 80x24, centred in a
larger window with the clicks landing, the notice below 80x24, the colours
that the environment selects.

    window_test.py 80x24|100x40|too-small|colours|in-screen DRAVEDIT

Exits 77 (skipped) when tmux is not installed, and fails instead when CI=true.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

from tmux_test import (POLL, TIMEOUT, Failure, Pane, check, require_programs, run_command,
                       run_test_named_on_command_line, saved_game, test_typical_run)

BACKGROUND = "\u00b7"
NOTICE = "The window is"


class Chooser:
    """The program on its chooser, in a window of the size given."""

    def __init__(self, name, program, columns, rows, environment="", around=None):
        """around: what the program runs in, given its command line."""
        self.directory = tempfile.mkdtemp(prefix=f"dravedit-{name}-")
        for number, description in ((1, "At the old mill"), (2, "In the crystal caves")):
            with open(os.path.join(self.directory, f"DRAV_00{number}.SAV"), "wb") as file:
                file.write(saved_game(description, [-1] * 20))
        command = run_command(f"{environment} {program}".strip(), self.directory)
        if around is not None:
            command = around(self.directory, command)
        self.pane = Pane(name, self.directory, command, columns, rows)
        self.pane.wait_for_text("Quit editor")

    def resize(self, columns, rows):
        self.pane.tmux("resize-window", "-x", str(columns), "-y", str(rows))

    def close(self):
        self.pane.close()
        shutil.rmtree(self.directory, ignore_errors=True)


def screen_at(lines, top, left):
    """The chooser's first row, the background texture across 80 columns,
    stands at that place, with nothing around the screen's rows that the
    window shows."""
    shown = min(25, len(lines) - top)
    if shown < 24 or lines[top][left:left + 80] != BACKGROUND * 80:
        return False
    outside = lines[:top] + lines[top + shown:] + [line[:left] for line in lines[top:top + shown]]
    return all(line.strip() == "" for line in outside)


def test_80x24(program):
    test_typical_run(program, 80, 24)
    chooser = Chooser("80x24", program, 80, 24)
    try:
        lines = chooser.pane.lines()
        check(len(lines) == 24 and lines[0] == BACKGROUND * 80,
              "the chooser does not stand in the window's rows 1 to 24")
        check(lines[23][9] == "\u2514", "the list's last row is not the window's last row")
        check(not any(NOTICE in line for line in lines), "the notice is shown at 80x24")
    finally:
        chooser.close()


def test_100x40(program):
    test_typical_run(program, 100, 40)
    chooser = Chooser("100x40", program, 100, 40)
    try:
        chooser.pane.wait_for("the screen centred at row 8, column 11",
                              lambda lines: screen_at(lines, 7, 10))
        coloured = chooser.pane.coloured_lines()
        check("\x1b[" not in coloured[0] and coloured[7].startswith(" " * 10 + "\x1b["),
              "the window around the screen is not in the terminal's own colours: " +
              repr(coloured[7][:40]))
        chooser.resize(120, 51)
        chooser.pane.wait_for("the screen centred again at row 14, column 21",
                              lambda lines: screen_at(lines, 13, 20))
        chooser.pane.click_text("At the old mill")
        chooser.pane.click_text("Edit game", 2)
        chooser.pane.wait_for_text("Discard changes")
    finally:
        chooser.close()


def test_too_small(program):
    chooser = Chooser("too-small", program, 80, 25)
    try:
        for columns, rows in ((79, 24), (80, 23), (20, 10), (80, 24), (79, 30), (100, 24)):
            chooser.resize(columns, rows)
            if columns < 80 or rows < 24:
                chooser.pane.wait_for_text(NOTICE)
            else:
                chooser.pane.wait_for(f"the chooser at {columns}x{rows}",
                                      lambda lines: screen_at(lines, 0, (columns - 80) // 2))
                check(not any(NOTICE in line for line in chooser.pane.lines()),
                      f"the notice is shown at {columns}x{rows}")
    finally:
        chooser.close()


# The background's colours (white on light blue) as tmux keeps them, for each
# environment: the depth is the one TERM's terminfo entry says, eight colours
# drawing the bright foregrounds bold, and GNU screen (TERM screen without
# TMUX) taking no 24-bit colour. No dark text is bold in colour: with sixteen
# colours the buttons' black is blue instead, since many terminals draw bold
# black as a grey. NO_COLOR leaves no colour at all, whatever the depth: then
# the background's dots are bold and the lists and buttons in reverse video.
COLOURS = [
    ("TERM=xterm-16color COLORTERM=", "\x1b[97m\x1b[104m"),
    ("TERM=xterm COLORTERM=", "\x1b[1m\x1b[37m\x1b[44m"),
    ("TERM=linux COLORTERM=", "\x1b[1m\x1b[37m\x1b[44m"),
    ("TERM=alacritty COLORTERM=", "\x1b[38;5;231m\x1b[48;5;63m"),
    ("TERM=screen COLORTERM=truecolor TMUX=", "\x1b[1m\x1b[37m\x1b[44m"),
    ("TERM=xterm-256color COLORTERM=", "\x1b[38;5;231m\x1b[48;5;63m"),
    ("TERM=xterm COLORTERM=truecolor", "\x1b[38;2;255;255;255m\x1b[48;2;85;85;255m"),
    ("TERM=screen-256color COLORTERM=24bit", "\x1b[38;2;255;255;255m\x1b[48;2;85;85;255m"),
    ("TERM=rxvt-unicode-256color COLORTERM=rxvt-xpm", "\x1b[38;5;231m\x1b[48;5;63m"),
    ("TERM=rxvt-unicode COLORTERM=rxvt-xpm", "\x1b[97m\x1b[104m"),
    ("NO_COLOR=1 TERM=xterm COLORTERM=", "\x1b[1m"),
    ("NO_COLOR=1 TERM=xterm-256color COLORTERM=truecolor", "\x1b[1m"),
    ("NO_COLOR=yes TERM=xterm-256color COLORTERM= LC_ALL=C", "\x1b[1m"),
]
COLOUR_PARAMETER = re.compile(r"^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$")


def colour_parameters(line):
    return [parameter for sequence in re.findall(r"\x1b\[([0-9;]*)m", line)
            for parameter in sequence.split(";") if COLOUR_PARAMETER.match(parameter)]


def test_colours(program):
    for environment, background in COLOURS:
        chooser = Chooser("colours", program, 80, 25, environment)
        try:
            coloured = chooser.pane.coloured_lines()
            check(coloured[0].startswith(background), f"the background is {coloured[0][:40]!r}")
            button = next(line for line in coloured if "Edit" in line)
            if "NO_COLOR" in environment:
                found = [p for line in coloured for p in colour_parameters(line)]
                check(not found, f"colours set: {found[:5]}")
                reverse = any("7" in sequence.split(";")
                              for sequence in re.findall(r"\x1b\[([0-9;]*)m", button))
                check(reverse, f"no reverse video: {button!r}")
            else:
                # What the button's text is drawn in: tmux writes \x1b[0m
                # before attributes that turn bold off.
                before = button[:button.index("Edit")]
                label = before[max(before.rfind("\x1b[0m"), 0):]
                check("\x1b[1m" not in label, f"the button's text is bold: {button!r}")
        except Failure as failure:
            raise Failure(f"{environment}: {failure}")
        finally:
            chooser.close()


def backgrounds(lines):
    """The background of each cell of the lines captured with their
    attributes, which carry on from one line to the next: the SGR parameters
    that set it, or "" for the terminal's own; reverse video counts as a
    background of its own."""
    rows = []
    background = ""
    reverse = False
    for line in lines:
        rows.append([])
        for sequence, character in re.findall(r"\x1b\[([0-9;]*)m|(.)", line):
            if character:
                rows[-1].append("reverse" if reverse else background)
                continue
            background, reverse = select_graphics(sequence, background, reverse)
    return rows


def select_graphics(sequence, background, reverse):
    """The background and reverse video after an SGR sequence."""
    parameters = sequence.split(";") if sequence else ["0"]
    index = 0
    while index < len(parameters):
        code = int(parameters[index] or 0)
        if code == 0:
            background, reverse = "", False
        elif code == 7:
            reverse = True
        elif code == 27:
            reverse = False
        elif 40 <= code <= 47 or 100 <= code <= 107:
            background = str(code)
        elif code == 49:
            background = ""
        elif code in (38, 48):
            count = 3 if parameters[index + 1] == "5" else 5
            if code == 48:
                background = ";".join(parameters[index:index + count])
            index += count - 1
        index += 1
    return background, reverse


def in_screen(directory, command):
    """GNU screen with its default settings around the command, its sockets in
    a folder of the test's own."""
    screens = os.path.join(directory, "screens")
    os.mkdir(screens, 0o700)
    return (f"env SCREENDIR={screens} HOME={directory} SYSSCREENRC=/dev/null "
            f"screen -c /dev/null -S dravedit-colours sh -c {shlex.quote(command)}")


def test_in_screen(program):
    """GNU screen with its default settings has no back colour erase and drops
    24-bit colours: with and without COLORTERM=truecolor inherited, every cell
    of the chooser shows the program's colours, the selected line apart from
    the rest of its list."""
    require_programs({"screen": "screen"}, "test in GNU screen")
    for colour_term in ("", "truecolor"):
        chooser = Chooser("in-screen", program, 80, 25, f"COLORTERM={colour_term}", in_screen)
        try:
            chooser.pane.click(4, 12)
            # Until the frame of the click stands whole.
            deadline = time.monotonic() + TIMEOUT
            while True:
                rows = backgrounds(chooser.pane.coloured_lines())
                own = sum(80 - len(row) + row.count("") for row in rows)
                if own == 0 or time.monotonic() > deadline:
                    break
                time.sleep(POLL)
            check(own == 0, f"COLORTERM={colour_term}: {own} cells in the terminal's own "
                            "background")
            list_row = rows[3]
            check(list_row[12] != rows[2][12],
                  f"COLORTERM={colour_term}: the selected line is not told apart")
        except Failure as failure:
            raise Failure(f"in GNU screen: {failure}")
        finally:
            subprocess.run(["screen", "-S", "dravedit-colours", "-X", "quit"],
                           capture_output=True, check=False,
                           env=dict(os.environ, HOME=chooser.directory,
                                    SCREENDIR=os.path.join(chooser.directory, "screens")))
            chooser.close()


TESTS = {"80x24": test_80x24, "100x40": test_100x40, "too-small": test_too_small,
         "colours": test_colours, "in-screen": test_in_screen}


def main():
    run_test_named_on_command_line(TESTS, __doc__, 1, "window tests")


if __name__ == "__main__":
    main()
