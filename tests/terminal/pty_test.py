#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""dravedit on a raw pseudo-terminal of the test's own, for what tmux cannot
show: a terminal that stops reading, standard output that goes elsewhere, an
address space too small to run in, a key typed while a button is held, and a
terminal that answers late.

    pty_test.py stalled|standard-output|memory|held-button|late-answers DRAVEDIT
"""

import fcntl
import os
import resource
import select
import shutil
import signal
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from driver import Failure, check, run_named  # noqa: E402

TIMEOUT = 10.0
NO_SAVES = "No saved games present in current directory."
NO_MEMORY = "Insufficient memory to operate."
PROMPT = "Press a key..."
EXIT_SCREEN_SIGN = "DRAVEDIT"


def saved_game(description):
    data = bytearray((index * 37 + 11) % 256 for index in range(1200))
    data[:80] = description.encode().ljust(80, b"\0")
    return bytes(data)


class PtyRun:
    """The program in a directory of its own, its controlling terminal a
    pseudo-terminal of 80x25 whose master side the test reads and writes."""

    def __init__(self, program, files=None, stdout=None, limits=None):
        self.directory = tempfile.mkdtemp(prefix="dravedit-pty-")
        for name, data in (files or {}).items():
            with open(os.path.join(self.directory, name), "wb") as file:
                file.write(data)
        self.output = b""
        self.answered = 0
        pid, master = os.forkpty()
        if pid == 0:
            try:
                os.chdir(self.directory)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                if stdout is not None:
                    os.dup2(stdout, 1)
                for limit, value in (limits or {}).items():
                    resource.setrlimit(limit, (value, value))
                env = dict(os.environ, TERM="xterm", LANG="C.UTF-8")
                os.execve(program, [program], env)
            finally:
                os._exit(127)
        self.pid = pid
        self.master = master
        self.status = None

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.02)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    return
                if not data:
                    return
                self.output += data
                self.answer_requests()

    def answer_requests(self):
        """Answers each request for the terminal's attributes, as a terminal does."""
        while True:
            at = self.output.find(b"\x1b[c", self.answered)
            if at < 0:
                return
            self.answered = at + 3
            try:
                os.write(self.master, b"\x1b[?62;22c")
            except OSError:
                return

    def read_some(self, seconds):
        """What the program writes next, waiting at most so long for it."""
        ready, _, _ = select.select([self.master], [], [], seconds)
        if ready:
            try:
                self.output += os.read(self.master, 65536)
            except OSError:
                return
            self.answer_requests()

    def waits_for_input(self):
        """Whether the program sleeps in poll, as it does waiting for a key:
        one typed while it still shows the message would be dropped as typed
        before it."""
        try:
            with open(f"/proc/{self.pid}/stat") as stat:
                state = stat.read().rsplit(")", 1)[1].split()[0]
            with open(f"/proc/{self.pid}/wchan") as wchan:
                return state == "S" and "poll" in wchan.read()
        except OSError:
            return False

    def wait_for(self, text):
        end = time.monotonic() + TIMEOUT
        while time.monotonic() < end:
            if text.encode() in self.output:
                return
            if self.ended(0):
                self.read_for(0.1)
                check(text.encode() in self.output,
                      f"ended without showing {text!r}: {self.output[-400:]!r}")
                return
            self.read_for(0.05)
        raise Failure(f"timed out waiting for {text!r}; last output {self.output[-400:]!r}")

    def ended(self, timeout):
        end = time.monotonic() + timeout
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                break
            if time.monotonic() >= end:
                return False
            self.read_for(0.02)  # the end waits for the answer to its request
        return True

    def exit_status(self):
        check(os.WIFEXITED(self.status), f"ended by signal {os.WTERMSIG(self.status)}"
              if os.WIFSIGNALED(self.status) else "did not exit")
        return os.WEXITSTATUS(self.status)

    def type(self, data):
        os.write(self.master, data)

    def close(self):
        if self.status is None:
            os.kill(self.pid, signal.SIGKILL)
            os.waitpid(self.pid, 0)
        os.close(self.master)
        shutil.rmtree(self.directory, ignore_errors=True)


