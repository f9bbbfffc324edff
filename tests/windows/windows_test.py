#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The Windows tests: dravedit.exe under Wine, in a Wine prefix of the test's
own in a temporary folder, with WINEDEBUG=-all.

Wine runs from a pseudo-terminal, not in wineconsole under Xvfb: from a
terminal Wine gives the program a console of its own (conhost, the same
console code that wineconsole shows in a window), with screen buffers, input
events and the whole console API, and needs no X server, window manager or
fonts; its size is the terminal's, set to the cell. The input comes from
tests/windows/console_driver.cpp, which starts dravedit.exe in the same
console and writes keys and mouse events into the console's input buffer
(WriteConsoleInputW), reading the screen back from the program's screen
buffer (ReadConsoleOutputW). Both follow the steps of a case (steps.h), and so
does the scripted machine of the native build (windows_screen_reference, from
$DRAV_NATIVE_BUILD_DIR, default build/, built there if missing), whose
display at each dump the console must show cell for cell.

    tests/windows/windows_test.py WINDOWS_BUILD_DIR GROUP

Each check prints PASS or FAIL; the last line counts them. Where Wine is
missing the group is skipped (status 77); with CI=true it fails instead.
"""
import fcntl
import os
import pathlib
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import driver  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
NATIVE_BUILD = pathlib.Path(os.environ.get("DRAV_NATIVE_BUILD_DIR", ROOT / "build"))
# What Wine's first start in a fresh prefix takes, and more.
RUN_SECONDS = 240
# How long the session outlasts its last program: longer than any pause
# between two runs of a group, and short, should a group be killed before it
# ends the session itself.
SESSION_SECONDS = 60

DESCRIPTION_BYTES = 80
GAME_STATE = (b"game state " * 60)[:537]
MORE_STATE = (b"more state " * 5)[:43]
EMPTY = -1

tally = driver.Tally()
check = tally.check


def save_bytes(description, slots):
    """A saved game of 700 bytes: the description NUL-padded to 80 bytes, game
    state around the 20 little-endian slots at 617."""
    slots = list(slots) + [EMPTY] * (20 - len(slots))
    block = b"".join(struct.pack("<H", value & 0xFFFF) for value in slots)
    return description.encode().ljust(DESCRIPTION_BYTES, b"\0") + GAME_STATE + block + MORE_STATE


FIRST_GAME = save_bytes("At the harbour", [5, 6])


def second_game(item):
    """Game 2 of the typical run with item in slot 5 (98, the teddy bear, as saved)."""
    return save_bytes("Snow fields", [0, 18, EMPTY, 7, item, 1234, EMPTY, 170])


TYPICAL_SAVES = {"DRAV_001.SAV": FIRST_GAME, "DRAV_002.SAV": second_game(98)}
CHEESE = 29


def steps_of(*lines):
    return "".join(line + "\n" for line in lines)


def clicks_with_dumps(*cells):
    return [line for row, column in cells for line in ("dump", f"click {row} {column}")]


def keys_with_dumps(*names):
    return [line for name in names for line in ("dump", f"key {name}")]


TYPICAL_CLICKS = clicks_with_dumps(
    (4, 14),  # line 2: DRAV_002.SAV
    (4, 65),  # Edit game
    (7, 14),  # slot 5
    (4, 65),  # Edit item
    (23, 19),  # Food
    (9, 14),  # cheese
    (4, 65),  # Save changes
    (9, 65),  # Save changes
    (9, 65),  # Quit editor
    (17, 37))  # Yes
# Game 2, slot 5, Food, cheese, save, quit.
TO_CHEESE_BY_KEYS = ["Down", "Return", "Down", "Down", "Down", "Down", "Return", "1", "Down",
                     "Down", "Down", "Down", "Down", "Return"]
QUIT_BY_KEYS = ["Escape", "y"]
ENDED = ["end 1", "signoff 20"]
NO_GAMES = "No saved games present in current directory."


class Wine:
    """Wine in a prefix of its own, and the programs of the Windows build."""

    def __init__(self, build, work):
        self.build = build
        self.prefix = work / "prefix"
        self.env = dict(os.environ)
        self.env.update(WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("DISPLAY", None)
        self.wine = shutil.which("wine")

    def boot(self):
        """One Wine session for the whole group, whose server is started first
        and outlasts each run: a server that Wine starts itself ends the
        session as soon as the last program ends, so each run would start the server, services
        and desktop anew, and a run that started while the last one's session
        was being torn down could be killed with it (status 1, no output).
        wineboot then makes the prefix and starts the session's own programs,
        with nothing of a test's open."""
        started = time.monotonic()
        self.prefix.mkdir()
        booted = self.server(f"-p{SESSION_SECONDS}") and subprocess.run(
            [self.wine, "wineboot", "--init"], env=self.env, timeout=RUN_SECONDS,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL).returncode == 0
        print(f"    wineboot took {time.monotonic() - started:.1f} s", flush=True)
        return booted

    def server(self, option):
        """wineserver with option, for this prefix; whether it did so."""
        server = shutil.which("wineserver")
        if not server:
            return False
        done = subprocess.run([server, option], env=self.env, timeout=RUN_SECONDS,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        return done.returncode == 0

    def end(self):
        """The session killed, and waited for: its server still writes into
        the prefix as it ends, and the prefix is removed next. The server's
        folder for the prefix, which Wine leaves behind in the temporary
        folder (wine-XXXXXX/server-DEVICE-INODE), goes too."""
        self.server("-k")
        self.server("-w")
        if not self.prefix.is_dir():
            return
        status = self.prefix.stat()
        name = f"server-{status.st_dev:x}-{status.st_ino:x}"
        for folder in pathlib.Path(tempfile.gettempdir()).glob("wine-*/" + name):
            shutil.rmtree(folder, ignore_errors=True)
            try:
                folder.parent.rmdir()
            except OSError:
                pass

    def run(self, arguments, cwd, columns=80, rows=25, capture=False):
        """The program from a pseudo-terminal of columns by rows, its output
        drained (conhost draws the console there); with capture, standard
        output and standard error go to files instead and come back."""
        if capture:
            # Into files rather than pipes: a program of the session that the
            # run starts keeps them open, and a pipe would never end.
            with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
                done = subprocess.run([self.wine] + arguments, cwd=cwd, env=self.env,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                      timeout=RUN_SECONDS)
                out.seek(0)
                err.seek(0)
                return done.returncode, out.read(), err.read()
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
        process = subprocess.Popen([self.wine] + arguments, cwd=cwd, env=self.env, stdin=slave,
                                   stdout=slave, stderr=slave, start_new_session=True)
        os.close(slave)
        deadline = time.monotonic() + RUN_SECONDS
        while True:
            ready, _, _ = select.select([master], [], [], 0.2)
            if ready:
                try:
                    if not os.read(master, 65536):
                        break
                except OSError:
                    break
            elif process.poll() is not None:
                break
            if time.monotonic() > deadline:
                process.kill()
                break
        os.close(master)
        return process.wait(), b"", b""


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def native_reference():
    program = NATIVE_BUILD / "tests" / "windows" / "windows_screen_reference"
    if not (NATIVE_BUILD / "CMakeCache.txt").exists():
        subprocess.run(["cmake", "-S", str(ROOT), "-B", str(NATIVE_BUILD)], check=True,
                       stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", str(NATIVE_BUILD), "-j", "6", "--target",
                    "windows_screen_reference"], check=True, stdout=subprocess.DEVNULL)
    return program


