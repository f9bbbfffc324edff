#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Benchmarks of dravedit, printed as one table: each figure beside its floor,
measured in the same run, the ratio and the target.

    terminal_bench.py DRAVEDIT --echo-floor PROGRAM --start-floor PROGRAM
                      [--dos-build DIR] [--markdown] [--show-output]

- Output: the program on a pseudo-terminal of 80x25, worked with mouse reports;
  the bytes it writes for its first frame, the pointer moving one cell each
  way, a line selection and each screen switch, beside the least output found
  for the same change of what the terminal shows (least_output.py), which the
  bench plays back to its model of the terminal to see that it does the job.
  A click counts with the frame of its press and the frame of its release.
  In 256 colours and in 16 (TERM=xterm-16color); the first frame also in true
  colour, without UTF-8, in 8 colours (TERM=linux) and without back colour
  erase (TERM=tmux-256color, whose terminfo entry has no bce).
- Click: the time from the press of a click on a line of the chooser to the
  last byte of its frame, beside a program that echoes a byte on the same kind
  of terminal, in pairs, each after the same pause.
- System calls per click (its press, then its release 10 ms after the press's
  frame) and per pointer move, counted by strace over bursts of them, less the
  same run without them.
- Start: with 999 saved games, the time from the start to the first complete
  frame, beside a program that opens and reads the description of each and
  writes a frame; the same with the names in lower case among 5,000 other
  files, beside the names as the program writes them. Peak memory.
- Commands: `list --json` over 999 saved games and `show`, from the start to
  the exit, beside programs that read as much and print a line each
  (bench/command_bench.py).
- DOS: DRAVEDIT.EXE in DOSBox from the start to the end and idle
  (bench/dos_bench.py).
- Idle: the program in tmux on each screen, nothing happening for 10 seconds:
  the processor time that each takes and how often it wakes up.
