#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The DOS tests in DOSBox, headless: the C library and the machine services,
the text screen on the real video BIOS, the saved-game file rules on a DOS
file system, the faithfulness of the real display memory to the native
scripted machine's (the typical run, browsing, 999 saved games), the start-up
checks, the interrupts the program takes over and the commit on an older DOS;
under Xvfb, the real DRAVEDIT.EXE clicked through the typical run with xdotool
and DOSBox's own mouse driver, and the keyboard. Each group of checks is a
CTest test of the DOS build (tests/dos/CMakeLists.txt); a group ends with
"N passed, N failed" and a non-zero status on a failure.

    tests/dos/dosbox_tests.py BUILD_DIR GROUP    (BUILD_DIR: the DOS build)

Where dosbox (or for the Xvfb groups xvfb and xdotool) is missing, a group
says so and ends with status 77, which CTest counts as skipped; with CI=true
it fails instead. The native side of the faithfulness tests comes from the
CMake build in $DRAV_NATIVE_BUILD_DIR (default: build/ in the tree), built
there if missing.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'pc'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))
import driver  # noqa: E402
import pc_tests  # noqa: E402
from pc_machine import Failure  # noqa: E402
from pc_tests import (END_SCRIPT, MANY_SCRIPT, TYPICAL, TYPICAL_AFTER, TYPICAL_KEYS,  # noqa: E402
                      TYPICAL_SCRIPT, Native, click, hold, idle, many_saves, rest, saved_game,
                      write_files)

CONF = os.path.join(ROOT, 'tools', 'dos', 'dosbox.conf')
check = pc_tests.tally.check
# The least conventional memory that the README says the editor needs.
LEAST_FREE_MEMORY_KB = int(os.environ.get('DRAV_DOS_FREE_KB', '160'))
NO_VGA = 'This program requires a system with a VGA compatible monitor.'
NO_MOUSE = 'This program requires a mouse to be installed in the system.'
NO_386 = 'This program needs an 80386 or later processor.'
IN_V86 = ('This program needs real mode, but a memory manager (EMM386 or the like) runs\r\n'
          'the processor in virtual 8086 mode. Start DOS without it: remove the line that\r\n'
          'loads it from CONFIG.SYS (HIMEM.SYS may stay), or skip that line at start-up\r\n'
          '(F8 on MS-DOS 6), then run the program again. It cannot run inside Windows.\r\n')


def read(path, mode='rb'):
    try:
        with open(path, mode) as f:
            return f.read()
    except OSError:
        return None


def status_lines(directory):
    """STATUS.TXT's lines, as the status batch files write them: STATUS1."""
    text = read(os.path.join(directory, 'STATUS.TXT'), 'r') or ''
    return [line.replace(' ', '') for line in text.replace('\r', '').splitlines()]


def status_batch(directory, name, command):
    """NAME.BAT runs COMMAND and appends its status to STATUS.TXT. With echo
    off no prompt is printed between the commands; ERRORLEVEL n means n or
    more, so the exact status is found by a ladder."""
    lines = ['@echo off', command]
    lines += ['if errorlevel %d goto s%d' % (n, n) for n in range(9, -1, -1)]
    for n in range(9, -1, -1):
        lines += [':s%d' % n, 'echo STATUS %d>>STATUS.TXT' % n, 'goto end']
    lines.append(':end')
    write_batch(directory, name, lines)


def write_batch(directory, name, lines):
    with open(os.path.join(directory, name + '.BAT'), 'w', newline='') as f:
        f.write(''.join(line + '\r\n' for line in lines))


def slots(*values):
    return list(values) + [-1] * (20 - len(values))


def second_game(item):
    """Game 2 of the typical run with ITEM in slot 5 (98, the teddy bear, as saved)."""
    return saved_game('Snow fields', slots(0, 18, -1, 7, item, 1234, -1, 170))


