#!/usr/bin/env python3
"""Benchmarks of dravedit in a terminal, printed as one table.

    terminal_bench.py DRAVEDIT

- Idle: the program in tmux at 80x25 on each screen (chooser, editor, picker,
  quit question), all four at once, nothing happening for 10 seconds: the
  processor time that each takes and how often it wakes up.
- Output: the program on a pseudo-terminal of 80x25, worked with mouse reports;
  the bytes it writes for its first frame, a one-line selection change, a
  category switch in the picker and the pointer moving one cell, each beside
  the least any writer needs for the same cells: a cursor move for every run
  of changed cells, a colour change wherever the colours change, and the bytes
  of every glyph. The screen before and after is what a small emulator of the
  program's own output makes of it. Also for true colour and for a locale
  without UTF-8.
- Start: with 999 saved games in the directory, the time from the start to the
  first frame and to the complete chooser, beside the time that a shell loop
  of `head -c 80` takes to read the 999 descriptions, in the same run.
- Peak memory (maximum resident set) with 999 saved games.
"""

import fcntl
import os
import re
import select
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "terminal"))
from tmux_run import BUTTON_COLUMN, EDIT_GAME_ROW, LIST_COLUMN, LIST_ROW  # noqa: E402
from tmux_test import Pane  # noqa: E402

ROWS, COLUMNS = 25, 80
IDLE_SECONDS = 10
IDLE_TARGET = 0.5      # per cent of one core
OUTPUT_TARGET = 1.2    # times the least
START_TARGET = 2.0     # times the shell loop
MANY_GAMES = 999
FEW_GAMES = 5
STARTS = 10
LOOPS = 3
QUIET = 0.25           # seconds without output that end a burst of output
FURNITURE = 5          # a Misc item: the picker opens on the long Misc list
LAST_LABEL = b"Quit editor"
SHADE = "\u00b7"       # the program's background glyph in UTF-8
QUESTION = "Do you really want to quit?"


def write_saves(directory, count):
    for n in range(1, count + 1):
        data = bytearray(1200)
        data[:80] = f"Saved game {n} in the valley".encode().ljust(80, b"\0")
        data[617:657] = struct.pack("<20h", FURNITURE, *[-1] * 19)
        with open(os.path.join(directory, f"DRAV_{n:03d}.SAV"), "wb") as file:
            file.write(data)


def environment(colour_term=None, lang="C.UTF-8"):
    env = dict(os.environ, LANG=lang, TERM="xterm-256color")
    env.pop("COLORTERM", None)
    env.pop("LC_ALL", None)
    env.pop("LC_CTYPE", None)
    if colour_term:
        env["COLORTERM"] = colour_term
    return env