"""

import argparse
import copy
import fcntl
import os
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

# A run of the bench leaves nothing behind in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "terminal"))
from tmux_run import BUTTON_COLUMN, EDIT_GAME_ROW, LIST_COLUMN, LIST_ROW  # noqa: E402
from tmux_test import Pane  # noqa: E402

import command_bench  # noqa: E402
import dos_bench  # noqa: E402
import event_bench  # noqa: E402
from least_output import least_output, shown  # noqa: E402
from terminal_screen import COLUMNS, ROWS, Screen  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
OUTPUT_TARGET = 1.05         # times the least
CLICK_TARGET = 1.5           # times the echo
CLICK_CALLS_TARGET = 8
MOVE_CALLS_TARGET = 4
START_TARGET = 1.25          # times the open-and-read program
CASE_BLIND_TARGET = 1.5      # times the exact names
IDLE_SECONDS = 10
MANY_GAMES = 999
OTHER_FILES = 5000
FEW_GAMES = 5
STARTS = 9
CLICKS = 100
PAUSE = 0.05                 # seconds without output before a timed event
BURST = 40
QUIET = 0.15                 # seconds without output that end its burst
QUICK_CLICK = 0.01           # seconds from a press's frame to the release
FURNITURE = 5                # a Misc item: the picker opens on the long Misc list
QUESTION = "Do you really want to quit?"
GAME_ONE = "Saved game 1 in the valley"
DEVICE_ATTRIBUTES = b"\x1b[?62;22c"


def write_saves(directory, count, name="DRAV_{:03d}.SAV"):
    for n in range(1, count + 1):
        data = bytearray(1200)
        data[:80] = f"Saved game {n} in the valley".encode().ljust(80, b"\0")
        data[617:657] = struct.pack("<20h", FURNITURE, *[-1] * 19)
        with open(os.path.join(directory, name.format(n)), "wb") as file:
            file.write(data)


def environment(colour_term=None, lang="C.UTF-8", term="xterm-256color"):
    env = dict(os.environ, LANG=lang, TERM=term)
    for name in ("COLORTERM", "LC_ALL", "LC_CTYPE"):
        env.pop(name, None)
    if colour_term:
        env["COLORTERM"] = colour_term
    return env


class PtyProgram:
    """A program on a pseudo-terminal of its own, as the controlling terminal
    of a session of its own."""

    def __init__(self, command, directory, env=None):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.started = time.perf_counter()
        self.process = subprocess.Popen(command, cwd=directory, env=env or environment(),
                                        stdin=slave, stdout=slave, stderr=slave,
                                        preexec_fn=self.become_terminal_session)
        os.close(slave)

    @staticmethod
    def become_terminal_session():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def chunks(self, quiet=QUIET, first_wait=5.0):
        """(time, bytes) of the output until it has been quiet for a while
        after its first byte (or after first_wait without any)."""
        found = []
        end = time.perf_counter() + first_wait
        while True:
            wait = quiet if found else max(end - time.perf_counter(), 0)
            ready, _, _ = select.select([self.master], [], [], wait)
            if not ready:
                return found
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return found
            if not data:
                return found
            found.append((time.perf_counter(), data))

    def output(self, quiet=QUIET, first_wait=5.0):
        return b"".join(data for _, data in self.chunks(quiet, first_wait))

    def send(self, data):
        os.write(self.master, data)

    def stop(self, pid=None):
        """Ends the program as a terminal's hang-up would, answering the
        question its end asks the terminal."""
        try:
            os.kill(pid or self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        deadline = time.monotonic() + 10
        try:
            while self.process.poll() is None and time.monotonic() < deadline:
                ready, _, _ = select.select([self.master], [], [], 0.05)
                if ready and b"\x1b[c" in os.read(self.master, 65536):
                    os.write(self.master, DEVICE_ATTRIBUTES)
        except OSError:
            pass
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        os.close(self.master)


def mouse(code, row, column, release=False):
    return f"\x1b[<{code};{column};{row}{'m' if release else 'M'}".encode()


def motion(row, column):
    return mouse(35, row, column)


def press(row, column):
    return mouse(0, row, column)


def release(row, column):
    return mouse(0, row, column, release=True)


def find_text(screen, text, first_row=1):
    for row, line in enumerate(screen.text()[first_row - 1:], start=first_row):
        if text in line:
            return row, line.index(text) + 1
    raise SystemExit(f"{text!r} is not on the screen:\n" + "\n".join(screen.text()))


def unknown_screen(back_colour_erase=True):
    """A terminal in a state that a writer from an unknown one must not rely
    on: the screen full of another glyph, the cursor and colours elsewhere."""
    screen = Screen(back_colour_erase)
    screen.feed(b"\x1b[1;33;45m" + b"".join(b"\x1b[%dH" % (row + 1) + b"X" * COLUMNS
                                              for row in range(ROWS)) + b"\x1b[8;8H")
    return screen


def check_least(replay, least, after):
    """The least output, played to the terminal as it was, must make what the
    terminal shows after: else the least is not a way to get there."""
    replay.feed(least)
    for row in range(ROWS):
        for column in range(COLUMNS):
            if shown(replay.cells[row][column]) != shown(after["cells"][row][column]):
                raise SystemExit(f"the least output {least!r} leaves row {row + 1}, column "
                                 f"{column + 1} showing {replay.cells[row][column]} instead of "
                                 f"{after['cells'][row][column]}")


def bench_output(program, whole=True, **settings):
    """Rows of (what, bytes written, least bytes, cells changed, [(output,
    least output)] of each step)."""
    back_colour_erase = settings.pop("back_colour_erase", True)
    directory = tempfile.mkdtemp(prefix="dravedit-bench-")
    write_saves(directory, FEW_GAMES)
    utf8 = "UTF-8" in settings.get("lang", "C.UTF-8")
    screen = Screen(back_colour_erase)
    shown_steps = []
    run = PtyProgram([program], directory, environment(**settings))
    rows = []

    def step(data, unknown_before=False, first_wait=5.0):
        before = None if unknown_before else screen.snapshot()
        replay = unknown_screen(back_colour_erase) if unknown_before else copy.deepcopy(screen)
        if data:
            run.send(data)
        output = run.output(first_wait=first_wait)
        modes = screen.feed(output)
        after = screen.snapshot()
        least, cells = least_output(before, after, utf8, back_colour_erase)
        check_least(replay, least, after)
        shown_steps.append((output, least))
        return len(output), len(least) + modes, cells

    def measure(what, *events, unknown_before=False):
        total = [0, 0, 0]
        shown_steps.clear()
        for data in events or (None,):
            for i, figure in enumerate(step(data, unknown_before)):
                total[i] += figure
        rows.append((what, *total, list(shown_steps)))

    def click_at(text, first_row=1, offset=1):
        row, column = find_text(screen, text, first_row)
        step(motion(row, column + offset))
        return press(row, column + offset), release(row, column + offset)

    try:
        measure("first frame", unknown_before=True)
        if whole:
            # The pointer first to a known cell in the middle of the screen.
            row, column = ROWS // 2 + 1, COLUMNS // 2 + 1
            step(motion(row, column - 2), first_wait=0.5)
            step(motion(row, column), first_wait=0.5)
            for what, place in (("right", (row, column + 1)), ("down", (row + 1, column + 1)),
                                ("left", (row + 1, column)), ("up", (row, column))):
                measure(f"pointer moves one cell {what}", motion(*place))
            step(motion(LIST_ROW + 1, LIST_COLUMN + 2))
            measure("line selection", press(LIST_ROW + 1, LIST_COLUMN + 2),
                    release(LIST_ROW + 1, LIST_COLUMN + 2))
            step(motion(EDIT_GAME_ROW, BUTTON_COLUMN + 2))
            measure("chooser to editor", press(EDIT_GAME_ROW, BUTTON_COLUMN + 2),
                    release(EDIT_GAME_ROW, BUTTON_COLUMN + 2))
            measure("editor to picker", *click_at("Edit item"))
            measure("picker category, Misc to Food", *click_at("Food", first_row=ROWS - 3))
            measure("picker back to editor", *click_at("Discard changes"))
            measure("editor back to chooser", *click_at("Discard changes"))
            measure("chooser to quit question", *click_at("Quit editor"))
    finally:
        run.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return rows


def last_byte_after(run, data, quiet=0.05):
    sent = time.perf_counter()
    run.send(data)
    chunks = run.chunks(quiet=quiet, first_wait=2.0)
    if not chunks:
        raise SystemExit("no output after an event")
    return chunks[-1][0] - sent


def bench_click(program, echo_floor):
    """Medians of the time from the press of a click on a line of the chooser
    to the last byte of its frame, and of a byte's echo: in pairs, each after
    the same pause, so that both find the machine alike."""
    directory = tempfile.mkdtemp(prefix="dravedit-click-")
    write_saves(directory, FEW_GAMES)
    echo = run = None
    try:
        echo = PtyProgram([echo_floor], directory)
        run = PtyProgram([program], directory)
        run.output()
        clicks, echoes = [], []
        for n in range(CLICKS):
            row = LIST_ROW + (n + 1) % 2
            run.send(motion(row, LIST_COLUMN))
            run.output(quiet=0.1, first_wait=2.0)
            time.sleep(PAUSE)
            echoes.append(last_byte_after(echo, b"x", quiet=PAUSE))
            clicks.append(last_byte_after(run, press(row, LIST_COLUMN), quiet=PAUSE))
            run.send(release(row, LIST_COLUMN))
            run.output(quiet=0.1, first_wait=0.1)
    finally:
        for program_run in (echo, run):
            if program_run is not None:
                program_run.stop()
        shutil.rmtree(directory, ignore_errors=True)
    return statistics.median(clicks), statistics.median(echoes)


def traced_calls(program, directory, events):
    """The system calls of a run of the program on the chooser under strace,
    with the events (bytes, seconds of quiet that end its output, seconds
    that its output may take to begin) sent one after another, each once the
    output of the one before it is out."""
    counts = os.path.join(directory, "..", f"calls-{os.getpid()}-{len(events)}")
    run = PtyProgram(["strace", "-f", "-c", "-o", counts, program], directory)
    try:
        run.output(first_wait=10.0)
        for data, quiet, first_wait in events:
            run.send(data)
            run.output(quiet=quiet, first_wait=first_wait)
        traced = program_below(run.process.pid, program)
    finally:
        run.stop(traced)
    with open(counts) as table:
        total = [line.split() for line in table if line.rstrip().endswith(" total")]
    os.unlink(counts)
    return int(total[-1][3])


def program_below(pid, program):
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        for child in open(f"/proc/{pid}/task/{pid}/children").read().split():
            if os.path.realpath(os.readlink(f"/proc/{child}/exe")) == os.path.realpath(program):
                return int(child)
        time.sleep(0.05)
    raise SystemExit("the traced program did not start")


def bench_calls(program):
    """System calls per click and per pointer move."""
    if shutil.which("strace") is None:
        return None
    top = tempfile.mkdtemp(prefix="dravedit-calls-")
    directory = os.path.join(top, "games")
    os.mkdir(directory)
    write_saves(directory, FEW_GAMES)
    lines = [(LIST_ROW + (n + 1) % 2, LIST_COLUMN) for n in range(BURST)]
    moves = [(motion(*line), 0.1, 2.0) for line in lines]
    # A quick click: the release, which draws nothing, follows the press's frame.
    clicks = [event for line in lines for event in
              ((motion(*line), 0.1, 2.0), (press(*line), QUICK_CLICK, 2.0),
               (release(*line), 0.1, 0.1))]
    try:
        quiet = traced_calls(program, directory, [])
        moving = traced_calls(program, directory, moves)
        clicking = traced_calls(program, directory, clicks)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return (clicking - moving) / BURST, (moving - quiet) / BURST


def first_complete_frame(command, directory, shows):
    """Seconds from the start to the output after which the screen shows
    what it shows once it shows the text and the output has settled."""
    run = PtyProgram(command, directory)
    screen = Screen()
    shown = []
    try:
        deadline = time.perf_counter() + 60
        while time.perf_counter() < deadline:
            chunks = run.chunks(quiet=0.3, first_wait=deadline - time.perf_counter())
            for moment, data in chunks:
                screen.feed(data)
                shown.append((moment, [row[:] for row in screen.cells]))
            if any(shows in line for line in screen.text()):
                break
        else:
            raise SystemExit(f"{command[0]} never showed {shows!r}")
    finally:
        run.stop()
    final = shown[-1][1]
    return next(moment for moment, cells in shown if cells == final) - run.started


def median_start(command, directory, shows, runs=STARTS):
    times = [first_complete_frame(command, directory, shows)]
    # A slow start needs fewer runs for a steady median.
    runs = runs if times[0] < 1 else 3
    times += [first_complete_frame(command, directory, shows) for _ in range(runs - 1)]
    return statistics.median(times)


def peak_memory(program, directory):
    run = PtyProgram([program], directory)
    run.output(quiet=0.3, first_wait=30.0)
    with open(f"/proc/{run.process.pid}/status") as status:
        peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    run.stop()
    return peak


def bench_start(program, start_floor):
    top = tempfile.mkdtemp(prefix="dravedit-start-")
    exact = os.path.join(top, "exact")
    blind = os.path.join(top, "blind")
    os.mkdir(exact)
    os.mkdir(blind)
    write_saves(exact, MANY_GAMES)
    write_saves(blind, MANY_GAMES, name="drav_{:03d}.sav")
    for n in range(OTHER_FILES):
        open(os.path.join(blind, f"note_{n:04d}.txt"), "wb").close()
    try:
        floors = [first_complete_frame([start_floor], exact, GAME_ONE) for _ in range(STARTS)]
        start = median_start([program], exact, GAME_ONE)
        floors += [first_complete_frame([start_floor], exact, GAME_ONE) for _ in range(STARTS)]
        case_blind = median_start([program], blind, GAME_ONE)
        peak = peak_memory(program, exact)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return start, statistics.median(floors), case_blind, peak


def on_cpu_and_wakeups(pid):
    with open(f"/proc/{pid}/schedstat") as schedstat:
        nanoseconds = int(schedstat.read().split()[0])
    switches = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return nanoseconds, switches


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
    sockets = []
    try:
        for screen in screens:
            panes[screen] = Pane(f"bench-{screen}", directory,
                                 f"env LANG=C.UTF-8 {program}; exec sleep 600")
            sockets.append(panes[screen].show("#{socket_path}"))
        for screen in screens:
            reach(panes[screen], screen)
        pids = {screen: program_below(int(panes[screen].show("#{pane_pid}")), program)
                for screen in screens}
        before = {screen: on_cpu_and_wakeups(pid) for screen, pid in pids.items()}
        started = time.monotonic()
        time.sleep(IDLE_SECONDS)
        after = {screen: on_cpu_and_wakeups(pid) for screen, pid in pids.items()}
        elapsed = time.monotonic() - started
    finally:
        for pane in panes.values():
            pane.close()
        # The server leaves its socket behind.
        for socket in sockets:
            if os.path.exists(socket):
                os.unlink(socket)
        shutil.rmtree(directory, ignore_errors=True)
    return [(screen, (after[screen][0] - before[screen][0]) / 1e9 / elapsed * 100,
             after[screen][1] - before[screen][1]) for screen in screens], elapsed


def bench_anchored(program, launcher, start_floor, checked_floor, echo_floor, build,
                   command_programs):
    """Rows of the costs per event, the start and memory, each beside
    termbox2's anchor app or the floor, measured in the same run; command_programs
    are the timer and the floors of the commands' rows."""
    anchors, missing = event_bench.build_anchors(ROOT, os.path.join(build, "bench-anchors"))
    top = tempfile.mkdtemp(prefix="dravedit-anchored-")
    many, one = os.path.join(top, "many"), os.path.join(top, "one")
    os.mkdir(many)
    os.mkdir(one)
    write_saves(many, MANY_GAMES)
    write_saves(one, 1)
    rows = []

    def row(what, figure, anchor, unit, target, anchor_name):
        if anchor is None:
            rows.append((what, f"{figure:{unit}}", f"skipped: {missing}", "", "", ""))
        elif target is None:
            rows.append((f"{what} (beside: {anchor_name})", f"{figure:{unit}}", f"{anchor:{unit}}",
                         f"{figure / anchor:.2f}x", "", ""))
        else:
            rows.append(ratio_row(f"{what} (beside: {anchor_name})", figure, anchor, unit,
                                  target))

    # Over the background, clear of every widget.
    moves = [motion(ROWS - 5, COLUMNS - 20 + n % 2) for n in range(event_bench.BURST)]
    downs = [event_bench.DOWN] * event_bench.BURST
    warm_up = [event_bench.DOWN] * event_bench.WARM_UP
    try:
        progress("processor time per event, beside termbox2")
        for what, games, anchor, events, pace, warm in (
                ("pointer move", many, "tb_list", moves, event_bench.MOVE_PACE, moves[:4]),
                (f"Down key at 30/s, {MANY_GAMES} games", many, "tb_keys", downs,
                 event_bench.KEY_PACE, warm_up)):
            commands = {"dravedit": [program]}
            if anchors:
                commands[anchor] = [anchors[anchor]]
            if anchor == "tb_list":
                commands["echo"] = [echo_floor]
                if anchors:
                    commands[event_bench.POINTER_APP] = [anchors[event_bench.POINTER_APP]]
            medians = event_bench.interleaved(
                lambda command: event_bench.cpu_per_event(PtyProgram, command, games, events,
                                                          pace, warm), commands)
            row(f"CPU per {what}, us", medians["dravedit"], medians.get(anchor), ".1f", 1.0,
                f"termbox2 {anchor}")
            if event_bench.POINTER_APP in medians:
                rows.append(ratio_row(f"CPU per {what}, us (beside: termbox2 drawing the pointer, "
                                      f"bench/{event_bench.POINTER_APP}.c)", medians["dravedit"],
                                      medians[event_bench.POINTER_APP], ".1f", 1.0))
            if "echo" in medians:
                rows.append(ratio_row(f"CPU per {what}, us (floor: echo, a read and a write)",
                                      medians["dravedit"], medians["echo"], ".1f", 1.0))
        progress("instructions per event, beside termbox2")
        for what, beside, events, warm in (
                ("pointer move", ("tb_list", event_bench.POINTER_APP),
                 moves[:event_bench.CALLGRIND_BURST], moves[:4]),
                ("Down key", ("tb_keys",), downs[:event_bench.CALLGRIND_BURST], warm_up)):
            mine = event_bench.instructions(PtyProgram, [program], many, events, warm)
            if mine is None:
                rows.append((f"instructions per {what}", "skipped: valgrind is not installed",
                             "", "", "", ""))
                continue
            for anchor in beside:
                theirs = (event_bench.instructions(PtyProgram, [anchors[anchor]], many, events,
                                                   warm) if anchors else None)
                row(f"instructions per {what}, k", mine / 1000,
                    None if theirs is None else theirs / 1000, ".1f", None, f"termbox2 {anchor}")
        progress("start-up, beside the floor and termbox2")
        programs = [start_floor, checked_floor, program]
        programs += [anchors["tb_list"]] if anchors else []
        starts = event_bench.launcher_starts(launcher, many, GAME_ONE, programs)
        rows.append(ratio_row(f"start to first frame, {MANY_GAMES} games, ms, C launcher, "
                              f"{event_bench.START_PAIRS} pairs (floor: open and read each)",
                              starts[program], starts[start_floor], ".2f", START_TARGET))
        rows.append((f"start to first frame, {MANY_GAMES} games, ms: the floor, also reading the "
                     "directory and checking each file ordinary",
                     f"{starts[checked_floor]:.2f}", f"{starts[start_floor]:.2f}",
                     f"{starts[checked_floor] / starts[start_floor]:.2f}x", "", ""))
        if anchors:
            rows.append((f"start to first frame, {MANY_GAMES} games, ms: termbox2 tb_list",
                         f"{starts[anchors['tb_list']]:.2f}", f"{starts[start_floor]:.2f}",
                         f"{starts[anchors['tb_list']] / starts[start_floor]:.2f}x", "", ""))
        first = {name: event_bench.instructions(PtyProgram, [path], many)
                 for name, path in (("dravedit", program), ("floor", start_floor))}
        if first["dravedit"] is not None:
            rows.append((f"instructions to the first frame, {MANY_GAMES} games, M (floor: open "
                         "and read each)", f"{first['dravedit'] / 1e6:.2f}",
                         f"{first['floor'] / 1e6:.2f}",
                         f"{first['dravedit'] / first['floor']:.2f}x", "", ""))
        calls = {count: event_bench.traced_start(PtyProgram, program_below, [program], games)
                 for count, games in ((MANY_GAMES, many), (1, one))}
        if calls[1] is not None:
            per_save = (sum(calls[MANY_GAMES].values()) - sum(calls[1].values())) / (MANY_GAMES - 1)
            rows.append(("system calls per saved game at start (floor: open, read, close)",
                         f"{per_save:.2f}", "3", f"{per_save / 3:.2f}x", "<= 4",
                         verdict(round(per_save, 2) <= 4)))
            handlers = calls[MANY_GAMES].get("rt_sigaction", 0)
            rows.append(("rt_sigaction calls at start (one per signal handled: 56)",
                         str(handlers), "56", f"{handlers / 56:.2f}x", "<= 56",
                         verdict(handlers <= 56)))
        progress("memory")
        commands = {"dravedit": [program], "floor": [start_floor]}
        if anchors:
            commands["tb_list"] = [anchors["tb_list"]]
        private = event_bench.interleaved(
            lambda command: event_bench.memory(PtyProgram, command, many)[0], commands)
        peaks = event_bench.interleaved(
            lambda command: event_bench.memory(PtyProgram, command, many)[1], commands)
        floor_private, floor_peak = private["floor"], peaks["floor"]
        private, peak = private["dravedit"], peaks["dravedit"]
        rows.append(ratio_row(f"private memory, {MANY_GAMES} games, KiB (floor: open and read "
                              "each)", private, floor_private, "d", 2.0))
        if anchors:
            anchor_peak = peaks["tb_list"]
            rows.append(ratio_row(f"peak RSS, {MANY_GAMES} games, KiB (beside: termbox2 tb_list)",
                                  peak, anchor_peak, "d", 1.0))
        else:
            rows.append((f"peak RSS, {MANY_GAMES} games, KiB", str(peak), f"skipped: {missing}",
                         "", "", ""))
        rows.append((f"peak RSS, {MANY_GAMES} games, KiB: the floor", str(floor_peak), "", "", "",
                     ""))
        rows += command_bench.rows(program, *command_programs, many, ratio_row, progress)
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return rows