def first_difference(expected, shown):
    for offset in range(0, min(len(expected), len(shown)), 2):
        if expected[offset:offset + 2] != shown[offset:offset + 2]:
            cell = offset // 2
            return 'first difference at row %d, column %d' % (cell // 80 + 1, cell % 80 + 1)
    return 'the lengths differ' if len(expected) != len(shown) else ''


class DosBox:
    """Runs of DOSBox, each with a fresh drive C under the work folder."""

    def __init__(self, build, work):
        self.build = build
        self.work = work
        # A copy that DOSBox can read when it runs as another user (below).
        self.conf = os.path.join(work, 'dosbox.conf')
        shutil.copy(CONF, self.conf)
        # The plays under Xvfb place the pointer by the host pointer's place in
        # the window, so they keep the mouse uncaptured; captured_mouse.py works
        # the shipped settings as they are.
        with open(CONF) as shipped, open(os.path.join(work, 'uncaptured.conf'), 'w') as out:
            out.write(shipped.read().replace('\nautolock=true\n', '\nautolock=false\n'))
        self.native = None
        self.end_screen_of_native = None

    def fresh(self, name, *programs):
        """An empty drive C for NAME, with the DOS build's programs named."""
        directory = os.path.join(self.work, name, 'C')
        os.makedirs(directory)
        for program in programs:
            shutil.copy(os.path.join(self.build, program), directory)
        return directory

    def beside(self, directory, name):
        """A path beside drive C, which DOS does not see."""
        return os.path.join(os.path.dirname(directory), name)

    def run(self, directory, seconds, *commands, machine_conf=None, as_nobody=False):
        """DOSBox with the directory as drive C, the commands typed at its
        prompt, then exit. DOSBox ignores SIGTERM, hence KILL. A second
        configuration file overrides settings of the first. A read-only file
        stays writable for root, so as_nobody runs DOSBox as nobody then."""
        command = ['timeout', '-s', 'KILL', str(seconds), 'dosbox', '-conf', self.conf]
        if machine_conf:
            command += ['-conf', machine_conf]
        command += ['-c', 'mount c "%s"' % directory, '-c', 'c:']
        for typed in commands:
            command += ['-c', typed]
        command += ['-c', 'exit']
        environment = dict(os.environ, SDL_VIDEODRIVER='dummy', SDL_AUDIODRIVER='dummy')
        if as_nobody and os.getuid() == 0:
            home = self.beside(directory, 'home')
            os.makedirs(home, exist_ok=True)
            os.chmod(self.work, 0o755)
            subprocess.run(['chown', '-R', 'nobody', os.path.dirname(directory)], check=True)
            nobody_group = subprocess.run(['id', '-g', 'nobody'], capture_output=True, text=True,
                                          check=True).stdout.strip()
            command = ['setpriv', '--reuid=nobody', '--regid=' + nobody_group,
                       '--clear-groups'] + command
            environment['HOME'] = home
        with open(self.beside(directory, 'dosbox.log'), 'wb') as log:
            subprocess.run(command, env=environment, stdout=log, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL)

    def take_log(self, directory, program):
        """The checks that a DOS test program logged: each PASS and FAIL line
        counts, and the program must have reached its end."""
        log = read(os.path.join(directory, 'TESTLOG.TXT'), 'r')
        if log is None:
            check('%s wrote no log' % program, False)
            return ''
        lines = log.replace('\r', '').splitlines()
        for line in lines:
            if line.startswith('PASS '):
                check('%s: %s' % (program, line[5:]), True)
            elif line.startswith('FAIL '):
                check('%s: %s' % (program, line[5:]), False)
        check('%s ran to its end' % program, any(line.startswith('DONE %s ' % program)
                                                 for line in lines))
        return lines

    def play_under_x(self, directory, actions):
        """Plays the actions to DOSBox running the directory's RUN.BAT under
        Xvfb; shows the log when the play itself fails."""
        actions_file = self.beside(directory, 'actions')
        with open(actions_file, 'w') as f:
            f.write(''.join(action + '\n' for action in actions))
        result = subprocess.run([sys.executable, os.path.join(HERE, 'under_x.py'),
                                 os.path.join(self.work, 'uncaptured.conf'), directory,
                                 actions_file], capture_output=True, text=True)
        if result.returncode != 0:
            print(''.join('    ' + line + '\n'
                          for line in (result.stdout + result.stderr).splitlines()))

    def native_end_screen(self):
        """The exit screen as the native scripted machine leaves it."""
        if self.end_screen_of_native is None:
            self.end_screen_of_native = self.native_machine().end_screen()
        return self.end_screen_of_native

    def native_machine(self):
        if self.native is None:
            self.native = Native(self.work)
        return self.native

    def faithful(self, name, saves, script, prelude=()):
        """SCRIPTED.EXE in DOSBox and the native reference follow the script on
        copies of the saved games; every dump of the real display memory must
        equal the native one, and so must the end. The DOS commands of the
        prelude run first. The saved games as the DOS run left them."""
        directory = self.fresh(name, 'SCRIPTED.EXE', 'SHOWDISP.EXE', 'TAKEMEM.EXE')
        write_files(directory, saves)
        with open(os.path.join(directory, 'SCRIPT.TXT'), 'w', newline='') as f:
            f.write(script.replace('\n', '\r\n'))
        status_batch(directory, 'RUN', 'SCRIPTED.EXE')
        write_batch(directory, 'ALL', ['@echo off'] + list(prelude) +
                    ['call RUN.BAT', 'SHOWDISP.EXE END.BIN'])
        self.run(directory, 240, 'call ALL.BAT')
        try:
            native = self.native_machine().run(name, script, saves)
            check('%s: the native run follows the script to its end' % name, True)
        except (Failure, subprocess.CalledProcessError) as failure:
            check('%s: the native run follows the script to its end' % name, False, str(failure))
            return {}
        expected = sum(1 for line in script.splitlines() if line.startswith('d'))
        dumps = [n for n in os.listdir(directory) if n.startswith('DUMP') and n.endswith('.BIN')]
        check('%s: the DOS run makes all %d dumps and ends with status 1' % (name, expected),
              len(dumps) == expected and status_lines(directory) == ['STATUS1'])
        for dump, data in native.items():
            shown = read(os.path.join(directory, dump)) or b''
            check('%s: %s, the display cell for cell as on the native machine' % (name, dump),
                  shown == data, first_difference(data, shown))
        return {n: read(os.path.join(directory, n)) for n in os.listdir(directory)
                if n.startswith('DRAV_')}


def group_libc(dos):
    directory = dos.fresh('libc', 'LIBCTEST.EXE')
    os.mkdir(os.path.join(directory, 'ADIR'))
    status_batch(directory, 'RUN', 'LIBCTEST.EXE > OUT.TXT')
    dos.run(directory, 60, 'call RUN.BAT')
    lines = dos.take_log(directory, 'LIBCTEST')
    check('LIBCTEST: exit runs atexit functions, then destructors',
          lines[-2:] == ['EXIT atexit', 'EXIT destructor'])
    check('LIBCTEST: standard output through handle 1, line feeds as CR LF',
          read(os.path.join(directory, 'OUT.TXT')) == b'line one\r\nline two\r\nnumber 5\r\n')
    check('LIBCTEST: exit gives DOS the status', status_lines(directory)[:1] == ['STATUS3'])


def group_video_state(dos):
    directory = dos.fresh('video', 'VIDEOTST.EXE')
    dos.run(directory, 60, 'VIDEOTST.EXE')
    dos.take_log(directory, 'VIDEOTEST')


def group_save_files(dos):
    directory = dos.fresh('savefiles', 'SAVETEST.EXE')
    counted = list(range(1, 21))
    games = {
        'DRAV_001.SAV': saved_game('First game', counted),
        'DRAV_002.SAV': saved_game('Second game', [1, 2, 3, 4, 7, -1] + list(range(7, 21))),
        'DRAV_004.SAV': saved_game('Read-only game', counted),
        'DRAV_005.SAV': b'Short\0' + b'x' * 34,
        'DRAV_006.SAV': saved_game('Changed game', counted),
        # An older backup, and a copy left by a run that was stopped.
        'DRAV_006.BAK': b'old backup',
        'DRAV_006.$$$': b'left over',
    }
    write_files(directory, games)
    os.mkdir(os.path.join(directory, 'DRAV_003.SAV'))
    os.chmod(os.path.join(directory, 'DRAV_004.SAV'), 0o444)
    status_batch(directory, 'RUN', 'SAVETEST.EXE')
    status_batch(directory, 'RUNRO', 'SAVETEST.EXE STORE4')
    status_batch(directory, 'RUNCH', 'SAVETEST.EXE CHANGED')
    dos.run(directory, 60, 'call RUN.BAT', 'call RUNRO.BAT', 'call RUNCH.BAT', as_nobody=True)
    lines = [line.rstrip() for line in dos.take_log(directory, 'SAVETEST')]

    def now(name):
        return read(os.path.join(directory, name))
    check('SAVETEST: storing an unchanged inventory leaves the file as it was',
          now('DRAV_001.SAV') == games['DRAV_001.SAV'])
    check('SAVETEST: a store changes only bytes 617 to 656, and the length stays',
          now('DRAV_002.SAV') == saved_game('Second game',
                                            [1, 2, 3, 4, 29, -1] + list(range(7, 21))))
    check('SAVETEST: a read-only game loads read-only', 'READ-ONLY' in lines)
    check('SAVETEST: storing into a read-only file is refused with "Error opening file."',
          'REFUSED Error opening file.' in lines)
    check('SAVETEST: the read-only file is unchanged', now('DRAV_004.SAV') == games['DRAV_004.SAV'])
    refused = [i for i, line in enumerate(lines)
               if line.startswith('REFUSED Saved game file was changed')]
    check('SAVETEST: a store over an inventory changed since its load is refused, then stored '
          'once it is back',
          [lines[i:i + 2] for i in refused] ==
          [['REFUSED Saved game file was changed by another program.', 'STORED']])
    check('SAVETEST: the second store of game 6 wrote the slot',
          now('DRAV_006.SAV') == saved_game('Changed game', [5] + list(range(2, 21))))
    check('SAVETEST: the first store of game 6 left the game as it was in DRAV_006.BAK',
          now('DRAV_006.BAK') == games['DRAV_006.SAV'])
    check('SAVETEST: the copy beside the backup, DRAV_006.$$$, is gone',
          not os.path.exists(os.path.join(directory, 'DRAV_006.$$$')))
    check('SAVETEST: the runs ended with the expected status',
          status_lines(directory) == ['STATUS0'] * 3)


def dravedit_run(dos, name, programs=('DRAVEDIT.EXE', 'SHOWDISP.EXE'), show_end=True):
    """A drive C with the typical run's saved games, whose RUN.BAT runs the
    editor (its status in STATUS.TXT) and then dumps the display to END.BIN."""
    need_x()
    directory = dos.fresh(name, *programs)
    write_files(directory, TYPICAL)
    status_batch(directory, 'EDIT', 'DRAVEDIT.EXE')
    write_batch(directory, 'RUN', ['@echo off', 'call EDIT.BAT'] +
                (['SHOWDISP.EXE END.BIN'] if show_end else []))
    return directory


def check_ended(dos, what, directory, game2, end_screen=True):
    """Slot 5 of game 2 as the run left it, nothing else, status 1, and the
    exit screen on the display."""
    check('%s: slot 5 of DRAV_002.SAV as the run left it, nothing else' % what,
          read(os.path.join(directory, 'DRAV_002.SAV')) == game2)
    check('%s: DRAV_001.SAV is untouched' % what,
          read(os.path.join(directory, 'DRAV_001.SAV')) == TYPICAL['DRAV_001.SAV'])
    check('%s: the program ends with status 1' % what, status_lines(directory) == ['STATUS1'])
    if end_screen:
        check('%s: the exit screen stands on the display' % what,
              read(os.path.join(directory, 'END.BIN')) == dos.native_end_screen())


def need_x():
    driver.require_programs({'Xvfb': 'xvfb', 'xdotool': 'xdotool'}, 'DOS tests under Xvfb')


# The typical run with the real DRAVEDIT.EXE and DOSBox's own mouse driver:
# xdotool clicks into the DOSBox window on an X server of its own.
def group_typical_under_x(dos):
    directory = dravedit_run(dos, 'xvfb')
    clicks = [(4, 14), (4, 65), (7, 14), (4, 65), (23, 19), (9, 14), (4, 65), (9, 65), (9, 65),
              (17, 37)]
    dos.play_under_x(directory, ['wait DRAVEDIT', 'drawn'] +
                     ['click %d %d' % place for place in clicks])
    check_ended(dos, 'DRAVEDIT under Xvfb', directory, second_game(29))


# One keyboard case: DRAVEDIT.EXE, whose status EDIT.BAT records, and
# KEYTEST.EXE, run by the lines; the actions are typed into it. The fatal error
# must end with status 1 and KEYTEST must log the keys.
def key_case(dos, name, lines, actions, status_says, keys, keys_say):
    directory = dos.fresh(name, 'DRAVEDIT.EXE', 'KEYTEST.EXE')
    status_batch(directory, 'EDIT', 'DRAVEDIT.EXE')
    write_batch(directory, 'RUN', ['@echo off'] + lines)
    dos.play_under_x(directory, actions)
    check('keys under Xvfb: ' + status_says, status_lines(directory) == ['STATUS1'])
    log = (read(os.path.join(directory, 'TESTLOG.TXT'), 'r') or '').replace('\r', '')
    check('keys under Xvfb: ' + keys_say, any(line.startswith('KEYS ' + keys)
                                              for line in log.splitlines()))


# The keyboard, typed into the DOSBox window: a fatal error (no saved games)
# waits for one key and takes both halves of an extended one, and the next
# program reads the keys after it, an extended key as 0 and its code. Ctrl-C
# at "Press a key..." counts as the key. A key typed before the fatal message
# (while KEYTEST WAIT runs) never acknowledges it: the key after it does, and
# the program after reads only what follows.
def group_keys_under_x(dos):
    need_x()
    key_case(dos, 'keys', ['call EDIT.BAT', 'KEYTEST.EXE'],
             ['wait DRAVEDIT', 'drawn', 'key Right', 'wait KEYTEST', 'key z', 'key Right',
              'key q'],
             'the fatal error ends on one extended key with status 1', '7A 00 4D 71',
             'one key at a time, without echo, an extended key as 0 and its code')
    key_case(dos, 'ctrlc', ['call EDIT.BAT', 'KEYTEST.EXE'],
             ['wait DRAVEDIT', 'drawn', 'key ctrl+c', 'wait KEYTEST', 'key z', 'key q'],
             'Ctrl-C at "Press a key..." is the key, status 1', '7A 71',
             'Ctrl-C was taken as that key and nothing more')
    key_case(dos, 'stale', ['KEYTEST.EXE WAIT', 'call EDIT.BAT', 'KEYTEST.EXE'],
             ['wait KEYTEST', 'key x', 'wait DRAVEDIT', 'drawn', 'key z', 'wait KEYTEST',
              'key q'],
             'a key typed before the fatal message does not acknowledge it', '71',
             'the key after the message does, and nothing is left over')


# The typical run by keys alone in the real DRAVEDIT.EXE: game 2, slot 5, Food,
# cheese, save, quit; a Ctrl-C on the way changes nothing.
def group_typical_by_keys(dos):
    directory = dravedit_run(dos, 'bykeys')
    keys = TYPICAL_KEYS[:2] + ['ctrl+c'] + TYPICAL_KEYS[2:]
    dos.play_under_x(directory, ['wait DRAVEDIT', 'drawn'] + ['key ' + key for key in keys])
    check_ended(dos, 'typical run by keys', directory, second_game(29))


# A failed save that recovers, in the real DRAVEDIT.EXE by keys: slot 5 of
# game 2 becomes cheese, and the save fails while a directory stands where its
# backup goes. After the message the editor is back with the edit; once the
# directory is gone the save goes through, with the game as it was in the
# backup.
def group_failed_store_under_x(dos):
    directory = dravedit_run(dos, 'failedstore', ('DRAVEDIT.EXE',), show_end=False)
    os.mkdir(os.path.join(directory, 'DRAV_002.BAK'))
    keys = TYPICAL_KEYS[:TYPICAL_KEYS.index('F2') + 1]
    # The question whether to save without a backup, answered No.
    dos.play_under_x(directory, ['wait DRAVEDIT', 'drawn'] + ['key ' + key for key in keys] +
                     ['host rmdir DRAV_002.BAK'] + ['key ' + key for key in ('n', 'F2',
                                                                           'Escape', 'y')])
    check('failed save: the second save makes slot 5 of DRAV_002.SAV item 29, nothing else',
          read(os.path.join(directory, 'DRAV_002.SAV')) == second_game(29))
    check('failed save: DRAV_002.BAK holds the game as it was',
          read(os.path.join(directory, 'DRAV_002.BAK')) == TYPICAL['DRAV_002.SAV'])
    check('failed save: the program ends with status 1', status_lines(directory) == ['STATUS1'])


# An item found by its name in the real DRAVEDIT.EXE: in the picker of slot 5
# of game 2 (the teddy bear, Misc), letters, Backspace, Escape and a letter that
# no name goes on with, then "o", which only a name in Food starts with: the
# onion, saved; F10 quits. The last letter finds the onion however long DOSBox
# takes between the keys.
def group_find_by_keys(dos):
    directory = dravedit_run(dos, 'findkeys', ('DRAVEDIT.EXE',), show_end=False)
    keys = ['Down', 'Return', 'Down', 'Down', 'Down', 'Down', 'Return', 'w', 'a', 'BackSpace',
            'Escape', 'z', 'o', 'Return', 'F2', 'F10', 'y']
    dos.play_under_x(directory, ['wait DRAVEDIT', 'drawn'] + ['key ' + key for key in keys])
    check('find by name: slot 5 of DRAV_002.SAV becomes the onion, item 0, nothing else',
          read(os.path.join(directory, 'DRAV_002.SAV')) == second_game(0))
    check('find by name: the program ends with status 1', status_lines(directory) == ['STATUS1'])


# The two start-up checks on machines that fail them: a CGA adapter, and no
# mouse driver (interrupt vector 33h cleared). Each writes its message to
# standard output, ends with status 1, and leaves the exit screen.
def group_start_up_failures(dos):
    end = dos.native_end_screen()
    game = {'DRAV_001.SAV': saved_game('At the harbour', list(range(1, 21)))}
    for name, machine, first, message in (('cga', 'cga', [], NO_VGA),
                                          ('nomouse', None, ['NOMOUSE.EXE'], NO_MOUSE)):
        directory = dos.fresh(name, 'DRAVEDIT.EXE', 'SHOWDISP.EXE', 'NOMOUSE.EXE')
        write_files(directory, game)
        status_batch(directory, 'EDIT', 'DRAVEDIT.EXE > OUT.TXT')
        write_batch(directory, 'RUN', ['@echo off'] + first + ['call EDIT.BAT',
                                                               'SHOWDISP.EXE END.BIN'])
        machine_conf = None
        if machine:
            machine_conf = dos.beside(directory, machine + '.conf')
            with open(machine_conf, 'w') as f:
                f.write('[dosbox]\nmachine=%s\n' % machine)
        dos.run(directory, 60, 'call RUN.BAT', machine_conf=machine_conf)
        what = 'no VGA' if machine else 'no mouse driver'
        check(what + ': the message on standard output',
              read(os.path.join(directory, 'OUT.TXT')) == (message + '\r\n').encode())
        check(what + ': status 1', status_lines(directory) == ['STATUS1'])
        check(what + ': the exit screen stands on the display',
              read(os.path.join(directory, 'END.BIN')) == end)

    # Where standard output is the display, the message stands below the exit
    # screen once the program has ended.
    directory = dos.fresh('nomouse-shown', 'DRAVEDIT.EXE', 'SHOWDISP.EXE', 'NOMOUSE.EXE')
    write_files(directory, game)
    write_batch(directory, 'RUN', ['@echo off', 'NOMOUSE.EXE', 'DRAVEDIT.EXE',
                                   'SHOWDISP.EXE END.BIN'])
    dos.run(directory, 60, 'call RUN.BAT')
    shown = read(os.path.join(directory, 'END.BIN')) or b''
    row = bytes(shown[3200:3360:2]).decode('cp437').rstrip()
    check('no mouse driver: the exit screen on rows 1 to 20, the message below it on row 21',
          shown[:3200] == end[:3200] and row == NO_MOUSE)


def group_typical(dos):
    after = dos.faithful('typical', TYPICAL, TYPICAL_SCRIPT)
    check('typical: the DOS run stores slot 5 = 29 into DRAV_002.SAV',
          after.get('DRAV_002.SAV') == TYPICAL_AFTER['DRAV_002.SAV'])


def drag(row, column, to_row, reads):
    """Pressed on a line, then held below or above the list, one tick a read,
    which scrolls it."""
    at = ((column - 1) * 8 + 4, (row - 1) * 8 + 4)
    to = ((column - 1) * 8 + 4, (to_row - 1) * 8 + 4)
    return 'm %d %d 1 30 0\nm %d %d 1 %d 1\nm %d %d 0 1 0\n' % (at + to + (reads,) + to)


# The item picker through every category, its lists dragged to scroll, then
# both screens left with "Discard changes".
def group_browse(dos):
    script = ''.join([
        click(3, 14),  # line 1: DRAV_001.SAV
        click(4, 65),  # Edit game
        click(3, 14),  # slot 1
        click(4, 65),  # Edit item
        click(23, 28),  # Flasks
        rest(5, 14), drag(5, 14, 20, 300),
        click(23, 49),  # Metal
        click(23, 59),  # Misc
        rest(10, 14), drag(10, 14, 20, 600),
        rest(10, 14), drag(10, 14, 3, 200),
        click(23, 69),  # Animation
        click(23, 6),  # Nothing
        click(23, 39),  # Rocks
        click(6, 14),  # line 3
        click(9, 65),  # Discard changes (the picker)
        click(14, 65),  # Discard changes (the editor)
        click(9, 65),  # Quit editor
        click(17, 19),  # beside the question: nothing happens
        click(18, 37),  # No
        click(9, 65),  # Quit editor
        click(17, 37),  # Yes
        idle(17, 37)])
    dos.faithful('browse', TYPICAL, script)


# 999 saved games: the list of their descriptions, some 46 KB, and its copy in
# the list widget reach past the first 64 KB of the data segment.
def group_many(dos):
    dos.faithful('many', many_saves(), MANY_SCRIPT)
    dump = read(os.path.join(dos.work, 'native-many', 'out', 'DUMP02.BIN')) or b''
    check('many: the last line of the list is saved game 999', b'S.a.v.e.d. .g.a.m.e. .9.9.9'
          .replace(b'.', b'') in bytes(dump[0::2]))


# The same with no more conventional memory free than the README says the
# editor needs, the rest taken by a resident program as drivers would take it.
def group_many_in_little_memory(dos):
    dos.faithful('little', many_saves(), MANY_SCRIPT,
                 prelude=['TAKEMEM.EXE %d' % LEAST_FREE_MEMORY_KB, 'mem > MEM.TXT'])
    memory = read(os.path.join(dos.work, 'little', 'C', 'MEM.TXT'), 'r') or ''
    free = [int(word) for line in memory.splitlines() if 'Kb free conventional' in line
            for word in line.split()[:1] if word.isdigit()]
    check('little: at most %d KB of conventional memory were free' % LEAST_FREE_MEMORY_KB,
          bool(free) and free[0] <= LEAST_FREE_MEMORY_KB)


# The start-up code on machines it must refuse: an 8086, a 286 and a memory
# manager in virtual 8086 mode, with the processor's answers pretended by test
# builds of it. Each ends with its message and status 1 before the program
# behind it (which clears the mouse vector) runs.
def group_processor(dos):
    for machine in ('ON8086', 'ON286', 'ONV86'):
        directory = dos.fresh(machine, machine + '.EXE', 'KEYTEST.EXE')
        status_batch(directory, 'RUN', '%s.EXE > OUT.TXT' % machine)
        dos.run(directory, 60, 'call RUN.BAT')
        message = IN_V86 if machine == 'ONV86' else NO_386 + '\r\n'
        check(machine + ': the refusal on standard output',
              read(os.path.join(directory, 'OUT.TXT')) == message.encode())
        check(machine + ': status 1', status_lines(directory) == ['STATUS1'])


# The interrupts that the program takes over, raised as the BIOS, DOS and the
# processor raise them (tests/dos/machine_test.cpp); and around a run of the
# real program (ended by the missing mouse driver) the vectors and DOS's Ctrl-C
# check are as they were before it.
def group_machine(dos):
    directory = dos.fresh('machine', 'MACHINE.EXE', 'DRAVEDIT.EXE', 'NOMOUSE.EXE')
    write_files(directory, {'DRAV_001.SAV': saved_game('At the harbour', list(range(1, 21)))})
    write_batch(directory, 'RUN', ['@echo off', 'MACHINE.EXE', 'MACHINE.EXE VECTORS ON',
                                   'NOMOUSE.EXE', 'DRAVEDIT.EXE', 'MACHINE.EXE VECTORS'])
    dos.run(directory, 60, 'call RUN.BAT')
    lines = dos.take_log(directory, 'MACHINE')
    vectors = [line for line in lines if line.startswith('VECTORS')]
    check('DRAVEDIT: the vectors it took are as they were after it',
          len(vectors) == 2 and len({line.split(' BREAK')[0] for line in vectors}) == 1)
    check("DRAVEDIT: DOS's Ctrl-C check, on before the program, is on after it",
          bool(vectors) and vectors[-1].split()[-1] == '1')


# The commit of a written file on a DOS before 3.3 (tests/dos/old_dos_test.cpp).
def group_old_dos(dos):
    directory = dos.fresh('olddos', 'OLDDOS.EXE')
    write_files(directory, {'GAME.DAT': saved_game('A game', list(range(1, 21)))})
    dos.run(directory, 60, 'OLDDOS.EXE')
    dos.take_log(directory, 'OLDDOS')
    check('OLDDOS: what was written reached the file, and nothing else changed',
          read(os.path.join(directory, 'GAME.DAT')) ==
          saved_game('A game', [29, 30] + list(range(3, 21))))


GROUPS = {
    'libc': group_libc,
    'video_state': group_video_state,
    'save_files': group_save_files,
    'typical': group_typical,
    'browse': group_browse,
    'many': group_many,
    'many_in_little_memory': group_many_in_little_memory,
    'start_up_failures': group_start_up_failures,
    'processor': group_processor,
    'machine': group_machine,
    'old_dos': group_old_dos,
    'typical_under_x': group_typical_under_x,
    'keys_under_x': group_keys_under_x,
    'typical_by_keys': group_typical_by_keys,
    'find_by_keys': group_find_by_keys,
    'failed_store_under_x': group_failed_store_under_x,
}


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in GROUPS:
        sys.exit('usage: dosbox_tests.py DOS_BUILD_DIR %s' % '|'.join(GROUPS))
    driver.require_programs({'dosbox': 'dosbox'}, 'DOS tests')
    work = tempfile.mkdtemp(prefix='dravdos.')
    try:
        GROUPS[sys.argv[2]](DosBox(os.path.abspath(sys.argv[1]), work))
    except (Failure, OSError, subprocess.SubprocessError) as e:
        check('%s ran to its end' % sys.argv[2], False, '%s: %s' % (type(e).__name__, e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    pc_tests.tally.end()


if __name__ == '__main__':
    main()