class LateTerminal(PtyRun):
    """A terminal that answers the requests for its attributes one at a time,
    each `delay` seconds after it came or after the answer before it went,
    as a slow terminal or a slow link does."""

    def __init__(self, program, delay, files):
        self.delay = delay
        self.due = []
        self.free_at = 0.0
        super().__init__(program, files)

    def answer_requests(self):
        while True:
            at = self.output.find(b"\x1b[c", self.answered)
            if at < 0:
                break
            self.answered = at + 3
            self.free_at = max(time.monotonic(), self.free_at) + self.delay
            self.due.append(self.free_at)
        while self.due and self.due[0] <= time.monotonic():
            self.due.pop(0)
            try:
                os.write(self.master, b"\x1b[?62;22c")
            except OSError:
                return

    def read_for(self, seconds):
        end = time.monotonic() + seconds
        while True:
            self.answer_requests()
            if time.monotonic() >= end:
                return
            ready, _, _ = select.select([self.master], [], [], 0.005)
            if ready:
                try:
                    data = os.read(self.master, 65536)
                except OSError:
                    data = b""
                self.output += data


def test_late_answers(program):
    """Answers that come late, after the user quit: the end waits for each of
    them, and none reaches the shell, which reads only what is typed there."""
    for delay, quit_at in ((0.5, 0.3), (1.5, 0.3), (1.9, 1.0), (2.5, 0.3)):
        started = time.monotonic()
        run = LateTerminal(program, delay, {"DRAV_001.SAV": saved_game("At the old mill")})
        slave = None
        try:
            run.wait_for("Quit editor")
            slave = os.open(os.readlink(f"/proc/{run.pid}/fd/0"), os.O_RDWR | os.O_NOCTTY)
            run.read_for(quit_at - (time.monotonic() - started))
            run.type(b"q")
            run.wait_for("really want to quit")
            run.type(b"y")
            check(run.ended(2 * delay + TIMEOUT), "did not end")
            check(run.exit_status() == 1, f"exit status {run.exit_status()}, not 1")
            run.read_for(run.free_at - time.monotonic() + 0.3)
            check(not run.due, "answers still to come")
            os.write(run.master, b"\n")
            ready, _, _ = select.select([slave], [], [], TIMEOUT)
            check(ready, "the shell's line never came")
            line = os.read(slave, 4096)
            check(line == b"\n", f"the shell reads {line!r}")
        except Failure as failure:
            raise Failure(f"answers {delay} s late, quit at {quit_at} s: {failure}")
        finally:
            if slave is not None:
                os.close(slave)
            run.close()


def test_stalled(program):
    """A terminal that stops reading while the program writes: SIGTERM ends
    the program at once with status 1 and the terminal's settings back."""
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        run = PtyRun(program, {"DRAV_001.SAV": saved_game("At the old mill")})
        try:
            run.wait_for("Quit editor")
            run.read_for(0.3)
            slave = os.open(os.readlink(f"/proc/{run.pid}/fd/0"), os.O_RDWR | os.O_NOCTTY)
            termios.tcflow(slave, termios.TCOOFF)
            # Pointer moves, each a frame that the terminal does not take.
            for column in range(1, 80):
                run.type(f"\x1b[<35;{column};{column % 25 + 1}M".encode())
                time.sleep(0.002)
            time.sleep(0.3)
            check(not run.ended(0), "ended before the signal")
            os.kill(run.pid, number)
            check(run.ended(3), f"{signal.Signals(number).name} did not end a program whose "
                  "terminal does not read")
            check(run.exit_status() == 1, f"exit status {run.exit_status()}, not 1")
            after = termios.tcgetattr(slave)
            check(after[3] & termios.ICANON and after[3] & termios.ECHO,
                  "the terminal's settings were not given back")
            termios.tcflow(slave, termios.TCOON)
            os.close(slave)
        except Failure as failure:
            raise Failure(f"{signal.Signals(number).name}: {failure}")
        finally:
            run.close()