def progress(what):
    print(f"bench: {what}...", file=sys.stderr, flush=True)


def verdict(good):
    return "met" if good else "MISSED"


def ratio_row(what, figure, floor, unit, target):
    ratio = figure / floor if floor else float("inf")
    return (what, f"{figure:{unit}}", f"{floor:{unit}}", f"{ratio:.2f}x", f"<= {target}x",
            verdict(ratio <= target))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--echo-floor", required=True)
    parser.add_argument("--start-floor", required=True)
    parser.add_argument("--checked-start-floor", required=True,
                        help="the start floor that also reads the directory and checks each file")
    parser.add_argument("--start-launcher", required=True)
    parser.add_argument("--run-timer", required=True)
    parser.add_argument("--list-floor", required=True)
    parser.add_argument("--checked-list-floor", required=True)
    parser.add_argument("--show-floor", required=True)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="where the anchor apps are built")
    parser.add_argument("--dos-build", default=os.path.join(ROOT, "build-dos"))
    parser.add_argument("--markdown", action="store_true", help="the table in Markdown")
    parser.add_argument("--show-output", action="store_true",
                        help="after the table, the output and the least output of each "
                             "transition above its target")
    arguments = parser.parse_args()
    program = os.path.abspath(arguments.program)

    progress("output of each transition")
    output = bench_output(program)
    output += [(f"16 colours, {row[0]}", *row[1:])
               for row in bench_output(program, term="xterm-16color")]
    output += [(f"first frame, {name}", *row[1:])
               for name, settings in (("true colour", {"colour_term": "truecolor"}),
                                      ("no UTF-8", {"lang": "C"}),
                                      ("8 colours, TERM=linux", {"term": "linux"}),
                                      ("256 colours without bce, TERM=tmux-256color",
                                       {"term": "tmux-256color", "back_colour_erase": False}))
               for row in bench_output(program, whole=False, **settings)]
    progress("click latency")
    click, echo = bench_click(program, os.path.abspath(arguments.echo_floor))
    progress("system calls")
    calls = bench_calls(program)
    progress("start-up")
    start, start_floor, case_blind, peak = bench_start(
        program, os.path.abspath(arguments.start_floor))
    anchored = bench_anchored(program, os.path.abspath(arguments.start_launcher),
                              os.path.abspath(arguments.start_floor),
                              os.path.abspath(arguments.checked_start_floor),
                              os.path.abspath(arguments.echo_floor),
                              os.path.abspath(arguments.build),
                              [os.path.abspath(path) for path in (
                                  arguments.run_timer, arguments.list_floor,
                                  arguments.checked_list_floor, arguments.show_floor)])
    progress("DOSBox")
    dos = dos_bench.rows(os.path.abspath(arguments.dos_build), progress)
    progress("idle")
    idle = bench_idle(program)

    table = []
    for what, written, least, cells, _ in output:
        row = ratio_row(f"output bytes, {what} ({cells} cells)", written, least, "d",
                        OUTPUT_TARGET)
        if written < least:
            # A writer that beats the least found a way the least does not try.
            row = row[:-1] + ("met, BELOW THE LEAST",)
        table.append(row)
    table.append(ratio_row("click to last byte, ms (floor: echo)", click * 1000, echo * 1000,
                           ".3f", CLICK_TARGET))
    if calls is None:
        table.append(("system calls", "skipped: strace is not installed", "", "", "", ""))
    else:
        # The least: a wait, a read and a write for an event that draws, a
        # wait and a read for one that does not (the release).
        for what, figure, floor, target in (
                ("click (floor: wait, read, write; wait, read)", calls[0], 5, CLICK_CALLS_TARGET),
                ("pointer move (floor: wait, read, write)", calls[1], 3, MOVE_CALLS_TARGET)):
            table.append((f"system calls per {what}", f"{figure:.1f}", str(floor),
                          f"{figure / floor:.2f}x", f"<= {target}", verdict(figure <= target)))
    table += anchored
    table.append(ratio_row(f"start, {MANY_GAMES} lower-case names among {OTHER_FILES} files, ms "
                           "(floor: exact names)", case_blind * 1000, start * 1000, ".1f",
                           CASE_BLIND_TARGET))
    table.extend(dos)
    if idle is None:
        table.append(("idle", "skipped: tmux is not installed", "", "", "", ""))
    else:
        rows, elapsed = idle
        for screen, share, wakeups in rows:
            table.append((f"idle {elapsed:.0f} s, {screen}: % of a core, wake-ups",
                          f"{share:.3f} %, {wakeups}", "", "", "0.000 %, 0",
                          verdict(f"{share:.3f}" == "0.000" and wakeups == 0)))

    heading = ("measure", "figure", "floor", "ratio", "target", "")
    if arguments.markdown:
        print("| " + " | ".join(heading) + " |")
        print("|" + "---|" * len(heading))
        for row in table:
            print("| " + " | ".join(cell.replace("|", "\\|") for cell in row) + " |")
    else:
        widths = [max(len(row[i]) for row in table + [heading]) for i in range(len(heading))]
        for row in [heading] + table:
            print("  ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
    if arguments.show_output:
        for what, written, least, _, steps in output:
            if written > least * OUTPUT_TARGET:
                print(f"\n{what}:")
                for written_bytes, least_bytes in steps:
                    print(f"  written {written_bytes!r}\n  least   {least_bytes!r}")


if __name__ == "__main__":
    main()
