#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""File faults in the real program, in tmux: failed file operations injected by
a library loaded before the C library, and damaged files and directories where
saved games belong. Every case ends or goes on as it should, never shows a
failure as a success, and changes no byte of any file outside 617 to 656.

    fault_test.py GROUP DRAVEDIT FAULT_LIBRARY

GROUP: open, seek, read, write, sync, close (injected faults, each with EIO, ENOSPC
and EACCES), real-files, read-only, slot-values, changed (the saved game changed
by another program between the load and the store), fifo (a FIFO renamed over
a save just before it is opened), backup (what stands at the backup's name, a
backup that cannot be made, and a slow copy changed, stopped or killed). Exits 77 (skipped) when tmux is not
installed, and fails instead when CI=true.
"""

import contextlib
import fcntl
import os
import shutil
import signal
import struct
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
from tmux_run import LIST_COLUMN, LIST_ROW, Run, open_game  # noqa: E402
from tmux_test import (Failure, Pane, check, run_command,  # noqa: E402
                       run_test_named_on_command_line, saved_game, wait_for_file)

ERRNOS = ("EIO", "ENOSPC", "EACCES")
NOBODY = 65534

OPENING = "Error opening file."
WRITING = "Error writing file."
TOO_SHORT = "Saved game file is too short or unreadable."
NO_SAVES = "No saved games present in current directory."
CHANGED = "Saved game file was changed by another program."
IN_USE = "Saved game file is in use by another program."
READ_ONLY = "This saved game file is read-only."
STORED_NOT_CLOSED = "The saved game was stored, but closing its file failed."

FIRST = saved_game("At the old mill", [0, 2, 3] + [-1] * 17)
SECOND_SLOTS = [4, 9, 30] + [-1] * 17
SECOND = saved_game("In the crystal caves", SECOND_SLOTS)
# The second game after its first slot became Food's first item, 0.
SECOND_EDITED = saved_game("In the crystal caves", [0] + SECOND_SLOTS[1:])

LONGEST_SHOWN = 45
CUT_MARK = "\u00bb"


def as_listed(description):
    """A description as the chooser's list shows it: at most 45 cells, the
    last of them the cut mark where it is longer."""
    if len(description) <= LONGEST_SHOWN:
        return description
    return description[:LONGEST_SHOWN - 1] + CUT_MARK


def edit_first_slot(run):
    """In the editor: slot 1 becomes Food's first item."""
    run.pane.click_text("Edit item", 2)
    # The category buttons stand in one row, below the caption and the list.
    row, _ = run.pane.wait_for_text("Animation")
    run.pane.click(row, run.pane.lines()[row - 1].find("Food") + 2)
    run.pane.wait_for(
        "the Food list", lambda lines: lines[1][9:13] == "Food" and "\u2502 onion " in lines[3])
    run.pane.click_text("Save changes", 2)
    run.pane.wait_for_text("Edit item")


def store_after_edit(run):
    open_game(run, 2)
    run.pane.wait_for_text("Edit item")
    edit_first_slot(run)
    run.pane.click_text("Save changes", 2)


def store_twice(run):
    """An edit stored, then game 2 stored again as it now is."""
    store_after_edit(run)
    open_game(run, 2)
    run.pane.wait_for_text("Edit item")
    run.pane.click_text("Save changes", 2)


# Where a run is taken before the fault shows: the chooser's scan, the load
# of game 2, the store of game 2 after an edit, or a second store after it.
STAGES = {
    "scan": lambda run: None,
    "load": lambda run: open_game(run, 2),
    "store": store_after_edit,
    "second store": store_twice,
}

