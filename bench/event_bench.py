# SPDX-License-Identifier: GPL-2.0-or-later
"""The bench's rows of cost per event, start-up and memory, each beside an
anchor (termbox2's apps, built from ../shared/anchors/ or $DRAV_ANCHORS) or a
floor, measured in the same run.

- CPU per event: on-CPU time (user and system, from /proc/PID/schedstat) over
  a burst of pointer moves, or of Down keys at 30 a second with 999 saved
  games, in turns of the program and its anchor; the median of the turns. The
  machine is shared, so single figures are noisy: the turns interleave.
- Instructions per event and to the first frame: valgrind's callgrind,
  counted from a zeroing after the warm-up to a dump after the burst, which
  repeats on a loaded machine.
- Start: a C launcher forks and execs each program on a pseudo-terminal of
  its own, in 40 interleaved turns, to its first complete frame; the median.
- System calls per saved game: strace over a start with 999 saved games less
  one with a single game.
- Memory: private memory (smaps' private clean and dirty pages) and peak RSS
  once the first frame with 999 saved games is out, the median of interleaved
  turns: how many of the C library's shared pages a start maps varies by a
  hundred KiB or more from one start to the next.
"""

import glob
import os
import re
import select
import shutil
import statistics
import subprocess
import tempfile
import time

ANCHOR_APPS = ("tb_list", "tb_keys")
# The bench's own termbox2 app that draws the pointer on a move, as dravedit does.
POINTER_APP = "tb_pointer"
DOWN = b"\x1b[B"
KEY_PACE = 1 / 30            # seconds between Down keys
MOVE_PACE = 0.02             # seconds between pointer moves
TURNS = 5
BURST = 60
WARM_UP = 25                 # Down keys before the burst: the list scrolls by then
CALLGRIND_BURST = 30
START_PAIRS = 40


def anchor_directory(root):
    return os.environ.get("DRAV_ANCHORS") or os.path.join(root, "..", "shared", "anchors")


def build_anchors(root, build):
    """{name: program} of termbox2's anchor apps and the bench's own termbox2
    app, compiled afresh; or the reason they cannot be."""
    source = os.path.abspath(anchor_directory(root))
    header = os.path.join(source, "termbox2", "termbox2.h")
    missing = [path for path in [header] + [os.path.join(source, f"{app}.c")
                                             for app in ANCHOR_APPS] if not os.path.exists(path)]
    if missing:
        return None, f"termbox2 anchors missing ({', '.join(missing)}; set DRAV_ANCHORS)"
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        return None, "no C compiler for the termbox2 anchors"
    os.makedirs(build, exist_ok=True)
    apps = {}
    sources = [(app, os.path.join(source, f"{app}.c")) for app in ANCHOR_APPS]
    sources.append((POINTER_APP, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                              f"{POINTER_APP}.c")))
    for app, path in sources:
        apps[app] = os.path.join(build, app)
        subprocess.run([compiler, "-O2", "-I", os.path.join(source, "termbox2"), "-o", apps[app],
                        path], check=True)
    return apps, None


def drain(run, seconds):
    end = time.perf_counter() + seconds
    while True:
        left = end - time.perf_counter()
        if left <= 0:
            return
        ready, _, _ = select.select([run.master], [], [], left)
        if ready:
            try:
                os.read(run.master, 65536)
            except OSError:
                return


def on_cpu_nanoseconds(pid):
    with open(f"/proc/{pid}/schedstat") as schedstat:
        return int(schedstat.read().split()[0])


def cpu_per_event(start, command, directory, events, pace, warm_up):
    """Microseconds on the processor for each event of the burst."""
    run = start(command, directory)
    try:
        run.output(quiet=0.3, first_wait=10.0)
        for event in warm_up:
            run.send(event)
            drain(run, pace)
        drain(run, 0.3)
        before = on_cpu_nanoseconds(run.process.pid)
        for event in events:
            run.send(event)
            drain(run, pace)
        drain(run, 0.3)
        return (on_cpu_nanoseconds(run.process.pid) - before) / 1000 / len(events)
    finally:
        run.stop()


def interleaved(measure, commands, turns=TURNS):
    """{name: median} of measure(command), the commands taking turns."""
    figures = {name: [] for name in commands}
    for _ in range(turns):
        for name, command in commands.items():
            figures[name].append(measure(command))
    return {name: statistics.median(values) for name, values in figures.items()}


def callgrind_total(path):
    with open(path) as dump:
        for line in dump:
            if line.startswith(("summary:", "totals:")):
                return int(line.split()[1])
    raise SystemExit(f"no total in {path}")


def instructions(start, command, directory, events=(), warm_up=(), pace=0.15):
    """Instructions per event of a burst after a warm-up, or to the first
    frame where there are no events."""
    if shutil.which("valgrind") is None or shutil.which("callgrind_control") is None:
        return None
    out = tempfile.mkdtemp(prefix="dravedit-callgrind-")
    run = start(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}/cg.out"] + command,
                directory)
    try:
        run.output(quiet=1.0, first_wait=60.0)
        for event in warm_up:
            run.send(event)
            drain(run, pace)
        control = ["callgrind_control"]
        if events:
            drain(run, 1.0)
            subprocess.run(control + ["-z", str(run.process.pid)], check=True,
                           stdout=subprocess.DEVNULL)
            for event in events:
                run.send(event)
                drain(run, pace)
            drain(run, 1.0)
        subprocess.run(control + ["-d", str(run.process.pid)], check=True,
                       stdout=subprocess.DEVNULL)
        dumps = sorted(glob.glob(f"{out}/cg.out.*"), key=os.path.getmtime)
        total = callgrind_total(dumps[-1])
    finally:
        run.process.kill()
        run.stop()
        shutil.rmtree(out, ignore_errors=True)
    return total / len(events) if events else total


def traced_start(start, below, command, directory):
    """{system call: count} of a start to the first frame and its end."""
    if shutil.which("strace") is None:
        return None
    out = os.path.join(directory, "..", f"strace-{os.getpid()}")
    run = start(["strace", "-f", "-c", "-o", out] + command, directory)
    try:
        run.output(quiet=0.5, first_wait=30.0)
        traced = below(run.process.pid, command[0])
    finally:
        run.stop(traced)
    calls = {}
    with open(out) as summary:
        for line in summary:
            fields = line.split()
            if len(fields) >= 5 and re.match(r"^[\d.]+$", fields[0]) and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
    os.unlink(out)
    return calls


def memory(start, command, directory):
    """Private memory and peak RSS in KiB once the first frame is out."""
    run = start(command, directory)
    try:
        run.output(quiet=0.5, first_wait=30.0)
        private = 0
        with open(f"/proc/{run.process.pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith(("Private_Clean:", "Private_Dirty:")):
                    private += int(line.split()[1])
        with open(f"/proc/{run.process.pid}/status") as status:
            peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    finally:
        run.stop()
    return private, peak


def launcher_starts(launcher, directory, shows, programs, pairs=START_PAIRS):
    """{program: median milliseconds} from the C launcher's interleaved turns."""
    result = subprocess.run([launcher, directory, shows, str(pairs)] + list(programs),
                            capture_output=True, text=True, check=True)
    return {program: float(line.split()[0])
            for program, line in zip(programs, result.stdout.splitlines())}
