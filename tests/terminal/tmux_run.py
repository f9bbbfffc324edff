# SPDX-License-Identifier: GPL-2.0-or-later
"""Shared by the tests that run dravedit in tmux: a run of the program in a
directory of saved games of its own, with what the tests check of it
afterwards, and the process that runs in a pane."""

import os
import re
import shlex
import shutil
import tempfile
import time

from tmux_test import TIMEOUT, POLL, Failure, Pane, check, check_terminal_given_back, run_command

BLOCK = range(617, 657)
LIST_ROW = 3
LIST_COLUMN = 12
BUTTON_COLUMN = 60
EDIT_GAME_ROW = 4
SHELL_FILES = {"before", "after", "status", "log"}


class Run:
    """One start of the program in a directory of its own."""

    def __init__(self, name, files):
        self.name = name
        self.directory = tempfile.mkdtemp(prefix=f"dravedit-{name}-")
        os.chmod(self.directory, 0o755)
        for file_name, data in files.items():
            with open(os.path.join(self.directory, file_name), "wb") as file:
                file.write(data)
        self.before = self.snapshot()
        self.pane = None

    def start(self, program, environment=None, job_control=False):
        """With job control the program runs as a job of its own in the
        foreground, as from an interactive shell, so that a stop stops it."""
        assignments = " ".join(f"{key}={value}" for key, value in (environment or {}).items())
        # The program's file is the last word of the command that is no option.
        self.program = [word for word in program.split() if not word.startswith("-")][-1]
        command = run_command(f"{assignments} {program}", self.directory)
        if job_control:
            command = "exec bash -c " + shlex.quote(f"set -m; ( {command} )")
        self.pane = Pane(self.name, self.directory, command)
        return self

    def pid(self):
        """The program's process: the one below the pane's shell that runs the
        program's file, never any other process of that name."""
        shell = self.pane.show("#{pane_pid}")
        program = os.path.realpath(self.program)
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            processes = [shell]
            while processes:
                process = processes.pop()
                try:
                    if os.path.realpath(os.readlink(f"/proc/{process}/exe")) == program:
                        return int(process)
                    processes += open(f"/proc/{process}/task/{process}/children").read().split()
                except OSError:
                    pass
            time.sleep(POLL)
        raise Failure("the program's process is not in the pane")

    def path(self, name):
        return os.path.join(self.directory, name)

    def snapshot(self):
        files = {}
        for name in os.listdir(self.directory):
            path = self.path(name)
            if name not in SHELL_FILES and os.path.isfile(path) and not os.path.islink(path):
                files[name] = open(path, "rb").read()
        return files

    def saves(self):
        """The snapshot without the backups that a first save makes."""
        return {name: data for name, data in self.snapshot().items()
                if not name.upper().endswith(".BAK")}

    def log(self):
        return open(self.path("log")).read() if os.path.exists(self.path("log")) else ""

    def close(self):
        if self.pane is not None:
            self.pane.close()
        shutil.rmtree(self.directory, ignore_errors=True)

    def check_files(self, allowed=None):
        """No file came or went, none changed length, none changed outside the
        inventory block, and within it each byte is the old one or, for the
        names in allowed, the one meant to be stored there."""
        after = self.snapshot()
        # A game's first save in a run leaves the game as it was in its backup.
        for name in [name for name in after if name.upper().endswith(".BAK")]:
            game = name[:-4] + ".SAV"
            check(after.pop(name) == self.before.get(game), f"{name} is not {game} as it was")
        check(set(after) == set(self.before), f"files came or went: {sorted(after)}")
        for name, old in self.before.items():
            new = after[name]
            check(len(new) == len(old), f"{name} changed length: {len(old)} to {len(new)}")
            meant = (allowed or {}).get(name, old)
            for index, (was, now) in enumerate(zip(old, new)):
                if was == now:
                    continue
                check(index in BLOCK, f"{name}: byte {index} changed")
                check(now == meant[index], f"{name}: byte {index} is neither old nor stored")

    def end_on_message(self, message):
        """The message on the cleared screen, then the end once a key is pressed."""
        row_column = self.pane.wait_for_text(message)
        self.pane.wait_for_text("Press a key...")
        check(row_column == (1, 1), f"{message!r} is not at the top left")
        check(not os.path.exists(self.path("status")), "ended before the key")
        self.pane.tmux("send-keys", "-l", "x")
        check_terminal_given_back(self.pane, self.directory, message)

    def quit_from_chooser(self):
        self.pane.click_text("Quit editor", 2)
        self.pane.click_text(re.compile(r"\bYes\b"), 1)
        check_terminal_given_back(self.pane, self.directory)

    def chooser_lines(self):
        """The lines of the chooser's list as far as its frame or the buttons,
        which stand from column 60 on."""
        self.pane.wait_for_text("Quit editor")
        lines = []
        for line in self.pane.lines()[LIST_ROW - 1:23]:
            if line[LIST_COLUMN - 3] != "\u2502":
                break
            text = line[LIST_COLUMN - 1:BUTTON_COLUMN - 1]
            end = text.find("\u2502")
            lines.append((text[:end] if end >= 0 else text).rstrip())
        # The window's rows below the last line are blank.
        while lines and not lines[-1]:
            lines.pop()
        return lines


def open_game(run, line):
    run.pane.wait_for_text("Quit editor")
    run.pane.click(LIST_ROW + line - 1, LIST_COLUMN)
    # Where "Edit game" stands: a list wide enough to reach the buttons covers
    # them once its selection changes.
    run.pane.click(EDIT_GAME_ROW, BUTTON_COLUMN + 2)
