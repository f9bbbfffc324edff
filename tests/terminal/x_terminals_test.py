#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs dravedit in other terminals than xterm, each on an X server of its own
(Xvfb), and works the typical job in them by keys or by mouse, as a user would,
with xdotool: urxvt, xfce4-terminal (a VTE terminal, as GNOME Terminal is) and
GNU screen with its default settings, in xterm.

    x_terminals_test.py urxvt|vte|screen by-keys|by-mouse DRAVEDIT

Each run checks the saved games' bytes, the exit status 1, the terminal's
settings as they were, and that the terminal no longer reports the mouse: a
click after the end sends nothing to the shell. In GNU screen, which has no
alternate screen by default, the exit screen must stand whole at the top of
the window, the shell's prompt below it, with nothing of the editor's last
frame left. Exits 77 (skipped) when a tool is not installed, and fails instead
when CI=true.
"""

import os
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile

from tmux_test import INVENTORY_OFFSET, SKIPPED, TIMEOUT, Failure, check
import xterm_test
from xterm_test import (CHEESE, GAMES, end_terminal, run_under_x, typical_run_by_keys,
                        wait_for_logged)

# A terminal that starts a toolkit of its own (xfce4-terminal) may take many
# seconds to map its window on a loaded machine, and to pass the keys on.
WAIT = 3 * TIMEOUT


def wait_until(what, test):
    return xterm_test.wait_until(what, test, WAIT)


# The program runs on a pseudo-terminal of script(1), which passes everything
# through and logs what the program writes, so that the test can tell when a
# screen is up. The settings are taken before and after on that terminal, and
# after the end two bytes are read from it raw: what the test types, or a
# mouse report where reporting was left on.
def shell_command(directory, program):
    inner = (f"stty -g > before; {shlex.quote(program)}; echo $? > status; stty -g > after;"
             " echo '-- the prompt --'; stty -icanon -echo; head -c 2 > typed")
    return ["sh", "-c", f"cd {shlex.quote(directory)} && exec script -q -f -c"
            f" {shlex.quote(inner)} log"]


FONT = "DejaVu Sans Mono"
TERMINALS = {
    "urxvt": (["urxvt"], {"urxvt": "rxvt-unicode"}),
    "vte": (["xfce4-terminal"], {"xfce4-terminal": "xfce4-terminal"}),
    "screen": (["xterm", "screen"], {"xterm": "xterm", "screen": "screen"}),
}
TOOLS = {"Xvfb": "xvfb", "xdotool": "xdotool", "script": "bsdutils"}
COLUMNS, ROWS = 80, 25


def command_of(terminal, session, directory, program):
    shell = shell_command(directory, program)
    if terminal == "urxvt":
        return ["urxvt", "-geometry", f"{COLUMNS}x{ROWS}", "-b", "0", "+sb", "-fn",
                f"xft:{FONT}:pixelsize=13", "-e", *shell]
    if terminal == "vte":
        return ["xfce4-terminal", "--disable-server", "--hide-menubar", "--hide-toolbar",
                "--hide-scrollbar", "--hide-borders", f"--geometry={COLUMNS}x{ROWS}",
                f"--font={FONT} 10", "-x", *shell]
    # No settings file of the user's: screen as installed, alternate screen off.
    return ["xterm", "-geometry", f"{COLUMNS}x{ROWS}", "-b", "0", "-fa", FONT, "-fs", "10",
            "-e", "screen", "-c", "/dev/null", "-S", session, *shell]


class Terminal:
    """The program in the terminal, on saved games in a directory of its own."""

    def __init__(self, server, terminal, program):
        self.server = server
        self.terminal = terminal
        self.directory = tempfile.mkdtemp(prefix=f"dravedit-{terminal}-")
        for name, data in GAMES.items():
            with open(os.path.join(self.directory, name), "wb") as file:
                file.write(data)
        self.session = f"dravedit-test-{os.getpid()}"
        self.seen = 0
        environment = {key: value for key, value in server.environment.items()
                       if key not in ("COLORTERM", "TERM", "STY", "TMUX", "NO_COLOR")}
        environment["LC_ALL"] = "C.UTF-8"
        environment["HOME"] = self.directory
        # GNU screen's sockets in a folder of the test's own, which a fresh
        # machine's /run/screen may not offer.
        self.screens = os.path.join(self.directory, "screens")
        os.mkdir(self.screens, 0o700)
        environment["SCREENDIR"] = self.screens
        environment["SHELL"] = "/bin/sh"
        self.process = subprocess.Popen(
            command_of(terminal, self.session, self.directory, program), env=environment,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.window = wait_until("the terminal's window", lambda: (server.xdotool(
            "search", "--onlyvisible", "--pid", str(self.process.pid), check_status=False)
            or "").split()[:1])[0]
        server.xdotool("windowfocus", "--sync", self.window)

    def path(self, name):
        return os.path.join(self.directory, name)

    def wait_for_output(self, text):
        """Until the program has written the text since the last wait."""
        self.seen = wait_for_logged(self.path("log"), self.seen, text, WAIT)

    def keys(self, *names):
        # The focus again each time: with no window manager a terminal that
        # maps its window late may not have taken it at the start.
        self.server.xdotool("windowfocus", "--sync", self.window)
        self.server.xdotool("key", "--delay", "20", *names)

    def move(self, row, column):
        """The pointer to the middle of a cell of the 80x25 screen, which fills
        the window: the cells are the window's size shared out, any padding
        around them split evenly."""
        geometry = self.server.xdotool("getwindowgeometry", "--shell", self.window)
        size = dict(line.split("=") for line in geometry.split())
        width, height = int(size["WIDTH"]), int(size["HEIGHT"])
        cell_width, cell_height = width // COLUMNS, height // ROWS
        left = (width - cell_width * COLUMNS) // 2
        top = (height - cell_height * ROWS) // 2
        x = left + (column - 1) * cell_width + cell_width // 2
        y = top + (row - 1) * cell_height + cell_height // 2
        self.server.xdotool("mousemove", "--window", self.window, str(x), str(y))

    def click(self, row, column):
        self.move(row, column)
        self.server.xdotool("click", "1")

    def wait_for_mouse_reports(self):
        """Until the terminal reports the pointer's moves: it may draw the
        first screen before it has taken the request for them, and a click
        before then would be its own. The pointer goes to and fro between two
        cells of the background until the program draws it."""
        moves = [0]

        def drawn():
            moves[0] += 1
            self.move(12, 38 + moves[0] % 2)
            return os.path.getsize(self.path("log")) > self.seen
        # Twice, so that the rest of the first frame, should it come late,
        # is not taken for the pointer.
        for _ in range(2):
            self.seen = os.path.getsize(self.path("log"))
            wait_until("the terminal to report the mouse", drawn)
        self.seen = os.path.getsize(self.path("log"))

    def check_ended(self, changed):
        """Status 1, the settings as they were, the saved games as they were
        but for the slots given (file name, slot, item), and the mouse no
        longer reported: a click, then two keys, and only the keys arrive."""
        status = wait_until("the exit status", lambda: os.path.exists(self.path("status")) and
                            open(self.path("status")).read().strip())
        check(status == "1", f"exit status {status}, not 1")
        after = wait_until("the settings after the end", lambda: os.path.exists(
            self.path("after")) and open(self.path("after")).read().strip())
        check(open(self.path("before")).read().strip() == after, "terminal settings not restored")
        for name, data in GAMES.items():
            expected = bytearray(data)
            for file_name, slot, item in changed:
                if file_name == name:
                    struct.pack_into("<h", expected, INVENTORY_OFFSET + 2 * (slot - 1), item)
            check(open(self.path(name), "rb").read() == bytes(expected),
                  f"{name} is not as expected")
        self.wait_for_output("-- the prompt --")
        if self.terminal == "screen":
            self.check_exit_screen_in_screen()
        self.click(12, 40)
        self.keys("x", "y")
        typed = wait_until("the keys typed after the end", lambda: os.path.exists(
            self.path("typed")) and len(open(self.path("typed"), "rb").read()) == 2 and
            open(self.path("typed"), "rb").read())
        check(typed == b"xy", f"after the end the terminal sent {typed!r}, not the keys alone")
        try:
            self.process.wait(WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the terminal did not end with the program")

    def check_exit_screen_in_screen(self):
        """What GNU screen's window shows once the program has ended: the exit
        screen from the top row, each of its rows whole, then the prompt."""
        copy = self.path("hardcopy")
        subprocess.run(["screen", "-S", self.session, "-X", "hardcopy", copy],
                       env=dict(self.server.environment, HOME=self.directory,
                                SCREENDIR=self.screens),
                       capture_output=True, check=False)
        # screen writes the low byte of each character: U+2591, the light
        # shade, as 91h.
        # screen creates the file before it writes it: it is read once it
        # holds something and has stopped growing.
        sizes = []

        def written():
            sizes.append(os.path.getsize(copy) if os.path.exists(copy) else 0)
            return len(sizes) > 1 and sizes[-1] > 0 and sizes[-1] == sizes[-2]

        wait_until("screen's hardcopy", written)
        lines = open(copy, "rb").read().decode("latin-1").split("\n")
        shade = "\x91"
        shown = "\n".join(lines)
        check(lines[0] == shade * 80, "the exit screen does not start the window:\n" + shown)
        check(any("DRAVEDIT" in line for line in lines[2:18]),
              "the sign-off message is missing:\n" + shown)
        for line in lines[:20]:
            check(len(line) == 80 and line.startswith(shade) and line.endswith(shade),
                  f"a row of the exit screen is broken: {line!r}\n" + shown)
        check(lines[20].startswith("-- the prompt --"),
              "the prompt is not right below the exit screen:\n" + shown)
        check(not any(word in shown for word in ("Quit editor", "Edit game", "Do you really")),
              "the editor's last frame shows through:\n" + shown)

    def close(self):
        """Ends the terminal and, should they outlive it, everything below
        it."""
        end_terminal(self.process)
        subprocess.run(["screen", "-S", self.session, "-X", "quit"], capture_output=True,
                       env=dict(os.environ, HOME=self.directory, SCREENDIR=self.screens),
                       check=False)
        shutil.rmtree(self.directory, ignore_errors=True)


def by_mouse(terminal):
    """The same by clicks alone, on the cells of the 80x25 screen. Each wait is
    for a text away from the last click, where the pointer stands."""
    terminal.wait_for_output("In the crystal caves")
    terminal.wait_for_mouse_reports()
    terminal.click(4, 14)   # line 2 of the games
    terminal.click(4, 62)   # "Edit game"
    terminal.wait_for_output("sulfur rock")
    terminal.click(7, 14)   # slot 5
    terminal.click(4, 62)   # "Edit item"
    terminal.wait_for_output("Animation")
    terminal.click(23, 18)  # "Food"
    terminal.wait_for_output("onion")
    terminal.click(9, 14)   # cheese, line 6
    terminal.click(4, 62)   # "Save changes"
    terminal.wait_for_output("Discard changes")
    terminal.click(9, 62)   # "Save changes"
    terminal.wait_for_output("In the crystal caves")
    terminal.click(9, 62)   # "Quit editor"
    terminal.wait_for_output("Do you really want to quit?")
    terminal.click(17, 37)  # "Yes"
    terminal.check_ended([("DRAV_002.SAV", 5, CHEESE)])


# By keys as in xterm: the terminal here answers to the same calls.
RUNS = {"by-keys": typical_run_by_keys, "by-mouse": by_mouse}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in TERMINALS or sys.argv[2] not in RUNS:
        sys.exit(__doc__)
    tools, packages = TERMINALS[sys.argv[1]]
    needed = dict(TOOLS, **packages)
    missing = sorted({package for tool, package in needed.items() if shutil.which(tool) is None})
    if missing:
        print(f"{'FAILED' if os.environ.get('CI') == 'true' else 'SKIPPED'}: not installed:"
              f" {' '.join(missing)}; install them to run the terminal tests under X")
        sys.exit(1 if os.environ.get("CI") == "true" else SKIPPED)
    run_under_x(lambda server: Terminal(server, sys.argv[1], os.path.abspath(sys.argv[3])),
                RUNS[sys.argv[2]])


if __name__ == "__main__":
    main()