# op: (stage, fault settings, message or None where the program goes on). A
# message at a store is followed by the editor again, and a second save once
# the fault has passed. The runs make no backups, whose copy would take its
# own seeks and reads of the save.
INJECTED = {
    "open": [
        ("scan", {"DRAV_FAULT_AT": 1}, OPENING),
        # The load opens the game for reading only, after the scan's two.
        ("load", {"DRAV_FAULT_AT": 3}, OPENING),
        ("store", {"DRAV_FAULT_STREAMS": "update"}, OPENING),
    ],
    "seek": [
        # A block that cannot be reached is as good as missing.
        ("load", {"DRAV_FAULT_STREAMS": "read"}, TOO_SHORT),
        ("store", {"DRAV_FAULT_STREAMS": "update"}, TOO_SHORT),
        ("store", {"DRAV_FAULT_STREAMS": "update", "DRAV_FAULT_AT": 2}, WRITING),
    ],
    "read": [
        # After the scan's reads of the two descriptions.
        ("load", {"DRAV_FAULT_STREAMS": "read", "DRAV_FAULT_AT": 3, "DRAV_FAULT_ONWARD": 1},
         TOO_SHORT),
    ],
    "write": [
        ("store", {"DRAV_FAULT_STREAMS": "update"}, WRITING),
        # Half the block written, then put back.
        ("store", {"DRAV_FAULT_STREAMS": "update", "DRAV_FAULT_PARTIAL": 1}, WRITING),
        ("second store", {"DRAV_FAULT_STREAMS": "update", "DRAV_FAULT_AT": 2}, WRITING),
    ],
    "sync": [
        ("store", {}, WRITING),
    ],
    "close": [
        # After the block is on the disk: the file is stored all the same, and
        # the message says so.
        ("store", {"DRAV_FAULT_STREAMS": "update"}, STORED_NOT_CLOSED),
        # What was read is in hand when a reading close fails.
        ("store", {"DRAV_FAULT_STREAMS": "read"}, None),
        ("store", {"DRAV_FAULT_STREAMS": "read", "DRAV_FAULT_AT": 3}, None),
    ],
}


def recover_from_message(run, message):
    """A failed save's message on the cleared screen; after its key the editor
    comes back with the edit marked, and the program goes on."""
    row_column = run.pane.wait_for_text(message)
    run.pane.wait_for_text("Press a key...")
    check(row_column == (1, 1), f"{message!r} is not at the top left")
    run.pane.tmux("send-keys", "-l", "x")
    run.pane.wait_for_text("Edit item")
    check(not os.path.exists(run.path("status")), "the program ended")


@contextlib.contextmanager
def reported(run, what):
    """Closes the run at the end; a failure in it names what was tried and
    shows the file operations logged."""
    try:
        yield
    except Failure as failure:
        raise Failure(f"{what}: {failure}\nfile operations:\n{run.log()}")
    finally:
        run.close()


def injected_case(program, library, op, stage, settings, message, error, number):
    environment = {"LD_PRELOAD": library, "ASAN_OPTIONS": "verify_asan_link_order=0",
                   "DRAV_FAULT_OP": op, "DRAV_FAULT_ERRNO": error}
    environment.update({key: str(value) for key, value in settings.items()})
    files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
    run = Run(f"{op}{number}-{error}", files)
    environment["DRAV_FAULT_LOG"] = run.path("log")
    run.start(f"{program} --no-backup", environment)
    with reported(run, f"{op} fault {settings} with {error} at the {stage}"):
        STAGES[stage](run)
        if message == STORED_NOT_CLOSED:
            run.pane.wait_for_text(message)
            run.pane.tmux("send-keys", "-l", "x")
            run.pane.wait_for_text("Quit editor")
            check(f"FAULT {op} {error}" in run.log(), f"the {op} fault was never made")
            check(run.snapshot()["DRAV_002.SAV"] == SECOND_EDITED, "the edit is not on the disk")
            run.quit_from_chooser()
            run.check_files({"DRAV_002.SAV": SECOND_EDITED})
        elif message is not None and stage in ("store", "second store"):
            recover_from_message(run, message)
            check(f"FAULT {op} {error}" in run.log(), f"the {op} fault was never made")
            check(run.snapshot()["DRAV_002.SAV"] in (SECOND, SECOND_EDITED),
                  "the game is neither as it was nor stored")
            if stage == "second store":
                check(run.snapshot()["DRAV_002.SAV"] == SECOND_EDITED,
                      "the first store did not happen")
            run.pane.click_text("Save changes", 2)
            run.pane.wait_for_text("Quit editor")
            check(run.snapshot()["DRAV_002.SAV"] == SECOND_EDITED,
                  "the save after the fault did not store the edit")
            run.quit_from_chooser()
            run.check_files({"DRAV_002.SAV": SECOND_EDITED})
        elif message is not None:
            run.end_on_message(message)
            check(f"FAULT {op} {error}" in run.log(), f"the {op} fault was never made")
            run.check_files()
        else:
            check(run.pane.wait_for_text("Quit editor"), "the chooser did not come back")
            check(f"FAULT {op} {error}" in run.log(), f"the {op} fault was never made")
            run.quit_from_chooser()
            after = run.snapshot()
            check(after["DRAV_002.SAV"] == SECOND_EDITED, "the store did not happen")
            check(after["DRAV_001.SAV"] == FIRST, "DRAV_001.SAV changed")