class Cases:
    def __init__(self, build, work, wine):
        self.build = build
        self.work = work
        self.wine = wine
        self.reference = None

    def folder(self, name, saves):
        folder = self.work / name
        folder.mkdir(parents=True)
        for file_name, data in saves.items():
            (folder / file_name).write_bytes(data)
        return folder

    def play(self, name, saves, steps, arguments=(), columns=80, rows=25, subfolder=None,
             prepare=None):
        """The steps played to dravedit.exe in a fresh folder of the saves,
        which it works in (or in subfolder, given as its DIR), made ready by
        prepare; the folder."""
        case = self.work / name
        reference_games = self.folder(name + "/games" + (f"/{subfolder}" if subfolder else ""),
                                      saves)
        games = reference_games.parent if subfolder else reference_games
        expected = case / "expected"
        expected.mkdir()
        steps_file = case / "steps"
        steps_file.write_text(steps)
        if self.reference is None:
            self.reference = native_reference()
        if prepare is not None:
            prepare(reference_games)
        made = subprocess.run([str(self.reference), str(steps_file), str(reference_games),
                               str(expected)], capture_output=True, text=True)
        check(f"{name}: the scripted machine follows the steps", made.returncode == 0,
              made.stderr)
        log = case / "driver.log"
        status, _, _ = self.wine.run(
            [str(self.build / "tests" / "windows" / "console_driver.exe"), windows_path(steps_file),
             windows_path(expected), windows_path(log),
             windows_path(self.build / "dravedit.exe")] + list(arguments),
            cwd=games, columns=columns, rows=rows)
        lines = log.read_text(errors="replace").splitlines() if log.exists() else []
        for index, line in enumerate(lines):
            if line.startswith(("PASS ", "FAIL ")):
                detail = []
                for more in lines[index + 1:]:
                    if not more.startswith("    "):
                        break
                    detail.append(more[4:])
                check(f"{name}: {line[5:]}", line.startswith("PASS"), "\n".join(detail))
        check(f"{name}: the console driver plays every step (status {status})",
              status == 0 and bool(lines) and lines[-1].endswith(" 0 failed"))
        return reference_games

    def expect_files(self, name, folder, files):
        """Every file of the folder, byte for byte, and no other."""
        found = sorted(path.name for path in folder.iterdir())
        check(f"{name}: the folder holds {', '.join(sorted(files))}", found == sorted(files),
              f"it holds {', '.join(found)}")
        for file_name, data in files.items():
            path = folder / file_name
            check(f"{name}: {file_name} holds what it should, byte for byte",
                  path.is_file() and path.read_bytes() == data)


