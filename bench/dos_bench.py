#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The DOS program's rows of the bench, in DOSBox without a window:

- Start to end: DRAVEDIT.EXE from its start over the list of 999 saved games to
  its end ("q" and "y" typed for it beforehand), beside the same over one saved
  game and beside DOSBox running nothing. At a fixed cycle count, so that the
  figures measure the program rather than how fast `cycles=max` ramps up.
- Idle: the host processor time that DOSBox takes over 10 s while the editor
  waits on the chooser, beside DOSBox waiting at its own prompt, at the same
  cycles setting (the shipped `max`, `auto`, and the fixed count).

    python3 bench/dos_bench.py [--dos-build DIR]     (terminal_bench.py prints them too)
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CONF = os.path.join(ROOT, "tools", "dos", "dosbox.conf")
FIXED_CYCLES = 300000
RUNS = 3
TIMING_TARGET = 0.1          # seconds that 999 saved games may cost over one
IDLE_SECONDS = 10
IDLE_SETTLE = 3              # seconds for DOSBox and the program to reach their wait
IDLE_TOLERANCE = 1.0         # percentage points over the prompt, the measure's noise

# A DOS program that types "q" (quit the editor) and "y" (yes) into the BIOS
# keyboard buffer for the next program, by INT 16h AH=05h:
#   mov ah,05h / mov cx,1071h / int 16h / mov ah,05h / mov cx,1579h / int 16h /
#   mov ax,4C00h / int 21h
TYPE_QUIT_AND_YES = bytes.fromhex("B405B97110CD16B405B97915CD16B8004CCD21")
# The program ends with status 1 when quit; anything above is a fault.
DOS_RUN = "@echo off\nTYPEKEYS.COM\nDRAVEDIT.EXE\nif errorlevel 2 echo FAULT>>FAULT.TXT\n"


def dos_program(build):
    """DRAVEDIT.EXE, built afresh from the sources with the DOS toolchain."""
    if shutil.which("dosbox") is None:
        return None
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", ROOT, "-B", build, "--toolchain",
                        os.path.join(ROOT, "tools", "dos", "toolchain.cmake")],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "--target", "DRAVEDIT", "-j6"], check=True,
                   stdout=subprocess.DEVNULL)
    return os.path.join(build, "DRAVEDIT.EXE")


def write_saves(directory, count):
    for n in range(1, count + 1):
        description = f"Saved game {n:03d}".encode().ljust(80, b"\0")
        with open(os.path.join(directory, f"DRAV_{n:03d}.SAV"), "wb") as file:
            file.write(description + bytes(537) + bytes(range(40)) + bytes(43))


def cycles_conf(top, cycles):
    """A second settings file over the shipped one: only the cycles differ."""
    path = os.path.join(top, f"cycles-{cycles.replace(' ', '-')}.conf")
    with open(path, "w") as file:
        file.write(f"[cpu]\ncycles={cycles}\n")
    return path


def dosbox(directory, conf, commands, **popen):
    arguments = ["dosbox", "-conf", CONF, "-conf", conf, "-c", f"mount c \"{directory}\"", "-c", "c:"]
    for command in commands:
        arguments += ["-c", command]
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               HOME=os.path.join(directory, ".."))
    return arguments, env


def seconds(directory, conf, commands):
    arguments, env = dosbox(directory, conf, commands + ["exit"])
    started = time.perf_counter()
    subprocess.run(arguments, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=120, check=False)
    return time.perf_counter() - started