def cpu_seconds(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def test_held_button(program):
    """A key typed while a list keeps control under a held button: the release
    is still read, the program sleeps again rather than spin, and the key is
    not lost (q then asks the quit question)."""
    run = PtyRun(program, {"DRAV_001.SAV": saved_game("At the old mill"),
                           "DRAV_002.SAV": saved_game("By the river")})
    try:
        run.wait_for("Quit editor")
        run.read_for(0.3)
        for typed in (b"\x1b[<0;15;4M", b"x", b"\x1b[<0;15;4m"):
            run.type(typed)
            run.read_for(0.2)
        run.read_for(0.5)
        before = cpu_seconds(run.pid)
        run.read_for(1.0)
        check(cpu_seconds(run.pid) - before < 0.3, "the program spins after the release")
        run.type(b"q")
        run.wait_for("really want to quit")
        run.type(b"y")
        check(run.ended(TIMEOUT), "the quit question's y did not end it")
        check(run.exit_status() == 1, f"exit status {run.exit_status()}, not 1")
    finally:
        run.close()


def test_standard_output(program):
    """Standard output to a file, to /dev/full and to a pipe whose reader has
    gone: the fatal message stands on the terminal while it waits for its key,
    stays below the exit screen after it, and the end is the ordinary one."""
    directory = tempfile.mkdtemp(prefix="dravedit-out-")
    try:
        file_path = os.path.join(directory, "out")
        targets = {
            "a file": lambda: os.open(file_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC),
            "/dev/full": lambda: os.open("/dev/full", os.O_WRONLY),
            "a pipe without reader": closed_pipe,
        }
        for name, opener in targets.items():
            fd = opener()
            run = PtyRun(program, stdout=fd)
            os.close(fd)
            try:
                run.wait_for(PROMPT)
                check(NO_SAVES.encode() in run.output, "the message is not on the terminal")
                check(not run.ended(0.2), "ended before the key")
                run.type(b"x")
                check(run.ended(TIMEOUT), "did not end after the key")
                run.read_for(0.2)
                check(run.exit_status() == 1, f"exit status {run.exit_status()}, not 1")
                end = run.output.rfind(EXIT_SCREEN_SIGN.encode())
                check(end >= 0, "no exit screen")
                check(NO_SAVES.encode() in run.output[end:], "the message is not below the exit screen")
                if name == "a file":
                    with open(file_path, "rb") as written:
                        check(written.read() == (NO_SAVES + "\n\n" + PROMPT + "\n").encode(),
                              "standard output did not receive the message")
            except Failure as failure:
                raise Failure(f"standard output to {name}: {failure}")
            finally:
                run.close()
    finally:
        shutil.rmtree(directory, ignore_errors=True)


def closed_pipe():
    read_end, write_end = os.pipe()
    os.close(read_end)
    return write_end


def answer(run, limit):
    """Waits until the program has ended or asks for a key, as it does at each
    of its messages in a directory without saves."""
    end = time.monotonic() + TIMEOUT
    while PROMPT.encode() not in run.output:
        if run.ended(0):
            run.read_for(0.1)
            return
        check(time.monotonic() < end, f"neither ended nor asked for a key at {limit}")
        run.read_some(0.05)


def loads(program, limit):
    """Whether the program gets past the dynamic loader in so much address space."""
    run = PtyRun(program, limits={resource.RLIMIT_AS: limit})
    try:
        answer(run, limit)
        return b"error while loading shared libraries" not in run.output
    finally:
        run.close()


def test_memory(program):
    """From the least address space in which the program loads at all, up in
    steps: every run that the loader starts ends with status 1, either on its
    message for lack of memory or as it would with memory to spare; never on
    an exception. Near the least, where memory runs out before the terminal is
    taken, also with standard output to /dev/full: the message still stands on
    the terminal."""
    low, high = 1 << 20, 64 << 20
    check(loads(program, high), "the program does not load in 64 MiB")
    while high - low > 16 << 10:
        middle = (low + high) // 2
        if loads(program, middle):
            high = middle
        else:
            low = middle
    seen_message = False
    full = os.open("/dev/full", os.O_WRONLY)
    runs = [(limit, None) for limit in range(high, high + (1 << 20), 32 << 10)]
    runs += [(limit, full) for limit in range(high, high + (512 << 10), 16 << 10)]
    for limit, stdout in runs:
        run = PtyRun(program, stdout=stdout, limits={resource.RLIMIT_AS: limit})
        try:
            answer(run, limit)
            end = time.monotonic() + TIMEOUT
            while not run.ended(0) and not run.waits_for_input():
                check(time.monotonic() < end, f"never waited for a key at {limit}")
                run.read_some(0.01)
            if not run.ended(0):
                run.type(b"x")
            check(run.ended(TIMEOUT), f"did not end at {limit}")
            run.read_for(0.1)
            text = run.output.decode(errors="replace")
            if "error while loading shared libraries" in text or (
                    os.WIFEXITED(run.status) and os.WEXITSTATUS(run.status) == 127):
                continue  # the loader's own margin varies from run to run
            check("terminate called" not in text, f"an exception ended it at {limit}")
            check(run.exit_status() == 1, f"exit status {run.exit_status()} at {limit}")
            check(NO_MEMORY in text or NO_SAVES in text,
                  f"neither message at {limit}: {text[-300:]!r}")
            seen_message = seen_message or NO_MEMORY in text
        finally:
            run.close()
    os.close(full)
    check(seen_message, "no limit ran out of memory")


TESTS = {"stalled": test_stalled, "standard-output": test_standard_output, "memory": test_memory,
         "held-button": test_held_button, "late-answers": test_late_answers}


def main():
    run_named(TESTS, __doc__, 1)


if __name__ == "__main__":
    main()