def typical_by_mouse(cases):
    folder = cases.play("mouse", TYPICAL_SAVES, steps_of(*TYPICAL_CLICKS, *ENDED))
    cases.expect_files("mouse", folder, {"DRAV_001.SAV": FIRST_GAME,
                                         "DRAV_002.SAV": second_game(CHEESE),
                                         "DRAV_002.BAK": second_game(98)})


def typical_by_keys(cases):
    keys = TO_CHEESE_BY_KEYS + ["F2"] + QUIT_BY_KEYS
    folder = cases.play("keys", TYPICAL_SAVES, steps_of(*keys_with_dumps(*keys), *ENDED))
    cases.expect_files("keys", folder, {"DRAV_001.SAV": FIRST_GAME,
                                        "DRAV_002.SAV": second_game(CHEESE),
                                        "DRAV_002.BAK": second_game(98)})
    # --no-backup: the same run makes no backup; DIR names the folder, whose
    # games are named in small letters.
    saves = {"drav_001.sav": FIRST_GAME, "Drav_002.Sav": second_game(98)}
    folder = cases.play("no-backup", saves, steps_of(*keys_with_dumps(*keys), *ENDED),
                        arguments=["--no-backup", "Saves"], subfolder="Saves")
    cases.expect_files("no-backup", folder, {"drav_001.sav": FIRST_GAME,
                                             "Drav_002.Sav": second_game(CHEESE)})


def browse(cases):
    """The item picker's lists turned by the wheel, a right click that does
    nothing, then both screens left with "Discard changes"."""
    steps = clicks_with_dumps((3, 14), (4, 65), (3, 14), (4, 65), (23, 59)) + [
        "dump", "wheel 10 14 3", "dump", "wheel 10 14 -1", "dump", "right 6 14", "dump",
        "wheel 6 14 2"] + clicks_with_dumps((9, 65), (14, 65), (9, 65), (17, 37)) + ENDED
    folder = cases.play("browse", TYPICAL_SAVES, steps_of(*steps))
    cases.expect_files("browse", folder, TYPICAL_SAVES)
    # The same lists by the keys that move in them, the keys panel, and out by Escape.
    keys = ["Return", "Return", "Return", "Right", "Right", "PageDown", "End", "Home", "Up",
            "Left", "Tab", "F1", "Escape", "Escape", "Escape", "Escape", "Escape"]
    folder = cases.play("browse-keys", TYPICAL_SAVES,
                        steps_of(*keys_with_dumps(*keys), "dump", "key y", *ENDED))
    cases.expect_files("browse-keys", folder, TYPICAL_SAVES)