def test_injected(op, program, library):
    for number, (stage, settings, message) in enumerate(INJECTED[op], start=1):
        for error in ERRNOS:
            injected_case(program, library, op, stage, settings, message, error, number)


def test_removed_files(program):
    files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
    run = Run("removed-before-load", files).start(program)
    try:
        run.pane.wait_for_text("In the crystal caves")
        os.remove(run.path("DRAV_002.SAV"))
        run.before.pop("DRAV_002.SAV")
        open_game(run, 2)
        run.end_on_message(OPENING)
        run.check_files()
    finally:
        run.close()

    run = Run("removed-before-store", files).start(program)
    try:
        open_game(run, 2)
        run.pane.wait_for_text("Edit item")
        os.remove(run.path("DRAV_002.SAV"))
        run.before.pop("DRAV_002.SAV")
        edit_first_slot(run)
        run.pane.click_text("Save changes", 2)
        recover_from_message(run, OPENING)
        run.pane.click_text("Discard changes", 2)
        run.quit_from_chooser()
        run.check_files()
    finally:
        run.close()


def not_a_file(run, name, kind):
    path = run.path(name)
    os.remove(path)
    run.before.pop(name)
    if kind == "directory":
        os.mkdir(path)
    elif kind == "fifo":
        os.mkfifo(path)
    else:
        os.symlink(name, path)


def test_not_files(program):
    """A directory, a FIFO or a symbolic link to itself, named like a save, is
    no save: the scan stops before it, and nothing waits for it."""
    for kind in ("directory", "fifo", "loop"):
        for name, outcome in (("DRAV_001.SAV", NO_SAVES), ("DRAV_002.SAV", None)):
            files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND, "DRAV_003.SAV": FIRST}
            run = Run(f"{kind}-{name[5:8]}", files)
            not_a_file(run, name, kind)
            run.start(program)
            try:
                if outcome:
                    run.end_on_message(outcome)
                else:
                    check(run.chooser_lines() == ["At the old mill"],
                          f"the list is not game 1 alone: {run.chooser_lines()}")
                    run.quit_from_chooser()
                run.check_files()
                check(os.path.lexists(run.path(name)) and not os.path.isfile(run.path(name)),
                      f"{name} was replaced")
            except Failure as failure:
                raise Failure(f"{name} as a {kind}: {failure}")
            finally:
                run.close()


def short_files():
    full = saved_game("Whole game", [5, 6, 7] + [-1] * 17)
    return {
        "DRAV_001.SAV": b"",
        "DRAV_002.SAV": b"b" * 79,
        "DRAV_003.SAV": b"c" * 80,
        "DRAV_004.SAV": full[:616],
        "DRAV_005.SAV": full[:656],
        "DRAV_006.SAV": full[:657],
    }


