#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The commands for scripts (list, show, set, copy, items), run on the real
program in folders of real saved games, with pipes for standard streams.

    script_commands_test.py output|set|store|errors DRAVEDIT FAULT_LIBRARY

output: the text and JSON forms against the catalogue and the files' bytes, 999
saves, escaped descriptions, options anywhere. set: set, set --from and copy
change the 40 bytes at 617 and nothing else; the show -> set --from round trip
of every item. store: a store refused (the game changed under it, a lock
held), faults of the disk put back, the backup. errors: every command's error
paths end non-zero with one line on standard error and change no file.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
sys.path.insert(0, os.path.join(HERE, "..", "terminal"))
sys.path.insert(0, os.path.join(ROOT, "tools"))
from generate_command_table import COMMANDS, STATUSES  # noqa: E402
from tmux_test import (DESCRIPTION_BYTES, INVENTORY_OFFSET, SLOTS, Failure,  # noqa: E402
                       check, saved_game)

BLOCK = slice(INVENTORY_OFFSET, INVENTORY_OFFSET + 2 * SLOTS)
STATUS = {name: status for status, name, _ in STATUSES}
NOTHING = -1


def catalogue():
    """(number, name, label) of each item, from the catalogue's data file."""
    items = []
    with open(os.path.join(ROOT, "tools", "item_catalogue.tsv"), encoding="utf-8") as table:
        for line in table:
            if not line.startswith("#") and line.strip():
                number, name, _, label = line.rstrip("\n").split("\t")
                items.append((int(number), name, label))
    return items


ITEMS = catalogue()


def slots_of(data):
    return list(struct.unpack(f"<{SLOTS}h", data[BLOCK]))


def with_slots(data, slots):
    changed = bytearray(data)
    changed[BLOCK] = struct.pack(f"<{SLOTS}h", *slots)
    return bytes(changed)


class Folder:
    """A scratch folder of saved games, and what it held when last looked at."""

    def __init__(self, games):
        self.path = tempfile.mkdtemp(prefix="dravedit-commands-")
        for number, data in games.items():
            self.write(number, data)

    def name(self, number):
        return os.path.join(self.path, f"DRAV_{number:03d}.SAV")

    def write(self, number, data):
        with open(self.name(number), "wb") as file:
            file.write(data)

    def read(self, number):
        with open(self.name(number), "rb") as file:
            return file.read()

    def snapshot(self):
        files = {}
        for name in sorted(os.listdir(self.path)):
            path = os.path.join(self.path, name)
            files[name] = open(path, "rb").read() if os.path.isfile(path) else None
        return files

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Program:
    def __init__(self, path, fault_library):
        self.path = path
        self.fault_library = fault_library

    def run(self, arguments, cwd, stdin=None, environment=None, faults=None):
        env = dict(os.environ, **(environment or {}))
        if faults is not None:
            # A sanitized program takes the library before its run-time.
            env.update(faults, LD_PRELOAD=self.fault_library,
                       ASAN_OPTIONS="verify_asan_link_order=0")
        return subprocess.run([self.path, *arguments], cwd=cwd, input=stdin,
                              capture_output=True, env=env, timeout=30,
                              stdin=None if stdin is not None else subprocess.DEVNULL)

    def ok(self, arguments, cwd, **options):
        result = self.run(arguments, cwd, **options)
        check(result.returncode == 0 and result.stderr == b"",
              f"dravedit {' '.join(arguments)}: status {result.returncode}, {result.stderr!r}")
        return result.stdout

    def fails(self, arguments, cwd, status, cause, folder=None, **options):
        """Runs a command that must end on one error line, changing no file."""
        before = folder.snapshot() if folder else None
        result = self.run(arguments, cwd, **options)
        what = f"dravedit {' '.join(arguments)}"
        check(result.returncode == status,
              f"{what}: status {result.returncode}, not {status}; {result.stderr!r}")
        err = result.stderr.decode("utf-8", "replace")
        check(err.count("\n") == 1 and err.endswith("\n") and err.startswith("dravedit: "),
              f"{what}: standard error is not one line: {err!r}")
        check(cause in err, f"{what}: standard error {err!r} lacks {cause!r}")
        check(b"\x1b" not in result.stdout + result.stderr, f"{what}: a control sequence")
        if folder:
            check(folder.snapshot() == before, f"{what}: a file changed")
        return err


def show_json(program, number, cwd):
    return json.loads(program.ok(["show", str(number), "--json"], cwd).decode("utf-8"))


