#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Signals, window sizes and stray bytes while dravedit runs in tmux: on every
screen and during a fatal message the program ends or goes on as it should,
gives the terminal back (mouse reporting off, cursor shown, normal screen,
settings as they were) and writes nothing to any saved game.

    signal_test.py signals|other-signals|file-size|suspend|resize|random-bytes DRAVEDIT

Signals go only to the program's own process in the test's own pane. Exits 77
(skipped) when tmux is not installed, and fails instead when CI=true.
"""

import os
import random
import re
import signal
import subprocess
import time

from tmux_run import BUTTON_COLUMN, EDIT_GAME_ROW, LIST_COLUMN, LIST_ROW, Run
from tmux_test import (POLL, TIMEOUT, Failure, check, check_terminal_given_back,
                       run_test_named_on_command_line, saved_game)

GAMES = {
    "DRAV_001.SAV": saved_game("At the old mill", [0, 2, 3] + [-1] * 17),
    "DRAV_002.SAV": saved_game("In the crystal caves", [4, 9, 30] + [-1] * 17),
}
# Saved game 2 without a saved game 1: the program starts on a fatal message.
NO_FIRST_GAME = {"DRAV_002.SAV": GAMES["DRAV_002.SAV"]}
FATAL = "No saved games present in current directory."
QUESTION = "Do you really want to quit?"

RANDOM_SEED = 6
RANDOM_BYTES = 3000
KEY_CHUNK = 256
# The terminal turns these into signals for the whole foreground group, the
# pane's shell included; the signal tests send those signals themselves.
SIGNAL_KEYS = {0x03, 0x1A, 0x1C}
# Ends whatever sequence random bytes may have begun: a string by BEL, a
# control sequence broken off by it, an escape by the next byte.
SEQUENCE_RESET = b"\x07\x1b\\\x07"


def to_editor(run):
    run.pane.wait_for_text("Quit editor")
    run.pane.click(LIST_ROW, LIST_COLUMN)
    run.pane.click(EDIT_GAME_ROW, BUTTON_COLUMN + 2)
    run.pane.wait_for_text("Edit item")


def to_picker(run):
    to_editor(run)
    run.pane.click_text("Edit item", 2)
    run.pane.wait_for_text("Animation")


def to_question(run):
    run.pane.click_text("Quit editor", 2)
    run.pane.wait_for_text(QUESTION)


# Each screen: the games it starts with, how it is reached, and a text that
# shows it is there.
SCREENS = {
    "chooser": (GAMES, lambda run: run.pane.wait_for_text("Quit editor"), "Quit editor"),
    "editor": (GAMES, to_editor, "Discard changes"),
    "picker": (GAMES, to_picker, "Animation"),
    "question": (GAMES, to_question, QUESTION),
    "fatal": (NO_FIRST_GAME, lambda run: run.pane.wait_for_text("Press a key..."), FATAL),
}


def terminal_settings(run):
    tty = run.pane.show("#{pane_tty}")
    return subprocess.run(["stty", "-g", "-F", tty], capture_output=True, text=True,
                          check=True).stdout.strip()


def process_state(pid):
    with open(f"/proc/{pid}/stat") as stat:
        return stat.read().rsplit(")", 1)[1].split()[0]


def wait_until(what, test):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(POLL)
    raise Failure(f"timed out waiting for {what}")


def modes(run):
    return run.pane.show("#{alternate_on}", "#{mouse_any_flag}", "#{mouse_sgr_flag}",
                         "#{cursor_flag}")


def check_given_back_and_unchanged(run):
    check_terminal_given_back(run.pane, run.directory)
    check(run.snapshot() == run.before, "a saved game changed")


def start(name, screen, program):
    games, reach, _ = SCREENS[screen]
    run = Run(name, games).start(program, job_control=True)
    reach(run)
    return run


def check_each_signal_ends(program, screens, numbers):
    """Each signal, sent on each screen, ends the program the ordinary way."""
    for screen in screens:
        for number in numbers:
            name = f"{signal.Signals(number).name}-{screen}"
            run = start(name, screen, program)
            try:
                os.kill(run.pid(), number)
                check_given_back_and_unchanged(run)
            except Failure as failure:
                raise Failure(f"{name}: {failure}")
            finally:
                run.close()


def test_signals(program):
    check_each_signal_ends(program, SCREENS, (signal.SIGINT, signal.SIGTERM, signal.SIGHUP))


# Signals whose default would end the program, besides the requests to end:
# they end it the ordinary way all the same.
OTHER_SIGNALS = (signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU,
                 signal.SIGVTALRM, signal.SIGPROF)


def test_other_signals(program):
    check_each_signal_ends(program, ("chooser", "fatal"), OTHER_SIGNALS)


def test_file_size(program):
    """A store beyond the file-size limit fails as a write, with its message,
    rather than ending the program by the signal; so does the backup's copy,
    which asks whether to store without it. The editor then comes back."""
    for options, text, answer in (("--no-backup", "Error writing file.", "x"),
                                  ("", "The backup file could not be written.", "n")):
        run = Run("file-size", GAMES).start(f"prlimit --fsize=0 {program} {options}")
        try:
            to_editor(run)
            run.pane.click_text("Save changes", 2)
            run.pane.wait_for_text(text)
            run.pane.tmux("send-keys", "-l", answer)
            run.pane.wait_for_text("Edit item")
            run.pane.click_text("Discard changes", 2)
            run.quit_from_chooser()
            run.check_files()
        finally:
            run.close()


def test_suspend(program):
    """Stopped, the program leaves the terminal as it found it; continued, it
    takes it again and shows the same screen."""
    for screen, (_, _, shown) in SCREENS.items():
        run = start(f"stop-{screen}", screen, program)
        try:
            pid = run.pid()
            os.kill(pid, signal.SIGTSTP)
            wait_until("the stop", lambda: process_state(pid) == "T")
            check(modes(run) == "0 0 0 1",
                  f"modes while stopped (alternate, mouse any/sgr, cursor): {modes(run)}")
            check(terminal_settings(run) == open(run.path("before")).read().strip(),
                  "the terminal's settings are not given back while stopped")
            os.kill(pid, signal.SIGCONT)
            run.pane.wait_for_text(shown)
            check(modes(run) == "1 1 1 0", f"modes after continuing: {modes(run)}")
            if screen == "fatal":
                check(run.pane.wait_for_text(FATAL) == (1, 1), "the message moved")
                run.pane.wait_for_text("Press a key...")
                run.pane.tmux("send-keys", "-l", "x")
            else:
                os.kill(pid, signal.SIGTERM)
            check_given_back_and_unchanged(run)
        except Failure as failure:
            raise Failure(f"stopped on the {screen}: {failure}")
        finally:
            run.close()


SIZES = [(79, 25), (80, 24), (20, 10), (120, 40), (80, 25)]


def resize(run, columns, rows):
    """The window's new size, once the program's terminal has it too: tmux
    passes it on a little later."""
    run.pane.tmux("resize-window", "-x", str(columns), "-y", str(rows))
    tty = run.pane.show("#{pane_tty}")
    wait_until(f"the size {columns}x{rows}",
               lambda: subprocess.run(["stty", "size", "-F", tty], capture_output=True,
                                      text=True).stdout.split() == [str(rows), str(columns)])


def resize_through(run, shown):
    for columns, rows in SIZES:
        resize(run, columns, rows)
        if columns < 80 or rows < 24:
            run.pane.wait_for_text("The window is")
        else:
            run.pane.wait_for_text(shown)


def test_resize(program):
    """Down to 20x10 and back on every screen: the screen comes back whole
    and still works; a fatal message comes back with it."""
    run = start("resize", "chooser", program)
    try:
        resize_through(run, "Quit editor")
        to_editor(run)
        resize_through(run, "Discard changes")
        run.pane.click_text("Edit item", 2)
        run.pane.wait_for_text("Animation")
        resize_through(run, "Animation")
        run.pane.click_text("Discard changes", 2)
        run.pane.click_text("Discard changes", 2)
        to_question(run)
        resize_through(run, QUESTION)
        run.pane.click_text(re.compile(r"\bYes\b"), 1)
        check_given_back_and_unchanged(run)
    finally:
        run.close()

    run = start("resize-fatal", "fatal", program)
    try:
        resize_through(run, FATAL)
        check(run.pane.wait_for_text(FATAL) == (1, 1), "the message moved")
        run.pane.wait_for_text("Press a key...")
        run.pane.tmux("send-keys", "-l", "x")
        check_given_back_and_unchanged(run)
    finally:
        run.close()


# The keys that the screens act on: Enter, Tab, and the letters and digits of
# the screens' keys. Random bytes are to change nothing, so they are left out,
# and so is an escape that would stand alone as the Escape key: one before
# another escape or a control byte, or at the end of what is typed at once.
ACTING_KEYS = set(b"\r\tqQyYnNsS0123456")


def random_bytes(generator):
    data = bytearray()
    while len(data) < RANDOM_BYTES:
        byte = generator.randrange(256)
        if byte in SIGNAL_KEYS or byte in ACTING_KEYS:
            continue
        if byte < 0x20 and data and data[-1] == 0x1B:
            data.pop()
        if byte == 0x1B and len(data) % KEY_CHUNK == KEY_CHUNK - 1:
            continue
        data.append(byte)
    if data[-1] == 0x1B:
        data.pop()
    return bytes(data)


def type_bytes(run, data):
    for at in range(0, len(data), KEY_CHUNK):
        run.pane.tmux("send-keys", "-H", *(f"{byte:02x}" for byte in data[at:at + KEY_CHUNK]))


# A click that shows that the mouse still works: the button, where in it, and
# what the screen then shows; None where the click ends the program.
STILL_WORKS = {
    "chooser": ("Quit editor", 2, QUESTION),
    "editor": ("Discard changes", 2, "Quit editor"),
    "picker": ("Discard changes", 2, "Edit item"),
    "question": (re.compile(r"\bYes\b"), 1, None),
}


def test_random_bytes(program):
    """Random bytes typed at every screen change nothing; the mouse still
    works afterwards. During a fatal message they are the key that ends it."""
    generator = random.Random(RANDOM_SEED)
    for screen, (_, _, shown) in SCREENS.items():
        run = start(f"random-{screen}", screen, program)
        try:
            data = random_bytes(generator)
            if screen == "fatal":
                # One write that the program reads at once: what follows the key
                # that ends it is dropped with it, not left for the shell.
                type_bytes(run, data[:KEY_CHUNK])
                check_given_back_and_unchanged(run)
                continue
            type_bytes(run, data)
            type_bytes(run, SEQUENCE_RESET)
            run.pane.wait_for_text(shown)
            button, offset, next_screen = STILL_WORKS[screen]
            run.pane.click_text(button, offset)
            if next_screen is not None:
                run.pane.wait_for_text(next_screen)
                os.kill(run.pid(), signal.SIGTERM)
            check_given_back_and_unchanged(run)
        except Failure as failure:
            raise Failure(f"random bytes on the {screen}: {failure}")
        finally:
            run.close()


TESTS = {"signals": test_signals, "other-signals": test_other_signals,
         "file-size": test_file_size, "suspend": test_suspend, "resize": test_resize,
         "random-bytes": test_random_bytes}


def main():
    run_test_named_on_command_line(TESTS, __doc__, 1, "real-terminal tests")


if __name__ == "__main__":
    main()