def test_short_files(program):
    """Files of 0, 79, 80, 616 and 656 bytes are listed by what they hold and
    refused when opened; one of 657 bytes is edited as a whole game."""
    files = short_files()
    shown = ["", "b" * 79, "c" * 80, "Whole game", "Whole game", "Whole game"]
    for line in range(1, 6):
        run = Run(f"short-{line}", files).start(program)
        try:
            lines = run.chooser_lines()
            for number, (seen, expected) in enumerate(zip(lines, shown), start=1):
                check(seen == as_listed(expected), f"line {number} shows {seen!r}")
            check(len(lines) == 6, f"{len(lines)} lines listed, not 6")
            open_game(run, line)
            run.end_on_message(TOO_SHORT)
            run.check_files()
        except Failure as failure:
            raise Failure(f"{len(files[f'DRAV_{line:03d}.SAV'])} bytes: {failure}")
        finally:
            run.close()

    run = Run("short-657", files).start(program)
    try:
        open_game(run, 6)
        run.pane.wait_for_text("Edit item")
        edit_first_slot(run)
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("Quit editor")
        edited = bytearray(files["DRAV_006.SAV"])
        edited[617:619] = struct.pack("<h", 0)
        run.check_files({"DRAV_006.SAV": bytes(edited)})
        check(run.snapshot()["DRAV_006.SAV"] == bytes(edited), "the 657-byte game was not stored")
        run.quit_from_chooser()
    finally:
        run.close()


def test_description_without_nul(program):
    """Eighty description bytes and no NUL: one line, within those 80 bytes,
    and the game can be edited as any other."""
    description = bytes(range(0x41, 0x41 + 26)) * 3 + b"!?"
    data = bytearray(saved_game("", [7] + [-1] * 19))
    data[:80] = description
    files = {"DRAV_001.SAV": bytes(data), "DRAV_002.SAV": SECOND}
    run = Run("no-nul", files).start(program)
    try:
        lines = run.chooser_lines()
        check(len(lines) == 2 and lines[1] == "In the crystal caves",
              f"the 80-byte description took more than its line: {lines}")
        check(lines[0] == as_listed(description.decode()),
              f"the 80-byte description shows as {lines[0]!r}")
        open_game(run, 1)
        run.pane.wait_for_text("Edit item")
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("Quit editor")
        run.check_files()
        check(run.saves() == run.before, "storing the unchanged game changed a file")
        run.quit_from_chooser()
    finally:
        run.close()


def test_names_in_small_letters(program, library):
    """Saves named in small letters among other files: each scan of the
    chooser reads the directory once, however many saves it lists."""
    files = {f"drav_{n:03d}.sav": saved_game(f"Game {n}", [n] + [-1] * 19) for n in range(1, 6)}
    files.update({f"other{n}.dat": b"" for n in range(20)})
    run = Run("small-letters", files)
    run.start(program, {"LD_PRELOAD": library, "ASAN_OPTIONS": "verify_asan_link_order=0",
                        "DRAV_FAULT_LOG": run.path("log")})
    with reported(run, "names in small letters"):
        check(run.chooser_lines() == [f"Game {n}" for n in range(1, 6)],
              f"the list is {run.chooser_lines()}")
        readings = run.log().count("opendir")
        check(readings == 1, f"the scan read the directory {readings} times")
        open_game(run, 3)
        run.pane.wait_for_text("Edit item")
        run.pane.click_text("Discard changes", 2)
        run.pane.wait_for_text("Quit editor")
        check(run.chooser_lines() == [f"Game {n}" for n in range(1, 6)],
              f"the list is {run.chooser_lines()} after the discard")
        readings = run.log().count("opendir")
        # Two for the load of game 3 by its name in small letters (to open it,
        # then to ask whether it may be written), one for the new scan.
        check(readings == 4, f"the directory was read {readings} times by two scans and a load")
        run.quit_from_chooser()
        run.check_files()


def test_real_files(program, library):
    test_names_in_small_letters(program, library)
    test_removed_files(program)
    test_not_files(program)
    test_short_files(program)
    test_description_without_nul(program)