class Screen:
    """What a terminal shows after the program's output: the cells with their
    text and colours, the cursor and the colours set. It knows the sequences
    the program writes."""

    SEQUENCE = re.compile(rb"\x1b\[([0-9;?<=>]*)([ -/]*)([@-~])")

    def __init__(self):
        self.foreground, self.background = "39", "49"
        self.row = self.column = 0
        self.clear()
        self.pending = b""

    def clear(self):
        self.cells = [[(" ", self.foreground, self.background)] * COLUMNS for _ in range(ROWS)]

    def feed(self, data):
        data = self.pending + data
        self.pending = b""
        at = 0
        while at < len(data):
            byte = data[at]
            if byte == 0x1B:
                match = self.SEQUENCE.match(data, at)
                if match is None:
                    if len(data) - at < 32:
                        self.pending = data[at:]
                        return
                    at += 1
                    continue
                self.control(match.group(1).decode(), match.group(3).decode())
                at = match.end()
            elif byte == 0x0D:
                self.column = 0
                at += 1
            elif byte == 0x0A:
                self.row = min(self.row + 1, ROWS - 1)
                at += 1
            elif byte < 0x20:
                at += 1
            else:
                length = 1 if byte < 0x80 else 2 if byte < 0xE0 else 3 if byte < 0xF0 else 4
                if len(data) - at < length:
                    self.pending = data[at:]
                    return
                text = data[at:at + length].decode("utf-8", "replace")
                self.cells[self.row][self.column] = (text, self.foreground, self.background)
                self.column = min(self.column + 1, COLUMNS - 1)
                at += length

    def control(self, parameters, final):
        if parameters.startswith("?"):
            if final == "h" and "1049" in parameters.split(";")[0]:
                self.clear()
            return
        numbers = [int(p) if p else 0 for p in parameters.split(";")] if parameters else []
        first = numbers[0] if numbers else 0
        if final == "H":
            self.row = max(first, 1) - 1
            self.column = max(numbers[1] if len(numbers) > 1 else 1, 1) - 1
        elif final == "C":
            self.column = min(self.column + max(first, 1), COLUMNS - 1)
        elif final == "D":
            self.column = max(self.column - max(first, 1), 0)
        elif final == "J" and first == 2:
            self.clear()
        elif final == "m":
            self.colours(numbers or [0])

    def colours(self, numbers):
        at = 0
        while at < len(numbers):
            n = numbers[at]
            if n == 0:
                self.foreground, self.background = "39", "49"
            elif n in (38, 48) and at + 4 < len(numbers) and numbers[at + 1] == 2:
                code = ";".join(str(x) for x in numbers[at:at + 5])
                if n == 38:
                    self.foreground = code
                else:
                    self.background = code
                at += 4
            elif 30 <= n <= 37 or 90 <= n <= 97 or n == 39:
                self.foreground = str(n)
            elif 40 <= n <= 47 or 100 <= n <= 107 or n == 49:
                self.background = str(n)
            at += 1

    def snapshot(self):
        return ([list(row) for row in self.cells], (self.foreground, self.background))

    def text(self):
        return ["".join(cell[0] for cell in row) for row in self.cells]


def absolute_move(row, column):
    return 3 + (len(str(row + 1)) if (row, column) != (0, 0) else 0) + \
        (1 + len(str(column + 1)) if column else 0)


def relative_move(distance):
    return 3 + (len(str(distance)) if distance != 1 else 0)


def least_bytes(before, after):
    """The least output that turns one screen into the other: one cursor move
    for every run of changed cells (absolute, relative on the same row, or a
    carriage return), the colour changes, and the glyphs' bytes."""
    cells_before, (foreground, background) = before
    cells_after, _ = after
    total = changed = 0
    row_at = column_at = None
    for row in range(ROWS):
        for column in range(COLUMNS):
            cell = cells_after[row][column]
            if cell == cells_before[row][column]:
                continue
            changed += 1
            if (row, column) != (row_at, column_at):
                move = absolute_move(row, column)
                if row == row_at and column_at is not None:
                    move = min(move, relative_move(abs(column - column_at)))
                    if column == 0:
                        move = 1
                total += move
            text, fg, bg = cell
            codes = [code for code, now in ((fg, foreground), (bg, background)) if code != now]
            if codes:
                total += 3 + len(";".join(codes))
                foreground, background = fg, bg
            total += len(text.encode())
            row_at, column_at = row, column + 1 if column + 1 < COLUMNS else None
    return total, changed


