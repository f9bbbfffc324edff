#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""DRAVEDIT.EXE in DOSBox under Xvfb with the shipped tools/dos/dosbox.conf as
it is: the first click captures the mouse, and from then on the pointer moves
by the hand's relative motion, 8 host pixels a column and 16 a row. The
screen's pictures (tests/dos/under_x.py) show when the program has drawn what
a step waits for.

    tests/dos/captured_mouse.py DOS_BUILD_DIR typical|taps

typical: the typical run by the captured pointer, every file checked byte for
byte, status 1, the exit screen as the native machine leaves it.
taps: ten clicks with no hold at all (xdotool click) on the down arrow of the
saved-game list, each waited for on the window; the eleventh game is then
opened and changed by the keys, so that only ten taps that all counted change
that game. Ends with "N passed, N failed"; status 77 (skipped) where DOSBox,
Xvfb or xdotool is missing, a failure instead with CI=true.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, 'tests', 'pc'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'support'))
import driver  # noqa: E402
import under_x  # noqa: E402
from pc_machine import Failure, wait_for  # noqa: E402
import pc_tests  # noqa: E402
from pc_tests import (TYPICAL, check, TYPICAL_AFTER, TYPICAL_CLICKS, Native, saved_game,  # noqa: E402
                      write_files)

CONF = os.path.join(ROOT, 'tools', 'dos', 'dosbox.conf')
WIDTH, HEIGHT = 640, 400          # the window, at the screen's top left: 80 x 25 cells of 8 x 16
PICTURE_WIDTH = under_x.SCREEN[0]   # the screen's pictures, 4 bytes a pixel
CELL_WIDTH, CELL_HEIGHT = 8, 16

