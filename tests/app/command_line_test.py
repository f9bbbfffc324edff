#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The terminal program's command line, on the real program.

    command_line_test.py options|directory DRAVEDIT

options: each command line of a table, run with pipes for its standard
streams, ends with its status and its texts and never takes the terminal.
directory: `dravedit DIR`, started elsewhere in tmux, works on the saves in DIR,
and names a DIR without saves in its message (exits 77, skipped, when tmux is not installed; fails when CI=true).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from tmux_test import (Failure, Pane, check, check_terminal_given_back,  # noqa: E402
                       run_command, run_test_named_on_command_line, saved_game)

MISSING = "/nonexistent/dravedit-saves"

# Arguments, exit status, a text that standard output holds, one that standard
# error holds ("" for an empty stream).
CASES = [
    (["--help"], 0, "Usage: dravedit [--no-backup] [--] [DIR]", ""),
    (["--no-backup", "{file}"], 2, "", "Not a directory"),
    (["-h"], 0, "Exit status:", ""),
    (["-V"], 0, "GPL-2.0-or-later", ""),
    (["--version"], 0, "GPL-2.0-or-later", ""),
    (["--version"], 0, "\nCopyright (C) 2026 The dravedit developers.\n", ""),
    (["--frobnicate"], 2, "", "dravedit: unknown option '--frobnicate'"),
    (["-q"], 2, "", "unknown option '-q'"),
    ([MISSING], 2, "", f"cannot work in the directory '{MISSING}': No such file or directory"),
    (["{file}"], 2, "", "Not a directory"),
    (["{empty}", "{empty}"], 2, "", "more than one directory"),
    (["--", "--help"], 2, "", "cannot work in the directory '--help'"),
    # A name's control bytes, and bytes that are no UTF-8, shown escaped.
    ([MISSING + "\x1b]0;PWNED\x07"], 2, "",
     f"cannot work in the directory '{MISSING}\\033]0;PWNED\\007'"),
    (["--x\x1b[2J\x9b1m"], 2, "", "unknown option '--x\\033[2J\\302\\2331m'"),
    (["{empty}", "caf\u00e9\r"], 2, "", "'caf\u00e9\\015'"),
    # Only for others than the superuser, who may search any directory.
    (["{unreadable}"], 2, "", "Permission denied"),
]

HELP_SECTIONS = ("Options:", "-h, --help", "-V, --version", "--  ", "--no-backup", "Keys:",
                 "Chooser", "Quit question", "Inventory", "Item picker", "F10", "?, F1",
                 "Ctrl-L", "letters", "Backspace", "Files:", "DRAV_nnn.SAV", "DRAV_nnn.BAK",
                 "Exit status:")


def test_options(program):
    scratch = tempfile.mkdtemp(prefix="dravedit-options-")
    places = {"unreadable": os.path.join(scratch, "unreadable")}
    try:
        places = {"file": os.path.join(scratch, "DRAV_001.SAV"),
                  "empty": os.path.join(scratch, "empty"),
                  "unreadable": os.path.join(scratch, "unreadable")}
        open(places["file"], "wb").close()
        os.mkdir(places["empty"])
        os.mkdir(places["unreadable"])
        os.chmod(places["unreadable"], 0)
        for arguments, status, out, err in CASES:
            if arguments == ["{unreadable}"] and os.geteuid() == 0:
                continue
            arguments = [argument.format(**places) for argument in arguments]
            result = subprocess.run([program, *arguments], capture_output=True, text=True,
                                    stdin=subprocess.DEVNULL, cwd=scratch, timeout=10)
            what = f"dravedit {' '.join(arguments)}"
            check(result.returncode == status,
                  f"{what}: status {result.returncode}, not {status}; {result.stderr!r}")
            check(out in result.stdout and (out or not result.stdout),
                  f"{what}: standard output {result.stdout!r} lacks {out!r}")
            check(err in result.stderr and (err or not result.stderr),
                  f"{what}: standard error {result.stderr!r} lacks {err!r}")
            check("\x1b" not in result.stdout + result.stderr, f"{what}: took the terminal")
        help_text = subprocess.run([program, "--help"], capture_output=True, text=True).stdout
        for section in HELP_SECTIONS:
            check(section in help_text, f"--help does not tell {section!r}")
    finally:
        if os.path.isdir(places["unreadable"]):
            os.chmod(places["unreadable"], 0o700)
        shutil.rmtree(scratch, ignore_errors=True)


def test_directory(program):
    elsewhere = tempfile.mkdtemp(prefix="dravedit-elsewhere-")
    saves = tempfile.mkdtemp(prefix="dravedit-saves-")
    game = saved_game("Saves in another directory", [-1] * 20)
    with open(os.path.join(saves, "DRAV_001.SAV"), "wb") as file:
        file.write(game)
    pane = Pane("command-line", elsewhere, run_command(f"{program} {saves}", elsewhere))
    try:
        pane.wait_for_text("Saves in another directory")
        pane.click_text("Quit editor", 2)
        pane.click_text(re.compile(r"\bYes\b"), 1)
        check_terminal_given_back(pane, elsewhere)
        check(sorted(os.listdir(elsewhere)) == ["after", "before", "status"],
              "files appeared in the directory the program was started in")
        check(os.listdir(saves) == ["DRAV_001.SAV"], "files came or went in DIR")
        check(open(os.path.join(saves, "DRAV_001.SAV"), "rb").read() == game,
              "the saved game in DIR changed")
    finally:
        pane.close()
    os.remove(os.path.join(saves, "DRAV_001.SAV"))
    os.remove(os.path.join(elsewhere, "status"))
    # A name's backslash shown escaped, as in the command line's own messages.
    empty = os.path.join(saves, "no\\saves")
    os.mkdir(empty)
    message = f"No saved games present in {saves}/no\\134saves."
    pane = Pane("command-line-empty", elsewhere, run_command(f"{program} '{empty}'", elsewhere))
    try:
        pane.wait_for_text(message)
        pane.wait_for_text("Press a key...")
        pane.tmux("send-keys", "-l", "x")
        check_terminal_given_back(pane, elsewhere, message)
    finally:
        pane.close()
        shutil.rmtree(elsewhere, ignore_errors=True)
        shutil.rmtree(saves, ignore_errors=True)


TESTS = {"options": test_options, "directory": test_directory}


def main():
    if sys.argv[1:2] == ["options"]:
        try:
            test_options(os.path.abspath(sys.argv[2]))
        except Failure as failure:
            print(f"FAILED: {failure}")
            sys.exit(1)
        print("passed")
        return
    run_test_named_on_command_line(TESTS, __doc__, 1, "command-line test")


if __name__ == "__main__":
    main()