def processor_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def idle_share(directory, conf, commands):
    """Percent of a host core that DOSBox takes over IDLE_SECONDS, once settled."""
    arguments, env = dosbox(directory, conf, commands)
    process = subprocess.Popen(arguments, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        time.sleep(IDLE_SETTLE)
        before, started = processor_seconds(process.pid), time.perf_counter()
        time.sleep(IDLE_SECONDS)
        used = processor_seconds(process.pid) - before
        return 100 * used / (time.perf_counter() - started)
    finally:
        process.kill()     # DOSBox ignores SIGTERM
        process.wait()


def directory_of(top, name, program, games):
    directory = os.path.join(top, name)
    os.mkdir(directory)
    write_saves(directory, games)
    shutil.copy(program, os.path.join(directory, "DRAVEDIT.EXE"))
    with open(os.path.join(directory, "TYPEKEYS.COM"), "wb") as file:
        file.write(TYPE_QUIT_AND_YES)
    with open(os.path.join(directory, "RUN.BAT"), "w", newline="\r\n") as file:
        file.write(DOS_RUN)
    return directory


def faulted(directory):
    fault = os.path.join(directory, "FAULT.TXT")
    # The shell makes the file of a redirection whether or not the line runs.
    return os.path.exists(fault) and "FAULT" in open(fault, errors="replace").read()


def verdict(good):
    return "met" if good else "MISSED"


def rows(build, progress=lambda what: None, program=None):
    """The table's rows: (measure, figure, floor, ratio, target, verdict)."""
    program = program or dos_program(build)
    if program is None:
        return [("DOS", "skipped: dosbox is not installed", "", "", "", "")]
    top = tempfile.mkdtemp(prefix="dravedit-dos-")
    table = []
    try:
        many = directory_of(top, "many", program, 999)
        one = directory_of(top, "one", program, 1)
        fixed = cycles_conf(top, f"fixed {FIXED_CYCLES}")
        progress("DOSBox start to end")
        alone, listing, single = [], [], []
        for _ in range(RUNS):
            alone.append(seconds(many, fixed, []))
            listing.append(seconds(many, fixed, ["call RUN.BAT"]))
            single.append(seconds(one, fixed, ["call RUN.BAT"]))
        if faulted(many) or faulted(one):
            raise SystemExit("DRAVEDIT.EXE did not end on the keys typed for it")
        listing, single, alone = (statistics.median(x) for x in (listing, single, alone))
        where = f"cycles=fixed {FIXED_CYCLES}"
        table.append((f"DOSBox, start to end over 999 games, s, {where} (floor: 1 game)",
                      f"{listing:.2f}", f"{single:.2f}", f"+{listing - single:.2f} s",
                      f"<= +{TIMING_TARGET} s", verdict(listing - single <= TIMING_TARGET)))
        table.append((f"DOSBox, start to end over 1 game, s, {where} (floor: DOSBox alone)",
                      f"{single:.2f}", f"{alone:.2f}", f"+{single - alone:.2f} s", "", ""))
        for cycles in ("max", "auto", f"fixed {FIXED_CYCLES}"):
            progress(f"DOSBox idle, cycles={cycles}")
            conf = cycles_conf(top, cycles)
            prompt = idle_share(one, conf, [])
            chooser = idle_share(one, conf, ["DRAVEDIT.EXE"])
            table.append((f"DOSBox idle {IDLE_SECONDS} s, chooser, cycles={cycles}: % of a core "
                          "(floor: DOSBox's prompt)", f"{chooser:.1f} %", f"{prompt:.1f} %",
                          f"{chooser - prompt:+.1f} points", f"<= +{IDLE_TOLERANCE} points",
                          verdict(chooser - prompt <= IDLE_TOLERANCE)))
    finally:
        shutil.rmtree(top, ignore_errors=True)
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--dos-build", default=os.path.join(ROOT, "build-dos"))
    parser.add_argument("--exe", help="measure this DRAVEDIT.EXE instead of building one")
    arguments = parser.parse_args()
    table = rows(os.path.abspath(arguments.dos_build),
                 lambda what: print(f"... {what}", file=sys.stderr, flush=True), arguments.exe)
    print("| measure | figure | floor | ratio | target |  |\n|---|---|---|---|---|---|")
    for row in table:
        print("| " + " | ".join(row) + " |")


if __name__ == "__main__":
    main()