def refusals(cases):
    before_save = keys_with_dumps(*TO_CHEESE_BY_KEYS) + ["dump"]
    message_row = 1
    # Another program changes the block between the load and the store: the
    # store is refused, and the edit stays for another try.
    changed = bytearray(second_game(98))
    changed[617 + 8] = 99
    # A resize meanwhile draws the message again.
    changed_message = f"text {message_row} 1 Saved game file was changed by another program."
    steps = before_save + ["poke DRAV_002.SAV 625 99", "key F2", changed_message,
                           "resize 70 25", "notice 80x24", "resize 80 25", changed_message,
                           f"text {message_row + 2} 1 Press a key...", "answer x",
                           "key Escape", "key y", "key Escape", "key y"] + ENDED
    folder = cases.play("changed", TYPICAL_SAVES, steps_of(*steps))
    cases.expect_files("changed", folder, {"DRAV_001.SAV": FIRST_GAME,
                                           "DRAV_002.SAV": bytes(changed)})
    # Another program puts a copy of the game in its place: the same bytes in
    # another file, which the store refuses too.
    steps = before_save + ["replace DRAV_002.SAV", "key F2", changed_message, "answer x",
                           "key Escape", "key y", "key Escape", "key y"] + ENDED
    folder = cases.play("replaced", TYPICAL_SAVES, steps_of(*steps))
    cases.expect_files("replaced", folder, TYPICAL_SAVES)
    # Another program holds the game locked: refused after a second; once the
    # lock is gone the store goes through.
    in_use_message = f"text {message_row} 1 Saved game file is in use by another program."
    steps = before_save + ["lock DRAV_002.SAV", "key F2", in_use_message,
                           "unlock", "answer x", "key F2", "key Escape", "key y"] + ENDED
    folder = cases.play("locked", TYPICAL_SAVES, steps_of(*steps))
    cases.expect_files("locked", folder, {"DRAV_001.SAV": FIRST_GAME,
                                          "DRAV_002.SAV": second_game(CHEESE),
                                          "DRAV_002.BAK": second_game(98)})
    # A folder where the backup goes: the backup cannot be written, and the
    # question asks whether to save without one. No keeps the edit, and the
    # game as it was; Yes stores it. The folder stays as it was.
    for answer, game in (("n", second_game(98)), ("y", second_game(CHEESE))):
        name = f"no-backup-{answer}"
        # No goes back to the edit, which Escape then discards; Yes to the list.
        back = ["key Escape", "key y"] if answer == "n" else []
        steps = (before_save + ["key F2", "dump", f"key {answer}", "dump"] + back +
                 keys_with_dumps(*QUIT_BY_KEYS) + ENDED)
        folder = cases.play(name, TYPICAL_SAVES, steps_of(*steps),
                            prepare=lambda games: (games / "DRAV_002.BAK").mkdir())
        check(f"{name}: the folder in the backup's place is left as it was",
              (folder / "DRAV_002.BAK").is_dir() and not any((folder / "DRAV_002.BAK").iterdir()))
        (folder / "DRAV_002.BAK").rmdir()
        cases.expect_files(name, folder, {"DRAV_001.SAV": FIRST_GAME, "DRAV_002.SAV": game})
    # A backup that is a hard link to another file, and a replacement left by
    # a run that was killed: the backup takes the name, and neither file is
    # written through.
    other = b"another file of the user"
    def linked(games):
        (games / "OTHER").write_bytes(other)
        os.link(games / "OTHER", games / "DRAV_002.BAK")
        (games / "DRAV_002.BAK.tmp").write_bytes(b"left by a killed run")
    steps = before_save + ["key F2"] + keys_with_dumps(*QUIT_BY_KEYS) + ENDED
    folder = cases.play("hard-link", TYPICAL_SAVES, steps_of(*steps), prepare=linked)
    cases.expect_files("hard-link", folder, {"DRAV_001.SAV": FIRST_GAME, "OTHER": other,
                                             "DRAV_002.SAV": second_game(CHEESE),
                                             "DRAV_002.BAK": second_game(98)})
    # A backup that is a hard link to the save itself: Windows renames nothing
    # over a name of a file that is open, so the backup cannot be made, and
    # the question asks; No leaves both names of the game as they were.
    steps = before_save + ["key F2", "text 14 10 The backup file could not be written.",
                           "key n", "key Escape", "key y", "key Escape", "key y"] + ENDED
    folder = cases.play("link-to-save", TYPICAL_SAVES, steps_of(*steps),
                        prepare=lambda games: os.link(games / "DRAV_002.SAV",
                                                      games / "DRAV_002.BAK"))
    cases.expect_files("link-to-save", folder, {"DRAV_001.SAV": FIRST_GAME,
                                                "DRAV_002.SAV": second_game(98),
                                                "DRAV_002.BAK": second_game(98)})


