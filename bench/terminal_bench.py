#!/usr/bin/env python3
"""Benchmarks of dravedit in a terminal.

    terminal_bench.py DRAVEDIT

- Start to first frame: the program on a pseudo-terminal of 80x25 in a
  directory of five saved games, the time from its start to the first frame
  (the shaded background) and to the complete chooser, over several runs.
- Idle: the program in tmux showing the chooser, nothing happening for 10
  seconds: the processor time it takes and how often it wakes up.
"""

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

IDLE_SECONDS = 10
STARTS = 20
SAVED_GAMES = 5
SHADE = "\u00b7".encode()
LAST_LABEL = b"Quit editor"


def write_saves(directory):
    for n in range(1, SAVED_GAMES + 1):
        data = bytearray(1200)
        data[:80] = f"Saved game {n} in the valley".encode().ljust(80, b"\0")
        data[617:657] = b"\xff" * 40
        with open(os.path.join(directory, f"DRAV_{n:03d}.SAV"), "wb") as file:
            file.write(data)


def environment():
    env = dict(os.environ, LANG="C.UTF-8", TERM="xterm-256color")
    env.pop("COLORTERM", None)
    return env


def become_terminal_session():
    os.setsid()
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


def one_start(program, directory):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    started = time.perf_counter()
    process = subprocess.Popen([program], cwd=directory, env=environment(), stdin=slave,
                               stdout=slave, stderr=slave, preexec_fn=become_terminal_session)
    os.close(slave)
    output = b""
    first_frame = complete = None
    deadline = started + 5
    while complete is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([master], [], [], 0.5)
        if not ready:
            continue
        output += os.read(master, 65536)
        now = time.perf_counter()
        if first_frame is None and SHADE in output:
            first_frame = now - started
        if LAST_LABEL in output:
            complete = now - started
    process.send_signal(signal.SIGTERM)
    # The end asks the terminal for its attributes; answer, as a terminal would.
    os.write(master, b"\x1b[?62;22c")
    try:
        while process.poll() is None:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                os.read(master, 65536)
    except OSError:
        pass
    process.wait()
    os.close(master)
    return first_frame, complete


def bench_start(program):
    directory = tempfile.mkdtemp(prefix="dravedit-bench-")
    write_saves(directory)
    firsts, completes = [], []
    for _ in range(STARTS):
        first, complete = one_start(program, directory)
        if first is None or complete is None:
            sys.exit("the chooser did not appear")
        firsts.append(first * 1000)
        completes.append(complete * 1000)
    shutil.rmtree(directory)
    print(f"start to first frame:     median {statistics.median(firsts):6.2f} ms, "
          f"max {max(firsts):6.2f} ms ({STARTS} starts, {SAVED_GAMES} saved games)")
    print(f"start to complete screen: median {statistics.median(completes):6.2f} ms, "
          f"max {max(completes):6.2f} ms")


def process_times(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    cpu = int(fields[11]) + int(fields[12])  # utime and stime
    switches = 0
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                switches += int(line.split()[1])
    return cpu, switches


def bench_idle(program):
    if shutil.which("tmux") is None:
        print("idle: skipped, tmux is not installed")
        return
    directory = tempfile.mkdtemp(prefix="dravedit-idle-")
    write_saves(directory)
    socket = f"dravedit-bench-{os.getpid()}"
    tmux = ["tmux", "-L", socket, "-f", "/dev/null"]
    subprocess.run(tmux + ["new-session", "-d", "-x", "80", "-y", "25", "-c", directory,
                           f"env LANG=C.UTF-8 {program}; sleep 600"], check=True)
    try:
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            screen = subprocess.run(tmux + ["capture-pane", "-p"], capture_output=True,
                                    text=True).stdout
            if "Quit editor" in screen:
                break
            time.sleep(0.05)
        shell = subprocess.run(tmux + ["display-message", "-p", "#{pane_pid}"],
                               capture_output=True, text=True).stdout.strip()
        pid = subprocess.run(["pgrep", "-P", shell, "-x", os.path.basename(program)],
                             capture_output=True, text=True).stdout.split()[0]
        time.sleep(0.5)
        cpu_before, switches_before = process_times(pid)
        started = time.monotonic()
        time.sleep(IDLE_SECONDS)
        cpu_after, switches_after = process_times(pid)
        elapsed = time.monotonic() - started
        ticks = os.sysconf("SC_CLK_TCK")
        share = (cpu_after - cpu_before) / ticks / elapsed * 100
        print(f"idle for {elapsed:.1f} s:        {share:.3f}% of one core, "
              f"{switches_after - switches_before} wake-ups")
    finally:
        subprocess.run(tmux + ["kill-server"], capture_output=True)
        shutil.rmtree(directory, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    bench_start(program)
    bench_idle(program)


if __name__ == "__main__":
    main()
