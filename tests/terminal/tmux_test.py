#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs dravedit in a real terminal, tmux at 80x25, and works it as a user
would: clicks sent as SGR mouse reports, screens read back with capture-pane.

    tmux_test.py no-saves|typical-run DRAVEDIT

Exits 77 (skipped) when tmux is not installed, and fails instead when CI=true.
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from driver import SKIPPED, Failure, check, require_programs, run_named  # noqa: E402

TIMEOUT = 10.0
POLL = 0.05

DESCRIPTION_BYTES = 80
INVENTORY_OFFSET = 617
SLOTS = 20
FILE_SIZE = 1200

EXIT_SCREEN_ROWS = 20
LIGHT_SHADE = "\u2591"
LIGHT_HORIZONTAL = "\u2500"


# The socket of every Pane this process started, which must all be gone at the end.
SOCKETS = []


class Pane:
    """A detached tmux session of its own, running one command. Its server's
    socket is in a directory of its own, removed on close: tmux's kill-server
    leaves the socket file behind."""

    def __init__(self, name, directory, command, columns=80, rows=25):
        self.socket_directory = tempfile.mkdtemp(prefix=f"dravedit-tmux-{name}-")
        self.socket = os.path.join(self.socket_directory, "socket")
        SOCKETS.append(self.socket)
        self.directory = directory
        try:
            self.tmux("new-session", "-d", "-x", str(columns), "-y", str(rows), "-c", directory,
                      command)
        except Failure:
            self.close()
            raise

    def tmux(self, *arguments):
        result = subprocess.run(["tmux", "-S", self.socket, "-f", "/dev/null", *arguments],
                                capture_output=True, text=True, check=False)
        if result.returncode != 0:
            raise Failure(f"tmux {' '.join(arguments)}: {result.stderr.strip()}")
        return result.stdout

    def lines(self):
        """Every row of the window, however many it has."""
        return self.tmux("capture-pane", "-p").split("\n")[:self.rows()]

    def coloured_lines(self):
        return self.tmux("capture-pane", "-p", "-e").split("\n")[:self.rows()]

    def rows(self):
        return int(self.show("#{pane_height}"))

    def show(self, *formats):
        return self.tmux("display-message", "-p", " ".join(formats)).strip()

    def wait_for(self, what, test):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            lines = self.lines()
            found = test(lines)
            if found:
                return found
            time.sleep(POLL)
        raise Failure(f"timed out waiting for {what}; the pane shows:\n" + "\n".join(self.lines()))

    def wait_for_text(self, text):
        return self.wait_for(repr(text), lambda lines: find(lines, text))

    def click(self, row, column):
        report = f"\x1b[<0;{column};{row}"
        self.tmux("send-keys", "-l", report + "M" + report + "m")

    def click_text(self, text, offset=0):
        row, column = self.wait_for_text(text)
        self.click(row, column + offset)

    def close(self):
        processes = self.processes()
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], capture_output=True, check=False)
        shutil.rmtree(self.socket_directory, ignore_errors=True)
        end_processes(processes)

    def processes(self):
        """The pane's process and all below it: a program that outlives the
        server (a sanitizer's leak check can stall in a hung-up session) must
        not be left running."""
        try:
            found = [int(self.show("#{pane_pid}"))]
        except (Failure, ValueError):
            return []
        for process in found:
            try:
                with open(f"/proc/{process}/task/{process}/children") as children:
                    found += [int(child) for child in children.read().split()]
            except OSError:
                pass
        return found


def end_processes(processes):
    """Gives the processes a moment to end after their terminal is gone, then
    kills what is left."""
    deadline = time.monotonic() + 2
    while processes and time.monotonic() < deadline:
        processes = [process for process in processes if running(process)]
        time.sleep(POLL)
    for process in processes:
        try:
            os.kill(process, signal.SIGKILL)
        except OSError:
            pass