def console(cases):
    # Ctrl-C ends the program the ordinary way: the console's own screen buffer
    # back, the exit screen written to it, status 1. (Wine's console sends no
    # Ctrl-Break of its own, so the Windows console's other key goes untested.)
    folder = cases.play("ctrl-c", TYPICAL_SAVES,
                        steps_of("dump", "click 4 14", "dump", "control c", *ENDED))
    cases.expect_files("ctrl-c", folder, TYPICAL_SAVES)
    # A larger window has the screen in its top left corner, and the exit
    # screen as lines in the shell's wider buffer.
    folder = cases.play("large", TYPICAL_SAVES,
                        steps_of(*keys_with_dumps("Down", "Escape"), "dump", "key y", *ENDED),
                        columns=100, rows=30)
    cases.expect_files("large", folder, TYPICAL_SAVES)
    # A window smaller than 80x24 shows the notice, and the keys still work.
    folder = cases.play("small", TYPICAL_SAVES,
                        steps_of("notice 80x24", "key Escape", "key y", "end 1"),
                        columns=79, rows=30)
    cases.expect_files("small", folder, TYPICAL_SAVES)
    # Resized: too narrow, the notice; of 24 rows, all but the last row; back
    # at 80x25, the screen whole again.
    folder = cases.play("resized", TYPICAL_SAVES,
                        steps_of("dump", "resize 70 25", "notice 80x24",
                                 "resize 80 24", "dump", "resize 80 25", "dump", "key Escape",
                                 "key y", *ENDED))
    cases.expect_files("resized", folder, TYPICAL_SAVES)
    # No saved games: the fatal message, then a key ends the program.
    folder = cases.play("none", {}, steps_of(f"text 1 1 {NO_GAMES}", "end 1 x",
                                              "signoff 20 1 " + NO_GAMES))
    cases.expect_files("none", folder, {})


def options(cases):
    native = NATIVE_BUILD / "dravedit"
    exe = windows_path(cases.build / "dravedit.exe")
    folder = cases.folder("options", TYPICAL_SAVES)
    for option in ("--help", "--version"):
        status, out, err = cases.wine.run([exe, option], folder, capture=True)
        expected = subprocess.run([str(native), option], capture_output=True).stdout
        check(f"{option}: the terminal program's text on standard output, status 0",
              status == 0 and out.replace(b"\r\n", b"\n") == expected and not err,
              f"status {status}, {out!r}, {err!r}")
    # The commands for scripts print what the terminal program prints.
    for command in (["list"], ["show", "2"]):
        status, out, err = cases.wine.run([exe] + command, folder, capture=True)
        expected = subprocess.run([str(native)] + command, cwd=folder, capture_output=True).stdout
        check(f"dravedit {' '.join(command)}: the terminal program's text",
              out.replace(b"\r\n", b"\n") == expected and not err, f"{status} {out!r} {err!r}")
    # set changes a game as the terminal program's does, file for file.
    windows_folder = cases.folder("set-windows", TYPICAL_SAVES)
    native_folder = cases.folder("set-native", TYPICAL_SAVES)
    status, out, err = cases.wine.run([exe, "set", "2", "5=29"], windows_folder, capture=True)
    done = subprocess.run([str(native), "set", "2", "5=29"], cwd=native_folder,
                          capture_output=True)
    files = {path.name: path.read_bytes() for path in native_folder.iterdir()}
    check("dravedit set 2 5=29: the status and output of the terminal program's",
          status == done.returncode and out.replace(b"\r\n", b"\n") == done.stdout,
          f"{status} {out!r} {err!r}, there {done.returncode} {done.stdout!r}")
    cases.expect_files("set", windows_folder, files)
    check("set: slot 5 of game 2 is the cheese", files.get("DRAV_002.SAV") == second_game(CHEESE))
    status, out, err = cases.wine.run([exe, "--frobnicate"], folder, capture=True)
    check("an unknown option: its message on standard error, status 2",
          status == 2 and not out and b"unknown option '--frobnicate'" in err, f"{status} {err!r}")
    status, out, err = cases.wine.run([exe, "NoSuchFolder"], folder, capture=True)
    check("a DIR that is not there: its message, status 2",
          status == 2 and b"cannot work in the directory 'NoSuchFolder'" in err, f"{status} {err!r}")
    cases.expect_files("options", folder, TYPICAL_SAVES)


GROUPS = {"typical_by_mouse": typical_by_mouse, "typical_by_keys": typical_by_keys,
          "browse": browse, "refusals": refusals, "console": console, "options": options}


def main():
    build = pathlib.Path(sys.argv[1]).resolve()
    group = GROUPS[sys.argv[2]]
    driver.require_programs({"wine": "wine wine64"}, "Windows tests")
    with tempfile.TemporaryDirectory(prefix="dravwin.") as temporary:
        work = pathlib.Path(temporary)
        wine = Wine(build, work)
        try:
            check("Wine starts in a prefix of its own", wine.boot())
            group(Cases(build, work, wine))
        finally:
            wine.end()
    tally.end()


if __name__ == "__main__":
    main()