class DosBoxWindow:
    def __init__(self, directory, log):
        self.x = under_x.Screen()
        self.env = dict(os.environ, DISPLAY=self.x.name, SDL_AUDIODRIVER='dummy')
        self.process = subprocess.Popen(
            ['dosbox', '-conf', CONF, '-c', 'mount c "%s"' % directory, '-c', 'c:', '-c', 'call RUN.BAT',
             '-c', 'exit'], env=self.env, stdout=log, stderr=subprocess.STDOUT,
            stdin=subprocess.DEVNULL, start_new_session=True, preexec_fn=under_x.die_with_parent)

        def named():
            if self.process.poll() is not None:
                raise Failure('DOSBox ended early, with status %d' % self.process.returncode)
            return self.xdotool('search', '--name', 'Program: *DRAVEDIT').split()
        found = wait_for(named, 60, 'a DOSBox window that runs DRAVEDIT')
        self.window = found[0]
        self.captured = False

    def xdotool(self, *arguments):
        return subprocess.run(['xdotool'] + list(arguments), env=self.env, capture_output=True,
                              text=True, timeout=20).stdout

    def image(self):
        return self.x.picture()

    def settled(self, seconds=20):
        """The window once three reads a tenth of a second apart agree."""
        def same():
            first = self.image()
            for _ in range(2):
                time.sleep(0.1)
                if self.image() != first:
                    return None
            return first
        return wait_for(same, seconds, 'the DOSBox window settled')

    def changed_from(self, before, seconds, what):
        return wait_for(lambda: self.image() != before, seconds, what)

    def cells_changed(self, before, after):
        cells = set()
        for i in range(0, len(before), 4):
            if before[i:i + 4] != after[i:i + 4]:
                y, x = divmod(i // 4, PICTURE_WIDTH)
                if x < WIDTH and y < HEIGHT:
                    cells.add((y // CELL_HEIGHT, x // CELL_WIDTH))
        return cells

    # While the mouse is captured, X keeps the host pointer inside the window,
    # and SDL puts it back in the middle once it comes within a few pixels of
    # an edge. So the hand moves in steps that end inside the window, each
    # taken (the window settled) before the next is made from where the host
    # pointer then is.
    def _host_pointer(self):
        fields = dict(f.split(':') for f in self.xdotool('getmouselocation').split()[:2])
        return int(fields['x']), int(fields['y'])

    def _move(self, dx, dy):
        while dx or dy:
            x, y = self._host_pointer()
            step_x = max(-x, min(WIDTH - 1 - x, dx))
            step_y = max(-y, min(HEIGHT - 1 - y, dy))
            if step_x == 0 and step_y == 0:
                raise Failure('the host pointer stays at the edge (%d, %d)' % (x, y))
            self.xdotool('mousemove_relative', '--', str(step_x), str(step_y))
            self.settled()
            dx -= step_x
            dy -= step_y

    def point_at(self, row, column):
        """Row and column 0-based. The first click captures the mouse (and
        reaches no program); a move far up and left puts the pointer in the
        top left cell, from where it moves 1:1."""
        if not self.captured:
            self.xdotool('mousemove', '--window', self.window, str(WIDTH // 2), str(HEIGHT // 2))
            self.xdotool('click', '1')
            self.captured = True
        self._move(-WIDTH - CELL_WIDTH, -HEIGHT - CELL_HEIGHT)
        before = self.settled()
        self._move(column * CELL_WIDTH + CELL_WIDTH // 2, row * CELL_HEIGHT + CELL_HEIGHT // 2)
        moved = self.cells_changed(before, self.settled())
        if (row, column) not in moved and (row, column) != (0, 0):
            raise Failure('the pointer went to %s, not %s' % (sorted(moved), (row, column)))

    def click_at(self, row, column):
        self.point_at(row, column)
        before = self.settled()
        self.xdotool('mousedown', '1')
        try:
            self.changed_from(before, 10, 'the press at %s shown' % ((row, column),))
        finally:
            self.xdotool('mouseup', '1')

    def wait_end(self, seconds):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure('DOSBox did not end within %d s' % seconds)

    def stop(self):
        under_x.end(self.process)    # DOSBox ignores SIGTERM: SIGKILL
        self.x.close()


def run_batch(directory):
    """RUN.BAT: the editor, its status into STATUS.TXT, the display into END.BIN."""
    lines = ['@echo off', 'DRAVEDIT.EXE']
    lines += ['if errorlevel %d goto s%d' % (n, n) for n in range(9, -1, -1)]
    for n in range(9, -1, -1):
        lines += [':s%d' % n, 'echo STATUS %d>>STATUS.TXT' % n, 'goto end']
    lines += [':end', 'SHOWDISP.EXE END.BIN']
    with open(os.path.join(directory, 'RUN.BAT'), 'wb') as f:
        f.write(''.join(l + '\r\n' for l in lines).encode())


def status(directory):
    try:
        with open(os.path.join(directory, 'STATUS.TXT')) as f:
            return [l.strip() for l in f if l.strip()]
    except OSError:
        return None


def check_games(name, directory, expected):
    for game, data in sorted(expected.items()):
        try:
            now = open(os.path.join(directory, game), 'rb').read()
        except OSError:
            now = None
        check('%s: %s is as expected, byte for byte' % (name, game), now == data)


def group_typical(build, work, dosbox):
    write_files(dosbox.directory, TYPICAL)
    window = dosbox.start()
    window.settled()
    for row, column, _ in TYPICAL_CLICKS:
        window.click_at(row - 1, column - 1)
    window.wait_end(60)
    check('captured pointer: the editor ended with status 1', status(dosbox.directory) == ['STATUS 1'],
          str(status(dosbox.directory)))
    check_games('captured pointer', dosbox.directory, TYPICAL_AFTER)
    end = open(os.path.join(dosbox.directory, 'END.BIN'), 'rb').read()
    check('captured pointer: the exit screen stands on the display', end == Native(work).end_screen())


TAPS = 10
DOWN_ARROW = (22, 58)         # the chooser's list, 45 columns of descriptions wide


def taps_games():
    return {'DRAV_%03d.SAV' % n: saved_game(('Saved game %03d, one of twenty, its description as wide '
                                             'as the list' % n)[:45], list(range(1, 21)))
            for n in range(1, 21)}


def group_taps(build, work, dosbox):
    games = taps_games()
    write_files(dosbox.directory, games)
    window = dosbox.start()
    window.settled()
    window.point_at(*DOWN_ARROW)
    counted = 0
    for _ in range(TAPS):
        before = window.settled()
        window.xdotool('click', '1')
        try:
            window.changed_from(before, 3, 'the tap shown')
            counted += 1
        except Failure:
            pass
    print('NOTE %d of %d clicks with no hold counted' % (counted, TAPS))
    check('taps: every click with no hold moves the selection one line', counted == TAPS,
          '%d of %d' % (counted, TAPS))
    # Edit game, Edit item on slot 1, Nothing, Save changes, Save changes,
    # Quit editor, Yes: slot 1 of the selected game becomes empty.
    for key in ('Return', 'Return', '0', 'Return', 'F2', 'Escape'):
        before = window.settled()
        window.xdotool('key', key)
        window.changed_from(before, 10, 'the key %s acted on' % key)
    window.settled()
    window.xdotool('key', 'y')
    window.wait_end(60)
    expected = dict(games)
    expected['DRAV_011.SAV'] = saved_game(games['DRAV_011.SAV'][:45].rstrip(b'\0').decode(),
                                          [-1] + list(range(2, 21)))
    check('taps: the program ended with status 1', status(dosbox.directory) == ['STATUS 1'])
    check_games('taps: game %d opened' % (TAPS + 1), dosbox.directory, expected)


class DosBoxRun:
    def __init__(self, build, work):
        self.directory = os.path.join(work, 'C')
        os.makedirs(self.directory)
        for name in ('DRAVEDIT.EXE', 'SHOWDISP.EXE'):
            shutil.copy(os.path.join(build, name), self.directory)
        run_batch(self.directory)
        self.log = open(os.path.join(work, 'dosbox.log'), 'w')
        self.window = None

    def start(self):
        self.window = DosBoxWindow(self.directory, self.log)
        return self.window

    def stop(self):
        if self.window is not None:
            self.window.stop()


def main():
    groups = {'typical': group_typical, 'taps': group_taps}
    if len(sys.argv) != 3 or sys.argv[2] not in groups:
        sys.exit('usage: captured_mouse.py DOS_BUILD_DIR typical|taps')
    driver.require_programs({'dosbox': 'dosbox', 'Xvfb': 'xvfb', 'xdotool': 'xdotool'},
                            'DOS tests')
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix='dravcap.')
    dosbox = DosBoxRun(build, work)
    try:
        groups[sys.argv[2]](build, work, dosbox)
    except (Failure, under_x.Failure, OSError, subprocess.SubprocessError, RuntimeError) as e:
        check('%s ran to its end' % sys.argv[2], False, '%s: %s' % (type(e).__name__, e))
    finally:
        dosbox.stop()
        shutil.rmtree(work, ignore_errors=True)
    pc_tests.tally.end()


if __name__ == '__main__':
    main()