def test_read_only(program, _library):
    """A read-only save is listed and loaded with its mark; an edit is refused
    at once with the reason, and Save leaves with nothing written. Once the
    file may be written, the game is edited and stored. As root the program
    runs as nobody, for whom the mode counts."""
    files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
    run = Run("read-only", files)
    os.chmod(run.path("DRAV_002.SAV"), 0o444)
    prefix = ""
    binary = program
    if os.geteuid() == 0:
        binary = run.path("dravedit")
        shutil.copy(program, binary)
        os.chmod(binary, 0o755)
        os.chown(run.path("DRAV_002.SAV"), NOBODY, NOBODY)
        os.chmod(run.directory, 0o777)
        run.before = run.snapshot()
        run.before.pop("dravedit")
        prefix = f"setpriv --reuid={NOBODY} --regid={NOBODY} --clear-groups "
    run.start(prefix + binary)
    try:
        open_game(run, 2)
        run.pane.wait_for_text("Read-only file")
        run.pane.click_text("Edit item", 2)
        recover_from_message(run, READ_ONLY)
        check(run.pane.lines()[LIST_ROW - 1][LIST_COLUMN - 5] != "*", "slot 1 is marked")
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("Quit editor")
        after = run.saves()
        after.pop("dravedit", None)
        check(after == run.before, "a file changed")
        os.chmod(run.path("DRAV_002.SAV"), 0o644)
        open_game(run, 2)
        run.pane.wait_for_text("Edit item")
        check("Read-only file" not in "".join(run.pane.lines()), "still shown read-only")
        edit_first_slot(run)
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("Quit editor")
        check(run.saves()["DRAV_002.SAV"] == SECOND_EDITED, "the save did not store the edit")
        check(run.snapshot().get("DRAV_002.BAK") == SECOND, "the backup is not the game as it was")
        run.quit_from_chooser()
    finally:
        run.close()


SLOT_VALUES = [-32768, -2, 176, 255, 256, 1000, 32767, -1, 0, 175, 29, -256, 0x7F00, 1, 2, 3, 4, 5,
               6, 7]


def test_slot_values(program, _library):
    """Values outside the catalogue are loaded, named by their number, kept by
    the picker when it opens on them, and stored back unchanged."""
    data = saved_game("Odd slots", SLOT_VALUES)
    run = Run("slot-values", {"DRAV_001.SAV": data}).start(program)
    try:
        open_game(run, 1)
        run.pane.wait_for_text("Edit item")
        lines = run.pane.lines()
        for slot, value in enumerate(SLOT_VALUES[:7]):
            check(f"* UNKNOWN ITEM {value} *" in lines[LIST_ROW - 1 + slot],
                  f"slot {slot + 1} does not show {value}: {lines[LIST_ROW - 1 + slot]!r}")
        check("* NOTHING *" in lines[LIST_ROW - 1 + 7], "slot 8 is not shown empty")
        run.pane.click(LIST_ROW, LIST_COLUMN)
        run.pane.click_text("Edit item", 2)
        run.pane.wait_for_text("Animation")
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("* UNKNOWN ITEM -32768 *")
        run.pane.click_text("Save changes", 2)
        run.pane.wait_for_text("Quit editor")
        check(run.saves() == run.before, "the stored slots differ from the loaded ones")
        run.quit_from_chooser()
    finally:
        run.close()


def second_editor(run, program):
    """Another start of the program on the same saved games; its own directory
    only holds what the shell records of it."""
    other = Run(f"{run.name}-second", {})
    other.program = program
    other.pane = Pane(other.name, run.directory, run_command(program, other.directory))
    return other


def test_two_editors(program):
    """Both open game 2; the first stores an edit, then the second, which
    loaded the game before that store, is refused and the edit stays."""
    files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
    first = Run("two-editors", files).start(program)
    second = second_editor(first, program)
    try:
        open_game(first, 2)
        first.pane.wait_for_text("Edit item")
        open_game(second, 2)
        second.pane.wait_for_text("Edit item")
        edit_first_slot(first)
        first.pane.click_text("Save changes", 2)
        first.pane.wait_for_text("Quit editor")
        second.pane.click_text("Save changes", 2)
        recover_from_message(second, CHANGED)
        second.pane.click_text("Discard changes", 2)
        second.quit_from_chooser()
        first.check_files({"DRAV_002.SAV": SECOND_EDITED})
        check(first.snapshot()["DRAV_002.SAV"] == SECOND_EDITED, "the first editor's store is lost")
        first.quit_from_chooser()
    except Failure as failure:
        raise Failure(f"two editors: {failure}")
    finally:
        second.close()
        first.close()


def rename_first_over_second(run):
    os.replace(run.path("DRAV_001.SAV"), run.path("DRAV_002.SAV"))
    run.before = {"DRAV_002.SAV": FIRST}


def remove_exact_name(run):
    os.remove(run.path("DRAV_002.SAV"))
    run.before.pop("DRAV_002.SAV")