def test_output(program):
    # A description with control bytes, a backslash, code page 437 letters and
    # a byte sequence that would be UTF-8 if taken as such.
    odd = b"Caf\x82 \x1b]0;PWNED\x07 back\\slash \xc3\xa9\x7f\nend"
    games = {1: saved_game("At the old mill", [0, 2, 3] + [NOTHING] * 17),
             2: bytes(odd.ljust(DESCRIPTION_BYTES, b"\0")) + saved_game("", [5] * 20)[80:],
             3: saved_game("x" * DESCRIPTION_BYTES, [175, 500, -300] + [NOTHING] * 17),
             4: saved_game("Short", [1] * 20)[:50]}
    folder = Folder(games)
    try:
        text = program.ok(["list", folder.path], "/").decode("utf-8")
        lines = text.splitlines()
        check(len(lines) == 4, f"list: {lines}")
        check(lines[0] == "1\tAt the old mill\tDRAV_001.SAV", f"list: {lines[0]!r}")
        check(lines[1] == "2\tCaf\u00e9 \\033]0;PWNED\\007 back\\134slash \u251c\u2310\\177"
              "\\012end\tDRAV_002.SAV", f"list: the escaped description {lines[1]!r}")
        check(lines[2] == f"3\t{'x' * 80}\tDRAV_003.SAV", f"list: {lines[2]!r}")
        listed = json.loads(program.ok(["list", "--json", folder.path], "/").decode("utf-8"))
        check([entry["number"] for entry in listed] == [1, 2, 3, 4], f"list --json: {listed}")
        for entry in listed:
            data = games[entry["number"]]
            field = data[:DESCRIPTION_BYTES]
            check(entry["file"] == f"DRAV_{entry['number']:03d}.SAV", f"list --json: {entry}")
            check(bytes(entry["description_bytes"]) == field, f"the bytes of {entry}")
            check(entry["description"] == field.split(b"\0")[0].decode("cp437"),
                  f"the description of {entry}")
        # Options before the command and after the operands; ./list for a
        # folder named like a command.
        named = os.path.join(folder.path, "list")
        os.mkdir(named)
        shutil.copy(folder.name(1), named)
        for arguments in (["--json", "list", "./list"], ["list", "./list", "--json"],
                          ["list", "--json", "--", "list"]):
            check(json.loads(program.ok(arguments, folder.path))[0]["description"] ==
                  "At the old mill", f"dravedit {' '.join(arguments)}")

        items = json.loads(program.ok(["items", "--json"], "/").decode("utf-8"))
        check([(i["item"], i["name"], i["category"]) for i in items] == ITEMS,
              "items --json is not the catalogue")
        text_items = [line.split("\t") for line in program.ok(["items"], "/").decode().splitlines()]
        check([(int(n), name, label) for n, name, label in text_items] == ITEMS,
              "items is not the catalogue")

        names = {number: (name, label) for number, name, label in ITEMS}
        names[NOTHING] = ("* NOTHING *", "Nothing")
        shown = show_json(program, 3, folder.path)
        check(shown["number"] == 3 and shown["description"] == "x" * 80, f"show: {shown}")
        for slot, value in zip(shown["slots"], slots_of(games[3])):
            expected = names.get(value, ("* UNKNOWN *", ""))
            check((slot["item"], slot["name"], slot["category"]) == (value, *expected),
                  f"show --json: {slot} for {value}")
        check([s["slot"] for s in shown["slots"]] == list(range(1, 21)), "show: the slots")
        text = program.ok(["show", "2", folder.path], "/").decode("utf-8").splitlines()
        check(text[0].startswith("# game 2, DRAV_002.SAV: Caf\u00e9 \\033]0;"), f"{text[0]!r}")
        check(text[2:] == [f"{slot}\t5\tfurniture\tMisc" for slot in range(1, 21)],
              f"show: {text[2:]}")
        program.fails(["show", "4", folder.path], "/", STATUS["statusInputOutput"],
                      "DRAV_004.SAV: too short", folder)

        # 999 saves: every one listed, the last one shown.
        many = Folder({n: saved_game(f"Game {n}", [n % 176] + [NOTHING] * 19)
                       for n in range(1, 1000)})
        try:
            listed = json.loads(program.ok(["list", "--json"], many.path))
            check([entry["description"] for entry in listed] ==
                  [f"Game {n}" for n in range(1, 1000)], "list --json of 999 games")
            check(len(program.ok(["list"], many.path).splitlines()) == 999, "list of 999 games")
            check(show_json(program, 999, many.path)["slots"][0]["item"] == 999 % 176,
                  "show 999")
            before = many.read(999)
            program.ok(["set", "999", "20=onion", "--no-backup"], many.path)
            check(many.read(999) == with_slots(before, slots_of(before)[:19] + [0]), "set 999")
        finally:
            many.remove()
        check(json.loads(program.ok(["list", "--json"], named + "/..//list/..")) is not None,
              "list in a path given with slashes")
        empty = tempfile.mkdtemp(prefix="dravedit-commands-")
        check(program.ok(["list", "--json", empty], "/") == b"[]\n", "list --json of no games")
        check(program.ok(["list", empty], "/") == b"", "list of no games")
        os.rmdir(empty)
        help_text = program.ok(["--help"], "/").decode()
        for synopsis, _ in COMMANDS:
            check(f"dravedit {synopsis}" in help_text, f"--help lacks {synopsis}")
    finally:
        folder.remove()


