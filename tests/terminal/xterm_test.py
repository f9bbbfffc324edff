#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs dravedit in a real xterm on an X server of its own (Xvfb) and works it
by keys and clicks that xdotool types into the xterm window, as a user would.

    xterm_test.py 80x24-by-keys|100x40-by-mouse DRAVEDIT

Exits 77 (skipped) when xterm, Xvfb or xdotool is not installed, and fails
instead when CI=true.
"""

import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from tmux_test import (INVENTORY_OFFSET, TIMEOUT, POLL, Failure, check, end_processes,
                       require_programs, saved_game)

TOOLS = {"xterm": "xterm", "Xvfb": "xvfb", "xdotool": "xdotool"}
FIRST = saved_game("At the old mill", [0, 2, 3] + [-1] * 17)
SULFUR_ROCK, CHEESE = 1, 29
SECOND = saved_game("In the crystal caves", [4, 9, 30, 32, SULFUR_ROCK, 33] + [-1] * 14)
GAMES = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}

# Where the chooser's "Quit editor" button and the quit question's "Yes" stand
# on the 80x25 screen (1-based row, column).
QUIT_EDITOR = (9, 62)
YES = (17, 37)


def wait_until(what, test, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = test()
        if value:
            return value
        time.sleep(POLL)
    raise Failure(f"timed out waiting for {what}")


def end_terminal(process):
    """Ends a terminal's process and, should they outlive it, every process
    below it."""
    below = []
    pending = [process.pid]
    while pending:
        parent = pending.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as children:
                found = [int(child) for child in children.read().split()]
        except OSError:
            found = []
        below += found
        pending += found
    if process.poll() is None:
        process.kill()
        process.wait()
    end_processes(below)


def wait_for_logged(path, seen, text, timeout=TIMEOUT):
    """Waits until the terminal's log at path holds text after its first seen
    bytes; returns the count of bytes up to the end of the text."""
    def found():
        if not os.path.exists(path):
            return None
        with open(path, "rb") as log:
            log.seek(seen)
            written = log.read().decode("utf-8", "replace")
        at = written.find(text)
        return None if at < 0 else seen + len(written[:at + len(text)].encode())
    return wait_until(f"the program to write {text!r}", found, timeout)


class XServer:
    """An Xvfb server on a display that the server picks free itself."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        # Xvfb writes the number once it takes connections; EOF if it fails.
        with os.fdopen(read) as announced:
            ready, _, _ = select.select([announced], [], [], TIMEOUT)
            number = announced.readline().strip() if ready else ""
        check(number.isdigit(), "Xvfb named no display")
        self.display = f":{number}"
        self.environment = dict(os.environ, DISPLAY=self.display)
        wait_until("the X server to take connections",
                   lambda: self.xdotool("getmouselocation", check_status=False) is not None)

    def xdotool(self, *arguments, check_status=True):
        result = subprocess.run(["xdotool", *arguments], env=self.environment,
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            if check_status:
                raise Failure(f"xdotool {' '.join(arguments)}: {result.stderr.strip()}")
            return None
        return result.stdout

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()

    def left_behind(self):
        # Only a lock that names this server's process is its own: the display
        # number, its lock and its socket may be another test's server's as
        # soon as this one has freed them.
        lock = f"/tmp/.X{self.display[1:]}-lock"
        try:
            with open(lock) as held:
                return [lock] if int(held.read().strip()) == self.process.pid else []
        except (OSError, ValueError):
            return []


class Xterm:
    """The program in an xterm window of the size given, on saved games in a
    directory of its own. xterm logs what the program writes, so that the test
    can tell when a screen is up; the program's exit status goes to a file."""

    def __init__(self, server, program, columns, rows):
        self.server = server
        self.columns, self.rows = columns, rows
        self.directory = tempfile.mkdtemp(prefix=f"dravedit-xterm-{columns}x{rows}-")
        for name, data in GAMES.items():
            with open(os.path.join(self.directory, name), "wb") as file:
                file.write(data)
        self.log = os.path.join(self.directory, "log")
        self.status = os.path.join(self.directory, "status")
        self.seen = 0
        environment = {key: value for key, value in server.environment.items()
                       if key not in ("COLORTERM", "TERM")}
        environment["LC_ALL"] = "C.UTF-8"
        # No internal border, so that the window is the text cells alone.
        self.process = subprocess.Popen(
            ["xterm", "-geometry", f"{columns}x{rows}", "-b", "0", "-fa", "DejaVu Sans Mono",
             "-fs", "10", "-l", "-lf", self.log, "-e", "sh", "-c", 'cd "$1" && "$2"; echo $? > status',
             "sh", self.directory, program],
            env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        self.window = wait_until("the xterm window", lambda: (server.xdotool(
            "search", "--onlyvisible", "--pid", str(self.process.pid), check_status=False)
            or "").split()[:1])[0]
        server.xdotool("windowfocus", "--sync", self.window)

    def wait_for_output(self, text):
        """Until the program has written the text since the last wait."""
        self.seen = wait_for_logged(self.log, self.seen, text)

    def keys(self, *names):
        self.server.xdotool("key", "--delay", "20", *names)

    def click(self, row, column):
        """A left click on the middle of the text cell of the 80x25 screen,
        which the program centres in the window."""
        geometry = self.server.xdotool("getwindowgeometry", "--shell", self.window)
        size = dict(line.split("=") for line in geometry.split())
        width, height = int(size["WIDTH"]), int(size["HEIGHT"])
        check(width % self.columns == 0 and height % self.rows == 0,
              f"the window, {width}x{height}, is not {self.columns}x{self.rows} whole cells")
        cell_width, cell_height = width // self.columns, height // self.rows
        top, left = (self.rows - 25) // 2, (self.columns - 80) // 2
        x = (left + column - 1) * cell_width + cell_width // 2
        y = (top + row - 1) * cell_height + cell_height // 2
        self.server.xdotool("mousemove", "--window", self.window, str(x), str(y))
        self.server.xdotool("click", "1")

    def check_ended(self, changed):
        """Status 1, the xterm gone with the program, and the saved games as
        they were but for the slots given (file name, slot, item)."""
        status = wait_until("the exit status", lambda: os.path.exists(self.status) and
                            open(self.status).read().strip())
        check(status == "1", f"exit status {status}, not 1")
        try:
            self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            raise Failure("xterm did not end with the program")
        for name, data in GAMES.items():
            expected = bytearray(data)
            for file_name, slot, item in changed:
                if file_name == name:
                    struct.pack_into("<h", expected, INVENTORY_OFFSET + 2 * (slot - 1), item)
            check(open(os.path.join(self.directory, name), "rb").read() == bytes(expected),
                  f"{name} is not as expected")
        names = sorted(os.listdir(self.directory))
        # A game's first save leaves the game as it was in its backup.
        backups = [name for name in names if name.endswith(".BAK")]
        for backup in backups:
            check(open(os.path.join(self.directory, backup), "rb").read() ==
                  GAMES.get(backup[:-4] + ".SAV"), f"{backup} is not the game as it was")
        check(names == sorted([*GAMES, *backups, "log", "status"]),
              f"files in the directory: {names}")

    def close(self):
        """Ends the xterm and, should they outlive it, the shell and the
        program below it."""
        end_terminal(self.process)
        shutil.rmtree(self.directory, ignore_errors=True)


def typical_run_by_keys(terminal):
    """Game 2, slot 5, Food, cheese, save, quit."""
    terminal.wait_for_output("In the crystal caves")
    terminal.keys("Down", "Return")
    terminal.wait_for_output("sulfur rock")
    terminal.keys("Down", "Down", "Down", "Down", "Return")
    terminal.wait_for_output("Animation")
    terminal.keys("1")
    terminal.wait_for_output("onion")
    terminal.keys("Down", "Down", "Down", "Down", "Down", "Return")
    terminal.wait_for_output("Edit item")
    terminal.keys("s")
    terminal.wait_for_output("Quit editor")
    terminal.keys("q")
    terminal.wait_for_output("Do you really want to quit?")
    terminal.keys("y")
    terminal.check_ended([("DRAV_002.SAV", 5, CHEESE)])


def quit_by_mouse(terminal):
    """Clicks on "Quit editor" and "Yes" land through the centring offset."""
    terminal.wait_for_output("Quit editor")
    terminal.click(*QUIT_EDITOR)
    terminal.wait_for_output("Do you really want to quit?")
    terminal.click(*YES)
    terminal.check_ended([])


TESTS = {"80x24-by-keys": (80, 24, typical_run_by_keys),
         "100x40-by-mouse": (100, 40, quit_by_mouse)}


def run_under_x(open_terminal, test):
    """Runs the test in the terminal that open_terminal starts on an X server
    of the test's own, prints its verdict and exits with it. The terminal and
    the server are ended whatever the outcome; a server that leaves its lock
    behind fails the test."""
    server = None
    terminal = None
    try:
        server = XServer()
        terminal = open_terminal(server)
        test(terminal)
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    finally:
        if terminal is not None:
            terminal.close()
        if server is not None:
            server.close()
    left = server.left_behind()
    if left:
        print(f"FAILED: Xvfb left behind {' '.join(left)}")
        sys.exit(1)
    print("passed")


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in TESTS:
        sys.exit(__doc__)
    require_programs(TOOLS, "xterm tests")

    def ended_by(number, frame):
        raise Failure(f"ended by signal {number}")

    # So that the X server and the terminal are ended on the way out.
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, ended_by)
    columns, rows, test = TESTS[sys.argv[1]]
    run_under_x(lambda server: Xterm(server, os.path.abspath(sys.argv[2]), columns, rows),
                test)


if __name__ == "__main__":
    main()