class PtyProgram:
    """The program on a pseudo-terminal of its own, as the controlling terminal
    of a session of its own."""

    def __init__(self, program, directory, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.started = time.perf_counter()
        self.process = subprocess.Popen([program], cwd=directory, env=env, stdin=slave,
                                        stdout=slave, stderr=slave,
                                        preexec_fn=self.become_terminal_session)
        os.close(slave)

    @staticmethod
    def become_terminal_session():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def read_until(self, done, deadline=5.0):
        """Output until done(output) holds, then on until it is quiet."""
        output = b""
        end = time.perf_counter() + deadline
        finished = False
        while time.perf_counter() < end:
            ready, _, _ = select.select([self.master], [], [], QUIET)
            if ready:
                output += os.read(self.master, 65536)
                finished = finished or done(output)
            elif finished:
                break
        return output

    def send(self, data):
        os.write(self.master, data)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        # The end asks the terminal for its attributes; answer, as a terminal would.
        os.write(self.master, b"\x1b[?62;22c")
        try:
            while self.process.poll() is None:
                ready, _, _ = select.select([self.master], [], [], 0.1)
                if ready:
                    os.read(self.master, 65536)
        except OSError:
            pass
        self.process.wait()
        os.close(self.master)


def mouse(code, row, column, release=False):
    return f"\x1b[<{code};{column};{row}{'m' if release else 'M'}".encode()


def motion(row, column):
    return mouse(35, row, column)


def click(row, column):
    return mouse(0, row, column) + mouse(0, row, column, release=True)


def find_text(screen, text, first_row=1):
    for row, line in enumerate(screen.text()[first_row - 1:], start=first_row):
        if text in line:
            return row, line.index(text) + 1
    raise SystemExit(f"{text!r} is not on the screen:\n" + "\n".join(screen.text()))


def bench_output(program, colour_term=None, lang="C.UTF-8", whole=True):
    """Rows of (what, bytes written, least bytes, cells changed)."""
    directory = tempfile.mkdtemp(prefix="dravedit-bench-")
    write_saves(directory, FEW_GAMES)
    screen = Screen()
    run = PtyProgram(program, directory, environment(colour_term, lang))
    rows = []

    def measure(what, data, done):
        before = screen.snapshot()
        if data:
            run.send(data)
        output = run.read_until(lambda out: done(out))
        screen.feed(output)
        least, cells = least_bytes(before, screen.snapshot())
        rows.append((what, len(output), least, cells))

    def settle(data, done):
        run.send(data)
        screen.feed(run.read_until(done))

    try:
        measure("first frame", None, lambda out: LAST_LABEL in out)
        if whole:
            # The driver's reset put the pointer in the middle of the screen.
            measure("pointer moves one cell", motion(ROWS // 2 + 1, COLUMNS // 2 + 2),
                    lambda out: True)
            settle(motion(LIST_ROW + 1, LIST_COLUMN + 2), lambda out: True)
            measure("selection change, one line", click(LIST_ROW + 1, LIST_COLUMN + 2),
                    lambda out: True)
            settle(click(EDIT_GAME_ROW, BUTTON_COLUMN + 2), lambda out: b"Discard" in out)
            settle(click(EDIT_GAME_ROW, BUTTON_COLUMN + 2), lambda out: b"Animation" in out)
            row, column = find_text(screen, "Food", first_row=ROWS - 3)
            settle(motion(row, column + 1), lambda out: True)
            measure("category switch, Misc to Food", click(row, column + 1),
                    lambda out: b"onion" in out)
    finally:
        run.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return rows


def median_start(program, directory):
    firsts, completes, peaks = [], [], []
    for _ in range(STARTS):
        run = PtyProgram(program, directory, environment())
        first = complete = None
        output = b""
        deadline = run.started + 10
        while complete is None and time.perf_counter() < deadline:
            ready, _, _ = select.select([run.master], [], [], 0.5)
            if not ready:
                continue
            output += os.read(run.master, 65536)
            now = time.perf_counter()
            if first is None and SHADE.encode() in output:
                first = now - run.started
            if LAST_LABEL in output:
                complete = now - run.started
        with open(f"/proc/{run.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    peaks.append(int(line.split()[1]))
        run.stop()
        if first is None or complete is None:
            raise SystemExit("the chooser did not appear")
        firsts.append(first)
        completes.append(complete)
    return statistics.median(firsts), statistics.median(completes), max(peaks)


def median_shell_loop(directory):
    times = []
    for _ in range(LOOPS):
        started = time.perf_counter()
        subprocess.run(["bash", "-c", 'for f in DRAV_*.SAV; do head -c 80 "$f" > /dev/null; done'],
                       cwd=directory, check=True)
        times.append(time.perf_counter() - started)
    return statistics.median(times)


def bench_start(program):
    directory = tempfile.mkdtemp(prefix="dravedit-bench-999-")
    write_saves(directory, MANY_GAMES)
    try:
        loop_before = median_shell_loop(directory)
        first, complete, peak = median_start(program, directory)
        loop_after = median_shell_loop(directory)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    return first, complete, statistics.median([loop_before, loop_after]), peak


def on_cpu_and_wakeups(pid):
    with open(f"/proc/{pid}/schedstat") as schedstat:
        nanoseconds = int(schedstat.read().split()[0])
    switches = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return nanoseconds, switches


def program_pid(pane, program):
    shell = pane.show("#{pane_pid}")
    for child in open(f"/proc/{shell}/task/{shell}/children").read().split():
        if os.path.realpath(os.readlink(f"/proc/{child}/exe")) == os.path.realpath(program):
            return int(child)
    raise SystemExit("the program is not in its pane")


def reach(pane, screen):
    pane.wait_for_text("Quit editor")
    if screen == "question":
        pane.click_text("Quit editor", 2)
        pane.wait_for_text(QUESTION)
    if screen in ("editor", "picker"):
        pane.click(LIST_ROW, LIST_COLUMN)
        pane.click(EDIT_GAME_ROW, BUTTON_COLUMN + 2)
        pane.wait_for_text("Discard changes")
    if screen == "picker":
        pane.click_text("Edit item", 2)
        pane.wait_for_text("Animation")
    # The pointer rests off every widget.
    pane.tmux("send-keys", "-l", "\x1b[<35;1;25M")
    time.sleep(0.5)


def bench_idle(program):
    """Rows of (screen, per cent of one core, wake-ups) over the same 10 s."""
    if shutil.which("tmux") is None:
        return None
    directory = tempfile.mkdtemp(prefix="dravedit-idle-")
    write_saves(directory, FEW_GAMES)
    screens = ("chooser", "editor", "picker", "question")
    panes = {}
    try:
        for screen in screens:
            panes[screen] = Pane(f"bench-{screen}", directory,
                                 f"env LANG=C.UTF-8 {program}; exec sleep 600")
        for screen in screens:
            reach(panes[screen], screen)
        pids = {screen: program_pid(panes[screen], program) for screen in screens}
        before = {screen: on_cpu_and_wakeups(pid) for screen, pid in pids.items()}
        started = time.monotonic()
        time.sleep(IDLE_SECONDS)
        after = {screen: on_cpu_and_wakeups(pid) for screen, pid in pids.items()}
        elapsed = time.monotonic() - started
    finally:
        for pane in panes.values():
            pane.close()
        shutil.rmtree(directory, ignore_errors=True)
    return [(screen, (after[screen][0] - before[screen][0]) / 1e9 / elapsed * 100,
             after[screen][1] - before[screen][1]) for screen in screens], elapsed


def verdict(good):
    return "ok" if good else "MISSED"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    idle = bench_idle(program)
    output = bench_output(program)
    output += [(f"first frame, {name}", *row[1:])
               for name, settings in (("true colour", {"colour_term": "truecolor"}),
                                      ("no UTF-8", {"lang": "C"}))
               for row in bench_output(program, whole=False, **settings)]
    first, complete, loop, peak = bench_start(program)

    table = []
    if idle is None:
        table.append(("idle CPU", "skipped: tmux is not installed", "", ""))
    else:
        rows, elapsed = idle
        for screen, share, wakeups in rows:
            table.append((f"idle CPU, {screen}, {elapsed:.0f} s",
                          f"{share:.3f} % of a core, {wakeups} wake-ups",
                          f"< {IDLE_TARGET} %", verdict(share < IDLE_TARGET)))
    for what, written, least, cells in output:
        ratio = written / least if least else float("inf")
        table.append((f"output, {what}",
                      f"{written} bytes vs least {least} ({cells} cells): {ratio:.2f}x",
                      f"<= {OUTPUT_TARGET}x", verdict(ratio <= OUTPUT_TARGET)))
    table.append((f"start to first frame, {MANY_GAMES} games", f"{first * 1000:.1f} ms", "", ""))
    ratio = complete / loop
    table.append((f"start to complete chooser, {MANY_GAMES} games",
                  f"{complete * 1000:.1f} ms vs head -c 80 loop {loop * 1000:.1f} ms: "
                  f"{ratio:.3f}x", f"<= {START_TARGET}x", verdict(ratio <= START_TARGET)))
    table.append((f"peak memory, {MANY_GAMES} games", f"{peak} KiB max resident", "", ""))

    widths = [max(len(row[i]) for row in table + [("measure", "figure", "target", "")])
              for i in range(4)]
    for row in [("measure", "figure", "target", "")] + table:
        print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())


if __name__ == "__main__":
    main()