def running(process):
    try:
        with open(f"/proc/{process}/stat") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def find(lines, text):
    """1-based row and column of the first place that shows the text (a string
    or a compiled pattern)."""
    for row, line in enumerate(lines, start=1):
        if isinstance(text, re.Pattern):
            match = text.search(line)
            column = match.start() if match else -1
        else:
            column = line.find(text)
        if column >= 0:
            return row, column + 1
    return None


def run_command(program, directory):
    """The program between two snapshots of the terminal's settings; its status
    to a file; then a quiet wait, so that the pane keeps what it left."""
    return (f"stty -g > {directory}/before; env LANG=C.UTF-8 {program}; echo $? > {directory}/status;"
            f" stty -g > {directory}/after; exec sleep 600")


def wait_for_file(path):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        if os.path.exists(path) and open(path).read().strip():
            return open(path).read().strip()
        time.sleep(POLL)
    raise Failure(f"timed out waiting for {path}")


def check_terminal_given_back(pane, directory, message=None):
    """Status 1, the terminal's settings and modes as they were, the exit
    screen on the normal screen and below it what the program wrote to
    standard output while it held the terminal (the message, when one is
    given), without the prompt that a key answered; the cursor below that."""
    status = wait_for_file(f"{directory}/status")
    check(status == "1", f"exit status {status}, not 1")
    after = wait_for_file(f"{directory}/after")
    check(open(f"{directory}/before").read().strip() == after, "terminal settings not restored")
    modes = pane.show("#{alternate_on}", "#{mouse_any_flag}", "#{mouse_button_flag}",
                      "#{mouse_standard_flag}", "#{mouse_sgr_flag}", "#{cursor_flag}")
    check(modes == "0 0 0 0 0 1",
          f"modes after the end (alternate, mouse any/button/standard/sgr, cursor): {modes}")

    lines = pane.lines()
    shade = LIGHT_SHADE * 80
    check(lines[0] == shade and lines[EXIT_SCREEN_ROWS - 1] == shade,
          "the exit screen's shaded frame is not on the normal screen:\n" + "\n".join(lines))
    rule = LIGHT_SHADE * 3 + LIGHT_HORIZONTAL * 74 + LIGHT_SHADE * 3
    check(lines[1] == rule and lines[18] == rule, "the exit screen's rules are missing")
    for line in lines[2:18]:
        check(line.startswith(LIGHT_SHADE * 3) and line.endswith(LIGHT_SHADE * 3) and
              len(line) == 80, f"a framed row is broken: {line!r}")
    check(any("DRAVEDIT" in line for line in lines[2:18]), "the sign-off message is missing")
    below = lines[EXIT_SCREEN_ROWS:]
    written = 0
    while written < len(below) and below[written].strip():
        written += 1
    check(all(line.strip() == "" for line in below[written:]),
          "a row below what the program wrote is not blank:\n" + "\n".join(below))
    check(not any("Press a key" in line for line in below), "the prompt stayed below the end")
    if message is not None:
        check([line.rstrip() for line in below[:written]] == message.rstrip("\n").split("\n"),
              f"the message {message!r} does not stand below the exit screen:\n" +
              "\n".join(below))
    check(pane.show("#{cursor_x}", "#{cursor_y}") == f"0 {EXIT_SCREEN_ROWS + written}",
          "the cursor is not at the start of the row below the exit screen and the message")
    coloured = pane.coloured_lines()
    # Cyan and blue backgrounds, in sixteen colours or in xterm's 256.
    check(re.search(r"\[(46|48;5;37)m", coloured[0]) and re.search(r"\[(44|48;5;19)m", coloured[5]),
          "the exit screen is not in colour: " + repr(coloured[5][:60]))