def test_set(program):
    start = [0, 2, 3] + [NOTHING] * 17
    folder = Folder({1: saved_game("First", start), 2: saved_game("Second", [7] * 20)})
    try:
        before = folder.read(1)
        # Numbers, names in any letter case, exact before a beginning, nothing.
        program.ok(["set", "1", "1=36", "2=Lucky Horse", "3=nothing", "4=-1", "5=WATER",
                    "6=* nothing *", folder.path, "--no-backup"], "/")
        after = folder.read(1)
        expected = [36, 36, NOTHING, NOTHING, 21, NOTHING] + start[6:]
        check(slots_of(after) == expected, f"set: {slots_of(after)}")
        check(after[:INVENTORY_OFFSET] == before[:INVENTORY_OFFSET] and
              after[BLOCK.stop:] == before[BLOCK.stop:] and len(after) == len(before),
              "set changed bytes outside the block")
        check(sorted(os.listdir(folder.path)) == ["DRAV_001.SAV", "DRAV_002.SAV"],
              "--no-backup made a backup")
        # Nothing to change: nothing written, no backup.
        program.ok(["set", "1", "5=21"], folder.path)
        check(not os.path.exists(os.path.join(folder.path, "DRAV_001.BAK")), "a needless store")
        program.ok(["set", "1", "5=22"], folder.path)
        check(open(os.path.join(folder.path, "DRAV_001.BAK"), "rb").read() == after,
              "the backup is not the game as it was")

        # copy, and copy onto itself.
        first, second = folder.read(1), folder.read(2)
        program.ok(["copy", "2", "1", folder.path, "--no-backup"], "/")
        check(folder.read(1) == with_slots(first, slots_of(second)), "copy 2 1")
        check(folder.read(2) == second, "copy changed the game it copied")
        snapshot = folder.snapshot()
        program.ok(["copy", "2", "2"], folder.path)
        check(folder.snapshot() == snapshot, "copy onto itself changed a file")

        # show -> set --from of every item and nothing, 20 at a time; the
        # JSON form of each game names the items as the catalogue does.
        values = [number for number, _, _ in ITEMS] + [NOTHING]
        labels = {number: (name, label) for number, name, label in ITEMS}
        labels[NOTHING] = ("* NOTHING *", "Nothing")
        for at in range(0, len(values), SLOTS):
            chunk = (values[at:at + SLOTS] + [NOTHING] * SLOTS)[:SLOTS]
            folder.write(1, with_slots(before, chunk))
            text = program.ok(["show", "1"], folder.path)
            shown = show_json(program, 1, folder.path)
            check([(s["item"], s["name"], s["category"]) for s in shown["slots"]] ==
                  [(v, *labels[v]) for v in chunk], f"show --json of {chunk}")
            folder.write(1, with_slots(before, [NOTHING] * SLOTS))
            program.ok(["set", "1", "--from", "-", "--no-backup"], folder.path, stdin=text)
            check(folder.read(1) == with_slots(before, chunk), f"the round trip of {chunk}")
        # An edited text: a name without its number, a number without its
        # name, comments and spaces for tabs.
        edited = "\n".join(["# edited", "1 lettuce", "2\t37", "3  -1  * NOTHING *  Nothing"] +
                           [f"{slot} -1" for slot in range(4, 21)]) + "\n"
        path = os.path.join(folder.path, "edited.txt")
        with open(path, "w") as file:
            file.write(edited)
        program.ok(["set", "1", "--from", "edited.txt", folder.path, "--no-backup"],
                   folder.path)
        check(slots_of(folder.read(1)) == [33, 37] + [NOTHING] * 18, "set --from an edited text")
        # A text saved by an editor with a byte order mark and CR LF line ends.
        folder.write(1, with_slots(before, [NOTHING] * SLOTS))
        marked = b"\xef\xbb\xbf" + text.replace(b"\n", b"\r\n")
        program.ok(["set", "1", "--from", "-", "--no-backup"], folder.path, stdin=marked)
        check(folder.read(1) == with_slots(before, chunk), "a text with a byte order mark")
        # A value no item has stays where it is, through the round trip.
        folder.write(1, with_slots(before, [500, -300] + [NOTHING] * 18))
        text = program.ok(["show", "1"], folder.path)
        program.ok(["set", "1", "--from", "-", "--no-backup"], folder.path, stdin=text)
        check(slots_of(folder.read(1)) == [500, -300] + [NOTHING] * 18, "unknown values")
    finally:
        folder.remove()