def hold_lock(run):
    """Another program in the middle of its own store of game 2, for as long as
    the test runs."""
    run.held = open(run.path("DRAV_002.SAV"), "r+b")
    fcntl.lockf(run.held, fcntl.LOCK_EX | fcntl.LOCK_NB)


def hold_shared_lock(run):
    """A reader of game 2."""
    run.held = open(run.path("DRAV_002.SAV"), "rb")
    fcntl.lockf(run.held, fcntl.LOCK_SH | fcntl.LOCK_NB)


def hold_flock(run):
    """Another program that keeps game 2 to itself by flock."""
    run.held = open(run.path("DRAV_002.SAV"), "r+b")
    fcntl.flock(run.held, fcntl.LOCK_EX | fcntl.LOCK_NB)


def hold_shared_flock(run):
    run.held = open(run.path("DRAV_002.SAV"), "rb")
    fcntl.flock(run.held, fcntl.LOCK_SH | fcntl.LOCK_NB)


def touch(run):
    os.utime(run.path("DRAV_002.SAV"))


def same_mode(run):
    os.chmod(run.path("DRAV_002.SAV"), os.stat(run.path("DRAV_002.SAV")).st_mode & 0o7777)


TWO_GAMES = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}

# What another program does between the load of game 2 and its store, and
# what the store then says: None where it goes through. A lock that is only
# held keeps the store waiting, then refused; once it is given up, the next
# Save stores.
CHANGES = {
    "renamed over": (TWO_GAMES, rename_first_over_second, CHANGED),
    "exact name removed": (
        {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND, "drav_002.sav": saved_game("Other", [8] * 20)},
        remove_exact_name, CHANGED),
    "locked": (TWO_GAMES, hold_lock, IN_USE),
    "locked by flock": (TWO_GAMES, hold_flock, IN_USE),
    "touched": (TWO_GAMES, touch, None),
    "mode set again": (TWO_GAMES, same_mode, None),
    "read with a shared lock": (TWO_GAMES, hold_shared_lock, None),
    "read with a shared flock": (TWO_GAMES, hold_shared_flock, None),
}


def test_changed(program, _library):
    test_two_editors(program)
    for what, (files, change, message) in CHANGES.items():
        run = Run(what.replace(" ", "-"), files).start(program)
        try:
            open_game(run, 2)
            run.pane.wait_for_text("Edit item")
            change(run)
            edit_first_slot(run)
            run.pane.click_text("Save changes", 2)
            if message == CHANGED:
                recover_from_message(run, CHANGED)
                run.check_files()
                run.pane.click_text("Discard changes", 2)
                # Game 1 renamed over game 2 leaves no game 1 for the chooser.
                if os.path.exists(run.path("DRAV_001.SAV")):
                    run.quit_from_chooser()
                else:
                    run.end_on_message(NO_SAVES)
                run.check_files()
                continue
            if message == IN_USE:
                recover_from_message(run, IN_USE)
                run.check_files()
                run.held.close()
                run.pane.click_text("Save changes", 2)
            run.pane.wait_for_text("Quit editor")
            check(run.saves()["DRAV_002.SAV"] == SECOND_EDITED, "the edit was not stored")
            run.quit_from_chooser()
        except Failure as failure:
            raise Failure(f"{what}: {failure}")
        finally:
            if hasattr(run, "held"):
                run.held.close()
            run.close()


def test_fifo(program, library):
    """A FIFO renamed over a save after its name was looked up and before it
    is opened: no open waits for a writer; the save counts as missing."""
    for at, stage in ((2, "scan"), (3, "load")):
        files = {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND}
        run = Run(f"fifo-{stage}", files)
        environment = {"LD_PRELOAD": library, "ASAN_OPTIONS": "verify_asan_link_order=0",
                       "DRAV_FAULT_FIFO_AT": at, "DRAV_FAULT_LOG": run.path("log")}
        run.start(program, environment)
        with reported(run, f"FIFO at the {stage}"):
            STAGES[stage](run)
            run.end_on_message(OPENING)
            check("FIFO" in run.log(), "no FIFO was put in place")
            run.before.pop("DRAV_002.SAV")
            run.check_files()