def test_no_saves(program):
    directory = tempfile.mkdtemp(prefix="dravedit-empty-")
    pane = Pane("no-saves", directory, run_command(program, directory))
    try:
        pane.wait_for_text("No saved games present in current directory.")
        pane.wait_for_text("Press a key...")
        check(find(pane.lines(), "No saved games") == (1, 1), "the message is not at the top left")
        check(os.path.exists(f"{directory}/status") is False, "ended before the key")
        pane.tmux("send-keys", "-l", "x")
        check_terminal_given_back(pane, directory, "No saved games present in current directory.")
        check(sorted(os.listdir(directory)) == ["after", "before", "status"],
              "files appeared in the directory")
    finally:
        pane.close()
        shutil.rmtree(directory, ignore_errors=True)


def saved_game(description, inventory):
    data = bytearray((index * 37 + 11) % 256 for index in range(FILE_SIZE))
    data[:DESCRIPTION_BYTES] = description.encode().ljust(DESCRIPTION_BYTES, b"\0")
    data[INVENTORY_OFFSET:INVENTORY_OFFSET + 2 * SLOTS] = struct.pack(f"<{SLOTS}h", *inventory)
    return bytes(data)


def test_typical_run(program, columns=80, rows=25):
    """The run of a typical user, by mouse alone, in a window of the size given."""
    directory = tempfile.mkdtemp(prefix="dravedit-typical-")
    first = saved_game("At the old mill", [0, 2, 3] + [-1] * 17)
    sulfur_rock, cheese = 1, 29
    second_inventory = [4, 9, 30, 32, sulfur_rock, 33] + [-1] * 14
    second = saved_game("In the crystal caves", second_inventory)
    for name, data in (("DRAV_001.SAV", first), ("DRAV_002.SAV", second)):
        with open(os.path.join(directory, name), "wb") as file:
            file.write(data)
    pane = Pane(f"typical-run-{columns}x{rows}", directory, run_command(program, directory),
                columns, rows)
    try:
        pane.wait_for_text("In the crystal caves")

        pane.tmux("resize-window", "-x", "60", "-y", "20")
        pane.wait_for_text("too small")
        pane.tmux("resize-window", "-x", str(columns), "-y", str(rows))
        pane.wait_for_text("Quit editor")

        pane.click_text("In the crystal caves")
        pane.click_text("Edit game", 2)

        top, left = pane.wait_for_text("\u250c")
        pane.wait_for_text("sulfur rock")
        pane.click(top + 5, left + 2)
        pane.click_text("Edit item", 2)

        pane.wait_for_text("Animation")
        pane.click_text("Food", 1)
        pane.click_text(re.compile("\u2502 cheese "), 2)
        pane.click_text("Save changes", 2)

        pane.wait_for_text("Edit item")
        check(pane.wait_for_text(re.compile("\u2502 cheese "))[0] == top + 5,
              "line 5 of the editor does not show the new item")
        pane.click_text("Save changes", 2)

        pane.click_text("Quit editor", 2)
        pane.click_text(re.compile(r"\bYes\b"), 1)
        check_terminal_given_back(pane, directory)

        stored = bytearray(second)
        struct.pack_into("<h", stored, INVENTORY_OFFSET + 2 * 4, cheese)
        check(open(os.path.join(directory, "DRAV_002.SAV"), "rb").read() == bytes(stored),
              "DRAV_002.SAV is not the original with cheese in slot 5")
        check(open(os.path.join(directory, "DRAV_001.SAV"), "rb").read() == first,
              "DRAV_001.SAV changed")
    finally:
        pane.close()
        shutil.rmtree(directory, ignore_errors=True)


TESTS = {"no-saves": test_no_saves, "typical-run": test_typical_run}


def run_test_named_on_command_line(tests, usage, arguments, what):
    """Runs the test that the first argument names on the paths that follow,
    in tmux, which must leave none of its sockets behind."""
    def no_sockets_left():
        left = [socket for socket in SOCKETS if os.path.exists(socket)]
        check(not left, f"tmux sockets left behind: {left}")
    run_named(tests, usage, arguments, lambda: require_programs({"tmux": "tmux"}, what),
              no_sockets_left)


def main():
    run_test_named_on_command_line(TESTS, __doc__, 1, "real-terminal tests")


if __name__ == "__main__":
    main()