# Held by a process of its own: this one's reading of the file for a snapshot
# would let go of a lock of its own at the close.
LOCK_HOLDER = """
import fcntl, sys
held = open(sys.argv[1], "r+b")
fcntl.lockf(held, fcntl.LOCK_EX)
print("held", flush=True)
sys.stdin.read()
"""


def held_lock(path):
    holder = subprocess.Popen([sys.executable, "-c", LOCK_HOLDER, path], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE)
    check(holder.stdout.readline() == b"held\n", "the lock is not held")
    return holder


def test_store(program):
    data = saved_game("The game", [0, 2, 3] + [NOTHING] * 17)
    folder = Folder({1: data, 2: saved_game("Other", [9] * 20)})
    refused = STATUS["statusRefused"]
    failed = STATUS["statusInputOutput"]
    try:
        # Changed between the load (the first open) and the store (the second).
        changed = bytearray(data)
        changed[INVENTORY_OFFSET] ^= 0xFF
        for arguments, at in ((["set", "1", "1=5"], "2"), (["copy", "2", "1"], "3")):
            folder.write(1, data)
            before = folder.snapshot()
            result = program.run(arguments, folder.path, faults={"DRAV_FAULT_CHANGE_AT": at})
            what = " ".join(arguments)
            check(result.returncode == refused, f"{what}: status {result.returncode}")
            check(result.stderr == b"dravedit: DRAV_001.SAV: changed by another program since "
                  b"it was read; nothing written\n", f"{what}: {result.stderr!r}")
            before["DRAV_001.SAV"] = bytes(changed)
            check(folder.snapshot() == before, f"{what}: a file changed but for the change")
        folder.write(1, data)
        lock = held_lock(folder.name(1))
        try:
            program.fails(["set", "1", "1=5"], folder.path, refused,
                          "DRAV_001.SAV: another program keeps the file locked", folder)
            program.fails(["copy", "2", "1", "--no-backup"], folder.path, refused,
                          "locked for writing; nothing written", folder)
        finally:
            lock.stdin.close()
            lock.wait()
        # Faults of the disk: the block as it was put back, the cause named.
        for faults, cause in (({"DRAV_FAULT_OP": "write", "DRAV_FAULT_PARTIAL": "1",
                                "DRAV_FAULT_STREAMS": "update"}, "the write failed"),
                              ({"DRAV_FAULT_OP": "sync", "DRAV_FAULT_ERRNO": "ENOSPC"},
                               "No space left on device"),
                              ({"DRAV_FAULT_OP": "open", "DRAV_FAULT_AT": "2"},
                               "cannot be opened for writing"),
                              ({"DRAV_FAULT_OP": "open", "DRAV_FAULT_ONWARD": "1"},
                               "cannot be opened")):
            program.fails(["set", "1", "1=5", "--no-backup"], folder.path, failed, cause,
                          folder, faults=faults)
        # A close that fails after the block reached the disk says that the
        # game is stored, not that it is as it was.
        closing = {"DRAV_FAULT_OP": "close", "DRAV_FAULT_STREAMS": "update"}
        program.fails(["set", "1", "1=5", "--no-backup"], folder.path, failed,
                      "DRAV_001.SAV: stored, but closing the file failed: Input/output error",
                      faults=closing)
        folder.write(1, data)
        # A backup that cannot be made: nothing stored; --no-backup stores.
        os.mkdir(os.path.join(folder.path, "DRAV_001.BAK"))
        program.fails(["set", "1", "1=5"], folder.path, failed,
                      "DRAV_001.BAK: the backup cannot be written", folder)
        program.ok(["set", "1", "1=5", "--no-backup"], folder.path)
        check(slots_of(folder.read(1))[0] == 5, "--no-backup did not store")
        # A game that can only be read.
        os.chmod(folder.name(2), 0o444)
        if os.geteuid() != 0:
            program.fails(["set", "2", "1=5"], folder.path, failed,
                          "cannot be opened for writing", folder)
    finally:
        folder.remove()