GROUPS = {op: (lambda op: lambda program, library: test_injected(op, program, library))(op)
          for op in INJECTED}
BACKUP_QUESTION = "The backup file could not be written. Save without a backup?"
OLD_BACKUP = saved_game("An older backup", [7] * 20)
# Four of the copy's pieces of 128 KiB: with a slow disk, time to act while
# the copy runs.
PIECE = 128 << 10
LARGE = (SECOND + bytes(range(256)) * (4 * PIECE // 256))[:4 * PIECE]
LARGE_EDITED = SECOND_EDITED + LARGE[len(SECOND):]
SLOW_MS = 400


def no_copy_left(run, name="DRAV_002.BAK.tmp"):
    check(not os.path.lexists(run.path(name)), f"{name} was left")


def test_links_at_backup(program):
    """A backup's name that is a hard link to the save, or to another file of
    the user: the save keeps every byte but the block, the other file every
    byte, and the backup is the game as loaded."""
    for what, target in (("the save", "DRAV_002.SAV"), ("another file", "notes.txt")):
        run = Run(f"linked-to-{target[:5]}",
                  {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND, "notes.txt": b"my notes\n" * 90})
        os.link(run.path(target), run.path("DRAV_002.BAK"))
        run.start(program)
        try:
            store_after_edit(run)
            run.pane.wait_for_text("Quit editor")
            after = run.snapshot()
            check(after["DRAV_002.SAV"] == SECOND_EDITED, "the game is not the edit alone")
            check(after["DRAV_002.BAK"] == SECOND, "the backup is not the game as loaded")
            check(after["notes.txt"] == b"my notes\n" * 90, "the other file changed")
            check(os.stat(run.path("DRAV_002.BAK")).st_nlink == 1, "the backup is still a link")
            no_copy_left(run)
            run.quit_from_chooser()
        except Failure as failure:
            raise Failure(f"a backup linked to {what}: {failure}")
        finally:
            run.close()


def test_private_backup(program):
    """A save of mode 0600 gives a backup of mode 0600 under umask 000."""
    run = Run("private", {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND})
    os.chmod(run.path("DRAV_002.SAV"), 0o600)
    run.start(f"sh -c 'umask 000; exec {program}'")
    run.program = program
    try:
        store_after_edit(run)
        run.pane.wait_for_text("Quit editor")
        mode = os.stat(run.path("DRAV_002.BAK")).st_mode & 0o7777
        check(mode == 0o600, f"the backup's mode is {mode:o}")
        run.quit_from_chooser()
    finally:
        run.close()


def test_backup_not_made(program, library):
    """A full disk and the file size limit: the question; the old backup
    stands as it was and no copy is left; No gives the editor back with the
    edit, Yes stores without the backup."""
    ways = {
        "full disk": ("", {"LD_PRELOAD": library, "ASAN_OPTIONS": "verify_asan_link_order=0",
                           "DRAV_FAULT_OP": "write", "DRAV_FAULT_STREAMS": "backup",
                           "DRAV_FAULT_ERRNO": "ENOSPC", "DRAV_FAULT_ONWARD": 1}),
        "file size limit": (f"prlimit --fsize={len(SECOND) - 100} ", {}),
    }
    for what, (prefix, environment) in ways.items():
        run = Run(what.replace(" ", "-"),
                  {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": SECOND, "DRAV_002.BAK": OLD_BACKUP})
        environment = dict(environment, DRAV_FAULT_LOG=run.path("log")) if environment else {}
        run.start(prefix + program, environment)
        with reported(run, what):
            store_after_edit(run)
            run.pane.wait_for_text(BACKUP_QUESTION)
            check(run.snapshot() == run.before, "a file changed before the answer")
            no_copy_left(run)
            run.pane.tmux("send-keys", "Escape")
            run.pane.wait_for_text("Edit item")
            check(run.pane.lines()[LIST_ROW - 1][LIST_COLUMN - 5] == "*", "the edit is not kept")
            run.pane.click_text("Save changes", 2)
            run.pane.wait_for_text(BACKUP_QUESTION)
            run.pane.tmux("send-keys", "-l", "y")
            run.pane.wait_for_text("Quit editor")
            after = run.snapshot()
            check(after["DRAV_002.SAV"] == SECOND_EDITED, "Yes did not store the edit")
            check(after["DRAV_002.BAK"] == OLD_BACKUP, "the old backup changed")
            no_copy_left(run)
            run.quit_from_chooser()


def start_slow_copy(name, program, library):
    run = Run(name, {"DRAV_001.SAV": FIRST, "DRAV_002.SAV": LARGE, "DRAV_002.BAK": OLD_BACKUP})
    run.start(program, {"LD_PRELOAD": library, "ASAN_OPTIONS": "verify_asan_link_order=0",
                        "DRAV_FAULT_SLOW_MS": SLOW_MS, "DRAV_FAULT_LOG": run.path("log")})
    store_after_edit(run)
    deadline = time.monotonic() + 20
    while "backup write" not in run.log():
        check(time.monotonic() < deadline, "the copy did not begin")
        time.sleep(0.02)
    return run


def test_slow_copy(program, library):
    """While a slow copy runs: another game renamed over the save refuses the
    store, with the edit kept; SIGTERM ends the program within a piece, and
    SIGKILL leaves a copy that the next run replaces. The old backup and the
    save stay as they were."""
    run = start_slow_copy("renamed-during-copy", program, library)
    with reported(run, "renamed during the copy"):
        os.replace(run.path("DRAV_001.SAV"), run.path("DRAV_002.SAV"))
        recover_from_message(run, CHANGED)
        check(run.pane.lines()[LIST_ROW - 1][LIST_COLUMN - 5] == "*", "the edit is not kept")
        after = run.snapshot()
        check(after["DRAV_002.SAV"] == FIRST, "the game renamed over the save was written")
        check(after["DRAV_002.BAK"] == OLD_BACKUP, "the old backup changed")
        no_copy_left(run)

    run = start_slow_copy("terminated-during-copy", program, library)
    with reported(run, "SIGTERM during the copy"):
        os.kill(run.pid(), signal.SIGTERM)
        status = wait_for_file(run.path("status"))
        check(status == "1", f"exit status {status}, not 1")
        check(open(run.path("before")).read() == open(run.path("after")).read(),
              "terminal settings not restored")
        # Sent once the first piece was written: the end comes within the next.
        pieces = run.log().count("backup write")
        check(pieces <= 2, f"{pieces} of the copy's {len(LARGE) // PIECE} pieces were written")
        after = run.snapshot()
        check(after["DRAV_002.SAV"] == LARGE, "the save changed")
        check(after["DRAV_002.BAK"] == OLD_BACKUP, "the old backup changed")
        no_copy_left(run)

    run = start_slow_copy("killed-during-copy", program, library)
    with reported(run, "SIGKILL during the copy"):
        os.kill(run.pid(), signal.SIGKILL)
        wait_for_file(run.path("status"))
        after = run.snapshot()
        check(after["DRAV_002.SAV"] == LARGE, "the save changed")
        check(after["DRAV_002.BAK"] == OLD_BACKUP, "the old backup changed")
        left = after.get("DRAV_002.BAK.tmp", b"")
        check(len(left) < len(LARGE), "the copy was whole before the kill")
        run.pane.close()
        for name in ("before", "after", "status"):
            os.remove(run.path(name))
        run.start(program)
        store_after_edit(run)
        run.pane.wait_for_text("Quit editor")
        after = run.snapshot()
        check(after["DRAV_002.SAV"] == LARGE_EDITED, "the next run did not store")
        check(after["DRAV_002.BAK"] == LARGE, "the next run's backup is not the game")
        no_copy_left(run)
        run.quit_from_chooser()


def test_backup(program, library):
    test_links_at_backup(program)
    test_private_backup(program)
    test_backup_not_made(program, library)
    test_slow_copy(program, library)


GROUPS.update({"real-files": test_real_files, "read-only": test_read_only,
               "slot-values": test_slot_values, "changed": test_changed, "fifo": test_fifo,
               "backup": test_backup})


def main():
    run_test_named_on_command_line(GROUPS, __doc__, 2, "file fault tests")


if __name__ == "__main__":
    main()