def test_errors(program):
    folder = Folder({1: saved_game("One", [0] * 20), 2: saved_game("Two", [1] * 20),
                     5: saved_game("Five", [2] * 20)[:600]})
    usage, missing = STATUS["statusUsage"], STATUS["statusMissingGame"]
    unknown, failed = STATUS["statusUnknownItem"], STATUS["statusInputOutput"]
    bad_text = os.path.join(folder.path, "bad.txt")
    cases = [
        (["list", "--frob"], usage, "unknown option '--frob'"),
        (["list", "a", "b"], usage, "too many operands"),
        (["list", "/nonexistent/saves"], usage, "cannot use the directory '/nonexistent/"),
        (["list", "--no-backup"], usage, "list: takes no option '--no-backup'"),
        (["items", "."], usage, "too many operands"),
        (["show"], usage, "too few operands"),
        (["show", "0"], usage, "'0' is no game number"),
        (["show", "1000"], usage, "'1000' is no game number"),
        (["show", "x\x1b[2J"], usage, "'x\\033[2J' is no game number"),
        (["show", "3"], missing, "DRAV_003.SAV: no such saved game"),
        (["show", "5"], failed, "DRAV_005.SAV: too short"),
        (["set", "1"], usage, "set needs SLOT=ITEM"),
        (["set", "1", "21=0"], usage, "the slots are 1 to 20"),
        (["set", "1", "0=0"], usage, "the slots are 1 to 20"),
        (["set", "1", "2=0", "2=1"], usage, "given twice"),
        (["set", "1", "2=0", "dir", "3=1"], usage, "'dir' is no SLOT=ITEM"),
        (["set", "1", "2=0", "--from", "x"], usage, "not both"),
        (["set", "1", "--from"], usage, "needs a FILE"),
        (["set", "1", "--json", "2=0"], usage, "takes no option '--json'"),
        (["set", "3", "1=0"], missing, "DRAV_003.SAV: no such saved game"),
        (["set", "5", "1=0"], failed, "DRAV_005.SAV: too short"),
        (["set", "1", "1=cheez"], unknown, "slot 1: 'cheez': no item has that name"),
        (["set", "1", "1=ches"], unknown, "'dravedit items' lists them"),
        (["set", "1", "1=letter"], unknown, "14 letter, 15 letter, 16 letter, 17 letter"),
        (["set", "1", "1=lett"], unknown, "begins so: 14 letter, 15 letter, 16 letter, "
         "17 letter, 33 lettuce"),
        (["set", "1", "1=176"], unknown, "no item has the number 176"),
        (["set", "1", "1=-2"], unknown, "no item has the number -2"),
        (["set", "1", "--from", "/nonexistent/x"], failed, "/nonexistent/x: No such file"),
        (["set", "1", "--from", bad_text], unknown, "bad.txt:2: the number 0 is 'onion', "
         "not 'cheese'"),
        (["copy", "1"], usage, "too few operands"),
        (["copy", "1", "3"], missing, "DRAV_003.SAV: no such saved game"),
        (["copy", "3", "1"], missing, "DRAV_003.SAV: no such saved game"),
        (["copy", "1", "5"], failed, "DRAV_005.SAV: too short"),
    ]
    texts = [("{}", "JSON is not read here"), ("1 0\n", "slot 2 is missing"),
             ("1 0\n1 0\n", ":2: the slot is given twice"), ("21 0\n", ":1: the line does not"),
             ("1 500\n", ":1: no item has the number 500"), ("1 onion Food\n2\n", ":2: no item"),
             ("1 0 \x1b[2Jx\n", "is 'onion', not '\\033[2Jx'")]
    try:
        with open(bad_text, "w") as file:
            file.write("# slot\titem\n1\t0\tcheese\tFood\n")
        for arguments, status, cause in cases:
            program.fails(arguments, folder.path, status, cause, folder)
        for text, cause in texts:
            program.fails(["set", "1", "--from", "-"], folder.path, unknown, cause, folder,
                          stdin=text.encode())
        # Standard output that takes nothing.
        with open("/dev/full", "wb") as full:
            result = subprocess.run([program.path, "items"], stdout=full, stderr=subprocess.PIPE)
        check(result.returncode == failed and b"standard output" in result.stderr,
              f"items > /dev/full: {result.returncode} {result.stderr!r}")
    finally:
        folder.remove()


TESTS = {"output": test_output, "set": test_set, "store": test_store, "errors": test_errors}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in TESTS:
        sys.exit(__doc__)
    try:
        TESTS[sys.argv[1]](Program(os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])))
    except Failure as failure:
        print(f"FAILED: {failure}")
        sys.exit(1)
    print("passed")


if __name__ == "__main__":
    main()
