#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""The DOS build on emulated PCs with a real DOS and a real mouse driver: the
FreeDOS boot floppy with CuteMouse, booted on Bochs (which enforces real-mode
segment limits) or on QEMU (KVM where /dev/kvm works, else TCG). Each group
boots a fresh image whose AUTOEXEC.BAT runs the editor through GO.BAT, which
records its ERRORLEVEL in STATUS.TXT and the display it leaves in a file, and
then switches the PC off; the checks read the image afterwards.

    tests/pc/pc_tests.py DOS_BUILD_DIR bochs|qemu GROUP

The floppy and CTMOUSE.EXE are read from $DRAV_DOS_PC_DIR, default
../shared/dos-pc beside the checkout. Where they or the emulator are missing
the group is skipped (status 77), or fails with CI=true. The native side of
the display comparisons comes from $DRAV_NATIVE_BUILD_DIR (default build/).
Ends with "N passed, N failed".
"""
import glob
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import driver  # noqa: E402
import pc_machine  # noqa: E402
from pc_machine import Failure, text_of  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FLOPPY = 'freedos-boot-1440k.img'
DRIVER = 'CTMOUSE.EXE'
# A hard disk of 65 cylinders, 16 heads, 63 sectors, one FAT16 partition at
# sector 63, for QEMU with KVM.
CYLINDERS, HEADS, SECTORS = 65, 16, 63
PARTITION_OFFSET = 63 * 512
# The groups that boot from the floppy on QEMU's TCG even where KVM works.
TCG_GROUPS = ('faithful', 'many_saves', 'write_protected', 'directory')

tally = driver.Tally()
check = tally.check
note = tally.note


def missing(what, hint):
    driver.missing('%s is missing (%s): the PC tests cannot run' % (what, hint))


# Saved games ----------------------------------------------------------------
def saved_game(description, slots):
    """700 bytes: the description NUL-padded to 80 bytes, game state around
    the 20 slots at 617 (as the DOSBox tests make them)."""
    state = (b'game state ' * 60)[:537]
    more = (b'more state ' * 5)[:43]
    return (description.encode().ljust(80, b'\0') + state +
            struct.pack('<20h', *slots) + more)


TYPICAL = {
    'DRAV_001.SAV': saved_game('At the harbour', [5, 6] + [-1] * 18),
    'DRAV_002.SAV': saved_game('Snow fields', [0, 18, -1, 7, 98, 1234, -1, 170] + [-1] * 12),
}
# The typical run: slot 5 of game 2 becomes item 29, the 6th of Food.
TYPICAL_AFTER = dict(TYPICAL, **{
    'DRAV_002.SAV': saved_game('Snow fields', [0, 18, -1, 7, 29, 1234, -1, 170] + [-1] * 12)})


def many_saves():
    games = {}
    for n in range(1, 1000):
        description = ('Saved game %03d, one of nine hundred and ninety-nine' % n)[:45]
        games['DRAV_%03d.SAV' % n] = saved_game(description, [n % 176] + list(range(1, 20)))
    return games


# Mouse scripts of the scripted program (tests/dos/mouse_script.h), for cells
# given 1-based, as the DOSBox tests write them.
def _at(row, column):
    return (column - 1) * 8 + 4, (row - 1) * 8 + 4


def rest(row, column):
    return 'm %d %d 0 30 0\nd\n' % _at(row, column)


def idle(row, column):
    return 'm %d %d 0 30 0\n' % _at(row, column)


def click(row, column):
    x, y = _at(row, column)
    return rest(row, column) + 'm %d %d 1 30 0\nm %d %d 0 1 0\n' % (x, y, x, y)


def hold(row, column, reads):
    x, y = _at(row, column)
    return 'm %d %d 1 %d 1\nm %d %d 0 1 0\n' % (x, y, reads, x, y)


# Each click with what the screen shows once it has acted (None: the press did).
TYPICAL_CLICKS = [(4, 14, None), (4, 65, 'Edit item'), (7, 14, None), (4, 65, 'Animation'),
                  (23, 19, 'cheese'), (9, 14, None), (4, 65, 'Edit item'), (9, 65, 'Edit game'),
                  (9, 65, 'Do you really want to quit?'), (17, 37, None)]
TYPICAL_SCRIPT = ''.join(click(r, c) for r, c, _ in TYPICAL_CLICKS) + idle(17, 37)
MANY_SCRIPT = (rest(3, 14) + hold(23, 59, 4000) + click(4, 65) + click(14, 65) +
               hold(23, 59, 2000) + click(9, 65) + click(17, 37) + idle(17, 37))
END_SCRIPT = click(9, 65) + click(17, 37) + idle(17, 37)
TYPICAL_KEYS = ['Down', 'Return', 'Down', 'Down', 'Down', 'Down', 'Return', '1', 'Down', 'Down',
                'Down', 'Down', 'Down', 'Return', 'F2', 'Escape', 'y']


# The native scripted machine -----------------------------------------------
class Native:
    def __init__(self, work):
        self.work = work
        build = os.environ.get('DRAV_NATIVE_BUILD_DIR', os.path.join(ROOT, 'build'))
        if not os.path.exists(os.path.join(build, 'CMakeCache.txt')):
            subprocess.run(['cmake', '-S', ROOT, '-B', build], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(['cmake', '--build', build, '-j', '6', '--target', 'dos_faithfulness_reference'],
                       check=True, stdout=subprocess.DEVNULL)
        self.program = os.path.join(build, 'tests', 'dos', 'dos_faithfulness_reference')

    def run(self, name, script, saves):
        """The dumps that the script marks and END.BIN: {file name: 4000 bytes}."""
        base = os.path.join(self.work, 'native-' + name)
        os.makedirs(os.path.join(base, 'saves'))
        os.makedirs(os.path.join(base, 'out'))
        write_files(os.path.join(base, 'saves'), saves)
        with open(os.path.join(base, 'script'), 'w') as f:
            f.write(script)
        result = subprocess.run([self.program, os.path.join(base, 'script'), os.path.join(base, 'saves'),
                                 os.path.join(base, 'out')], capture_output=True, text=True)
        if result.returncode != 0:
            raise Failure('the native run %s: %s' % (name, result.stderr.strip()))
        out = os.path.join(base, 'out')
        return {n: open(os.path.join(out, n), 'rb').read() for n in sorted(os.listdir(out))}

    def end_screen(self):
        return self.run('end', END_SCRIPT, {'DRAV_001.SAV': TYPICAL['DRAV_001.SAV']})['END.BIN']


def write_files(directory, files):
    for name, data in files.items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)


# Disk images ----------------------------------------------------------------
class Image:
    """The FreeDOS floppy, or a hard disk made of its system files, with the
    programs, directories of saved games and an AUTOEXEC.BAT that loads the
    resident programs given, CuteMouse unless told not to, and then runs the
    lines given and POWEROFF."""

    def __init__(self, path, dos_pc, hard_disk):
        self.path = path
        self.hard_disk = hard_disk
        self.drive = 'C' if hard_disk else 'A'
        self.target = path + '@@%d' % PARTITION_OFFSET if hard_disk else path
        floppy = os.path.join(dos_pc, FLOPPY)
        if not hard_disk:
            shutil.copy(floppy, path)
            os.chmod(path, 0o644)
            return
        with open(os.path.join(dos_pc, 'mbr.bin'), 'rb') as f:
            boot_code = f.read()[:440]
        sectors = CYLINDERS * HEADS * SECTORS
        entry = struct.pack('<B3sB3sII', 0x80, bytes([1, 1, 0]), 0x06,
                            bytes([HEADS - 1, SECTORS | ((CYLINDERS - 1) >> 8) << 6,
                                   (CYLINDERS - 1) & 0xFF]), 63, sectors - 63)
        with open(path, 'wb') as f:
            f.truncate(sectors * 512)
            f.write(boot_code.ljust(446, b'\0') + entry + b'\0' * 48 + b'\x55\xaa')
        self._mtools('mformat', '-t', str(CYLINDERS), '-h', str(HEADS), '-s', str(SECTORS), '-H', '63',
                     '-B', os.path.join(dos_pc, 'fat16-boot-sector.bin'), '-v', 'DRAVHD', '::')
        with open(path, 'r+b') as f:
            f.seek(PARTITION_OFFSET + 0x24)      # the boot sector's drive number
            f.write(b'\x80')
        system = tempfile.mkdtemp(dir=os.path.dirname(path))
        for name in ('KERNEL.SYS', 'COMMAND.COM', 'CONFIG.SYS'):
            subprocess.run(['mcopy', '-i', floppy, '::/' + name, os.path.join(system, name)], check=True)
        with open(os.path.join(system, 'CONFIG.SYS'), 'rb') as f:
            config = f.read().replace(b'A:', b'C:')
        with open(os.path.join(system, 'CONFIG.SYS'), 'wb') as f:
            f.write(config)
        self.put(*[os.path.join(system, n) for n in ('KERNEL.SYS', 'COMMAND.COM', 'CONFIG.SYS')])

    def _mtools(self, *command):
        subprocess.run([command[0], '-i', self.target] + list(command[1:]), check=True,
                       stdout=subprocess.DEVNULL)

    def put(self, *files, directory='/'):
        self._mtools('mcopy', '-o', *files, '::' + directory)

    def put_saves(self, directory, games, work):
        source = tempfile.mkdtemp(dir=work)
        write_files(source, games)
        self._mtools('mmd', '::/' + directory)
        if games:
            self._mtools('mcopy', '-o', *[os.path.join(source, n) for n in sorted(games)],
                         '::/%s/' % directory)

    def get(self, dos_path):
        """A file's bytes, or None when it is not there."""
        result = subprocess.run(['mtype', '-i', self.target, '::' + dos_path], capture_output=True)
        return result.stdout if result.returncode == 0 else None

    def lines(self, dos_path):
        data = self.get(dos_path)
        return None if data is None else [l.strip() for l in data.decode('ascii', 'replace').splitlines()
                                          if l.strip()]

    def batch(self, name, lines, work):
        path = os.path.join(work, name)
        with open(path, 'wb') as f:
            f.write(''.join(line + '\r\n' for line in lines).encode('ascii'))
        self.put(path)


class Group:
    def __init__(self, args, work):
        self.args = args
        self.work = work
        self.native = Native(work)
        self.machine = None

    def image(self, games_by_directory, run, resident=(), mouse=True, program='DRAVEDIT.EXE'):
        """The boot image: GO.BAT NAME [ARGUMENT] runs the program given in the
        current directory, appends "STATUS n" (its ERRORLEVEL) to STATUS.TXT
        and writes the display it left to NAME."""
        image = Image(os.path.join(self.work, 'pc.img'), self.args.dos_pc, self.args.hard_disk)
        d = image.drive
        programs = [os.path.join(self.args.build, n)
                    for n in ('DRAVEDIT.EXE', 'SCRIPTED.EXE', 'SHOWDISP.EXE', 'TAKEMEM.EXE')]
        for source in ('power_off', 'block_mover'):
            out = os.path.join(self.work, {'power_off': 'POWEROFF.COM', 'block_mover': 'BLKMOVE.COM'}[source])
            subprocess.run(['nasm', '-f', 'bin', '-o', out,
                            os.path.join(ROOT, 'tests', 'pc', source + '.asm')], check=True)
            programs.append(out)
        if mouse:
            programs.append(os.path.join(self.args.dos_pc, DRIVER))
        image.put(*programs)
        ladder = ['IF ERRORLEVEL %d GOTO S%d' % (n, n) for n in range(9, -1, -1)]
        for n in range(9, -1, -1):
            ladder += [':S%d' % n, 'ECHO STATUS %d>>%s:\\STATUS.TXT' % (n, d), 'GOTO END']
        image.batch('GO.BAT', ['@ECHO OFF', '%s:\\%s %%2' % (d, program)] + ladder +
                    [':END', '%s:\\SHOWDISP.EXE %%1' % d], self.work)
        image.batch('AUTOEXEC.BAT', ['@ECHO OFF', 'PATH %s:\\' % d] + list(resident) +
                    (['%s:\\CTMOUSE.EXE' % d] if mouse else []) + list(run) +
                    ['%s:\\POWEROFF.COM' % d], self.work)
        for directory, games in games_by_directory.items():
            image.put_saves(directory, games, self.work)
        return image

    def boot(self, image, write_protected_b=None):
        if self.args.emulator == 'bochs':
            self.machine = pc_machine.Bochs(image.path, self.work, hard_disk=image.hard_disk)
        else:
            self.machine = pc_machine.Qemu(image.path, self.work, self.args.accel, image.hard_disk)
        self.machine.write_protected_b = write_protected_b
        started = time.monotonic()
        self.machine.start()
        return started

    def check_no_limit_faults(self, name):
        if self.args.emulator == 'bochs':
            faults = self.machine.limit_faults()
            note('%s: Bochs raised %d segment-limit faults from power-on to off' % (name, faults))
            check(name + ': no segment-limit fault from power-on to off', faults == 0, '%d' % faults)

    def check_games(self, name, image, directory, expected):
        for game, data in sorted(expected.items()):
            now = image.get('/%s/%s' % (directory, game))
            check('%s: %s is as expected, byte for byte' % (name, game), now == data,
                  'missing' if now is None else 'bytes %s differ' % [
                      i for i in range(min(len(now), len(data))) if now[i] != data[i]][:8])

    def check_end(self, name, image, files, expected_end):
        for end in files:
            data = image.get('/GAME/' + end) or image.get('/EMPTY/' + end)
            check('%s: %s, the display left as the native machine leaves it' % (name, end),
                  data == expected_end, 'missing' if data is None else first_difference(data, expected_end))


def first_difference(a, b):
    for i in range(0, min(len(a), len(b))):
        if a[i] != b[i]:
            return 'first difference at row %d, column %d' % (i // 160 + 1, i % 160 // 2 + 1)
    return 'lengths %d and %d' % (len(a), len(b))


# Groups ---------------------------------------------------------------------
def typical_by(how, group, resident=()):
    """The typical run by the keys or by the mouse; with resident programs given."""
    name = 'typical by ' + how + (' beside ' + ' '.join(resident) if resident else '')
    image = group.image({'GAME': TYPICAL}, ['CD \\GAME', 'CALL GO END.BIN'], resident=resident)
    expected_end = group.native.end_screen()
    started = group.boot(image)
    pc = group.machine
    pc.wait_text('Edit game', 120)
    note('%s: %.1f s from power-on to the chooser' % (name, time.monotonic() - started))
    if resident:
        moves_before, ticks_before = block_moves(pc)[0], pc.ticks()
    pc.pointer = (12, 40)            # where the driver's reset puts it
    if how == 'keys':
        for key in TYPICAL_KEYS[:-1]:
            pc.key(key)
    else:
        for row, column, shown in TYPICAL_CLICKS[:-1]:
            pc.click_at(row - 1, column - 1)
            if shown:
                pc.wait_text(shown, 30)
    pc.wait_text('Do you really want to quit?', 30)
    if resident:
        moves, answer = block_moves(pc)
        moves = (moves - moves_before) & 0xFFFF
        ticks = pc.ticks() - ticks_before
        note('%s: %d block moves through the BIOS in %d ticks while the editor ran' % (name, moves, ticks))
        # The counts are read one after the other while the PC runs on, and
        # a tick that comes while the last move still runs is skipped.
        check(name + ': the resident program moved a block through the BIOS on about every tick',
              ticks > 0 and moves * 10 >= ticks * 9 and answer == 0,
              '%d moves in %d ticks, last AH=%02Xh' % (moves, ticks, answer))
        mended = limit_faults_mended(pc)[0]
        if group.args.emulator == 'bochs':
            raised = pc.limit_faults()
            note('%s: Bochs raised %d segment-limit faults, the editor mended %s' % (name, raised, mended))
            check(name + ': every segment-limit fault that Bochs raised since power-on, the editor mended',
                  raised > 0 and mended == raised, 'raised %d, mended %s' % (raised, mended))
    if how == 'keys':
        pc.key(TYPICAL_KEYS[-1])
    else:
        pc.click_at(TYPICAL_CLICKS[-1][0] - 1, TYPICAL_CLICKS[-1][1] - 1)
    pc.wait_until_off(60)
    if not resident:
        group.check_no_limit_faults(name)
    check(name + ': the editor ended with status 1', image.lines('/STATUS.TXT') == ['STATUS 1'],
          str(image.lines('/STATUS.TXT')))
    group.check_games(name, image, 'GAME', TYPICAL_AFTER)
    group.check_end(name, image, ['END.BIN'], expected_end)


def count_behind(pc, vector, start, mark, form):
    """A count kept behind a mark near where an interrupt vector points: the
    resident program's, found from its timer handler's segment, and the
    editor's own, found from its limit-fault handler."""
    offset, segment = struct.unpack('<HH', pc.read_memory(vector * 4, 4))
    address = segment * 16 + (offset if start is None else start)
    memory = pc.read_memory(address, 512)
    at = memory.find(mark)
    if at < 0:
        raise Failure('no %s behind vector %02Xh (%04X:%04X)' % (mark.decode(), vector, segment, offset))
    return struct.unpack(form, memory[at + len(mark):at + len(mark) + struct.calcsize(form)])


def block_moves(pc):
    return count_behind(pc, 0x08, 0x100, b'BLKMOVE MOVES:', '<HB')


def limit_faults_mended(pc):
    return count_behind(pc, 0x0D, None, b'LIMIT FAULTS MENDED:', '<I')


def group_typical_keys(group):
    typical_by('keys', group)


def group_typical_mouse(group):
    typical_by('mouse', group)


def group_block_mover(group):
    typical_by('keys', group, resident=('BLKMOVE',))


def group_faithful(group):
    """The program with the mouse and the tick clock following a script, as in
    the DOSBox tests: every dump of display memory as on the native machine,
    for the typical run and for 999 saved games."""
    many = many_saves()
    image = group.image({'GAME': TYPICAL, 'MANY': many},
                        ['CD \\GAME', 'CALL GO END.BIN', 'CD \\MANY', 'CALL GO END.BIN'],
                        program='SCRIPTED.EXE')
    for directory, script in (('GAME', TYPICAL_SCRIPT), ('MANY', MANY_SCRIPT)):
        with open(os.path.join(group.work, 'SCRIPT.TXT'), 'w', newline='\r\n') as f:
            f.write(script)
        image.put(os.path.join(group.work, 'SCRIPT.TXT'), directory='/%s/' % directory)
    started = group.boot(image)
    group.machine.wait_until_off(400)
    note('faithful: %.1f s from power-on to off' % (time.monotonic() - started))
    group.check_no_limit_faults('faithful')
    check('faithful: both runs ended with status 1', image.lines('/STATUS.TXT') == ['STATUS 1'] * 2,
          str(image.lines('/STATUS.TXT')))
    for directory, script, games in (('GAME', TYPICAL_SCRIPT, TYPICAL), ('MANY', MANY_SCRIPT, many)):
        expected = group.native.run(directory, script, games)
        for dump, data in expected.items():
            got = image.get('/%s/%s' % (directory, dump))
            check('faithful: %s\\%s, the display cell for cell as on the native machine' % (directory, dump),
                  got == data, 'missing' if got is None else first_difference(got, data))
    group.check_games('faithful', image, 'GAME', TYPICAL_AFTER)


def group_breaks(group):
    """Ctrl-C and Ctrl-Break on every screen change nothing; at the fatal
    message (no saved games) each counts as the key, as a plain key does; the
    batch file goes on after each run (no "Terminate batch job" question)."""
    image = group.image({'GAME': TYPICAL, 'EMPTY': {}},
                        ['CD \\GAME', 'CALL GO END1.BIN', 'CD \\EMPTY', 'CALL GO END2.BIN',
                         'CALL GO END3.BIN', 'CALL GO END4.BIN'])
    expected_end = group.native.end_screen()
    group.boot(image)
    pc = group.machine

    def breaks_change_nothing(where):
        before = pc.settled_screen()
        pc.key('ctrl+c')
        pc.key('ctrl+Pause')
        after = pc.settled_screen()
        check('breaks: Ctrl-C and Ctrl-Break leave %s as it was' % where, after == before,
              first_difference(after, before))
    pc.wait_text('Edit game', 120)
    breaks_change_nothing('the chooser')
    for key, shown, where in (('Down', None, None), ('Return', 'Edit item', 'the inventory'),
                              ('Return', 'Animation', 'the item picker'), ('Escape', 'Edit item', None),
                              ('Escape', 'Edit game', None),
                              ('Escape', 'Do you really want to quit?', 'the quit question')):
        pc.key(key)
        if shown:
            pc.wait_text(shown, 30)
        if where:
            breaks_change_nothing(where)
    pc.key('y')
    for answer in ('ctrl+c', 'ctrl+Pause', 'space'):
        pc.wait_for_screen(lambda lines: not any('Press a key' in l for l in lines), 'the last message gone')
        pc.wait_text('No saved games present in current directory.', 60)
        pc.settled_screen()
        pc.key(answer)
    pc.wait_until_off(60)
    check('breaks: all four runs ended with status 1, the batch file going on after each',
          image.lines('/STATUS.TXT') == ['STATUS 1'] * 4, str(image.lines('/STATUS.TXT')))
    group.check_end('breaks', image, ['END%d.BIN' % n for n in range(1, 5)], expected_end)
    group.check_games('breaks', image, 'GAME', TYPICAL)


def group_start_up(group):
    """FreeDOS with no mouse driver loaded: its INT 33h vector points at a stub
    whose reset answers 0. The editor ends with its message, which stays
    readable below the exit screen."""
    image = group.image({'GAME': TYPICAL}, ['CD \\GAME', 'CALL GO END.BIN'], mouse=False)
    expected_end = group.native.end_screen()
    group.boot(image)
    group.machine.wait_until_off(60)
    check('no mouse driver: the editor ended with status 1', image.lines('/STATUS.TXT') == ['STATUS 1'],
          str(image.lines('/STATUS.TXT')))
    end = image.get('/GAME/END.BIN') or b''
    check('no mouse driver: the exit screen stands on rows 1 to 20',
          end[:20 * 160] == expected_end[:20 * 160], first_difference(end, expected_end))
    lines = text_of(end) if len(end) == 4000 else [''] * 25
    check('no mouse driver: its message stands below it on row 21',
          lines[20].rstrip() == 'This program requires a mouse to be installed in the system.',
          repr(lines[20].rstrip()))
    group.check_games('no mouse driver', image, 'GAME', TYPICAL)


def group_many_saves(group):
    """999 saved games: while the chooser reads them, the background counts
    them on row 2, which the list's frame then takes. Then with too little
    memory left for their list (a resident program keeps the rest), the
    editor ends on "Insufficient memory to operate.", which stays readable
    below the exit screen, as a start-up check's message does."""
    image = group.image({'MANY': many_saves()},
                        ['CD \\MANY', 'CALL GO END1.BIN', 'TAKEMEM 132', 'CALL GO END2.BIN'])
    expected_end = group.native.end_screen()
    group.boot(image)
    pc = group.machine
    counting = text_of(pc.wait_text('Reading saved games... ', 300, row=1))[1]
    check('many saves: the background counts the saved games as they are read',
          re.match(r'^.{9}Reading saved games\.\.\. [0-9]+( of 999)?\u2591', counting) is not None,
          repr(counting.rstrip()))
    lines = text_of(pc.wait_text('Edit game', 300))
    check('many saves: then the list stands on row 2 and the count is gone',
          lines[1].startswith('\u2591' * 9 + '\u250c') and 'Reading' not in ''.join(lines),
          repr(lines[1].rstrip()))
    pc.key('Escape')
    pc.wait_text('Do you really want to quit?', 30)
    pc.key('y')
    pc.wait_until_off(300)
    check('many saves: both runs ended with status 1',
          image.lines('/STATUS.TXT') == ['STATUS 1'] * 2, str(image.lines('/STATUS.TXT')))
    end = image.get('/MANY/END1.BIN')
    check('many saves: the display left as the native machine leaves it', end == expected_end,
          'missing' if end is None else first_difference(end, expected_end))
    end = image.get('/MANY/END2.BIN') or b''
    check('little memory: the exit screen stands on rows 1 to 20',
          end[:20 * 160] == expected_end[:20 * 160], first_difference(end, expected_end))
    lines = text_of(end) if len(end) == 4000 else [''] * 25
    check('little memory: its message stands below it on row 21',
          lines[20].rstrip() == 'Insufficient memory to operate.', repr(lines[20].rstrip()))


def saves_floppy(path, games, work):
    """A 1.44 MB floppy of its own with the games in \\GAME."""
    subprocess.run(['mformat', '-i', path, '-C', '-f', '1440', '::'], check=True,
                   stdout=subprocess.DEVNULL)
    source = tempfile.mkdtemp(dir=work)
    write_files(source, games)
    subprocess.run(['mmd', '-i', path, '::/GAME'], check=True)
    subprocess.run(['mcopy', '-i', path] + [os.path.join(source, n) for n in sorted(games)] +
                   ['::/GAME/'], check=True)


def group_write_protected(group):
    """The saved games on a write-protected floppy in drive B: DOS's own
    question after the disk error never stands on the screen; the editor says
    what failed in its own words (the read-only view as the game opens, or the
    store's message) and comes back with the edit, which Discard then drops."""
    floppy = os.path.join(group.work, 'saves.img')
    saves_floppy(floppy, TYPICAL, group.work)
    image = group.image({}, ['B:', 'CD \\GAME', 'CALL A:\\GO.BAT A:\\END.BIN', 'A:'])
    expected_end = group.native.end_screen()
    group.boot(image, write_protected_b=floppy)
    pc = group.machine

    def no_question(where):
        shown = '\n'.join(text_of(pc.settled_screen()))
        check('write-protected: no question of DOS\'s on the screen ' + where,
              not re.search(r'Abort|Retry|Ignore|Fail', shown), shown)
    pc.wait_text('Edit game', 120)
    pc.key('Down')
    pc.key('Return')
    lines = text_of(pc.wait_text('Edit item', 60))
    no_question('as the game opens')
    if any('Read-only file' in line for line in lines):
        check('write-protected: the game opens in the read-only view', True)
    else:
        for key in TYPICAL_KEYS[2:14]:
            pc.key(key)
        pc.wait_text('cheese', 30)
        pc.key('F2')
        # The backup fails first: the editor asks whether to save without one,
        # and the save itself then fails too.
        lines = pc.wait_for_screen(lambda lines: lines if any('Press a key...' in l or 'without a backup?' in l
                                                              for l in lines) else None,
                                   'the store\'s message or question')
        if any('without a backup?' in line for line in lines):
            no_question('at the backup')
            pc.key('y')
            lines = text_of(pc.wait_text('Press a key...', 60))
        said = [line.strip() for line in lines if line.startswith('Error ')]
        note('write-protected: the store said %s' % said)
        check('write-protected: the store gives its own message', said != [], '\n'.join(lines))
        no_question('at the store')
        pc.key('space')
        pc.wait_text('cheese', 30)
        pc.key('Escape')
        pc.wait_text('Do you really want to discard your changes?', 30)
        pc.key('y')
    pc.wait_text('Edit game', 60)
    pc.key('Escape')
    pc.wait_text('Do you really want to quit?', 30)
    pc.key('y')
    pc.wait_until_off(60)
    check('write-protected: the editor ended with status 1',
          image.lines('/STATUS.TXT') == ['STATUS 1'], str(image.lines('/STATUS.TXT')))
    end = image.get('/END.BIN')
    check('write-protected: the display left as the native machine leaves it', end == expected_end,
          'missing' if end is None else first_difference(end, expected_end))
    for name, data in sorted(TYPICAL.items()):
        now = subprocess.run(['mtype', '-i', floppy, '::/GAME/' + name], capture_output=True).stdout
        check('write-protected: %s is as it was' % name, now == data)


def group_directory(group):
    """DRAVEDIT DIR works on the saves in DIR, a folder of another drive too,
    and gives the current drive and folders back as they were; a DIR without
    saves is named in the message; /? shows the usage; a DIR that cannot be
    used ends with status 2 and says so."""
    floppy = os.path.join(group.work, 'saves.img')
    saves_floppy(floppy, TYPICAL, group.work)
    image = group.image({'GAME': TYPICAL, 'EMPTY': {}},
                        ['CD \\', 'CALL GO END1.BIN A:\\GAME', 'CD > CD1.TXT',
                         'CALL GO END2.BIN B:\\GAME', 'CD > CD2.TXT', 'CD B: > CD3.TXT',
                         'CALL GO END3.BIN EMPTY', 'CALL GO END4.BIN /?',
                         'CALL GO END5.BIN A:\\NOWHERE'])
    expected_end = group.native.end_screen()
    group.boot(image, write_protected_b=floppy)
    pc = group.machine
    for where in ('A:\\GAME', 'B:\\GAME'):
        pc.wait_text('Snow fields', 120)
        check('directory: DRAVEDIT %s lists the saves there' % where, True)
        pc.key('Escape')
        pc.wait_text('Do you really want to quit?', 30)
        pc.key('y')
        pc.wait_for_screen(lambda lines: not any('Snow fields' in l for l in lines), 'the editor ended')
    pc.wait_text('No saved games present in EMPTY.', 60)
    check('directory: a DIR without saves is named in the message', True)
    pc.key('space')
    pc.wait_until_off(60)
    check('directory: the runs ended with status 1, 1, 1, 0 (/?) and 2 (no such folder)',
          image.lines('/STATUS.TXT') == ['STATUS %d' % n for n in (1, 1, 1, 0, 2)],
          str(image.lines('/STATUS.TXT')))
    check('directory: the drive and the folders as they were after each run',
          [image.lines('/CD%d.TXT' % n) for n in (1, 2, 3)] == [['A:\\'], ['A:\\'], ['B:\\']],
          str([image.lines('/CD%d.TXT' % n) for n in (1, 2, 3)]))
    for end in ('END1.BIN', 'END2.BIN', 'END3.BIN'):
        data = image.get('/' + end)
        check('directory: %s, the display left as the native machine leaves it' % end,
              data == expected_end, 'missing' if data is None else first_difference(data, expected_end))
    shown = '\n'.join(text_of(image.get('/END4.BIN') or b' ' * 4000))
    check('directory: /? shows the usage', 'Usage: DRAVEDIT [DIR]' in shown, shown)
    shown = '\n'.join(text_of(image.get('/END5.BIN') or b' ' * 4000))
    check('directory: a folder that is not there is named', "cannot work in the directory "
          "'A:\\NOWHERE': no such folder" in shown, shown)


GROUPS = {
    'directory': group_directory,
    'many_saves': group_many_saves,
    'write_protected': group_write_protected,
    'breaks': group_breaks,
    'start_up': group_start_up,
    'typical_keys': group_typical_keys,
    'typical_mouse': group_typical_mouse,
    'block_mover': group_block_mover,
    'faithful': group_faithful,
}


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ('bochs', 'qemu') or sys.argv[3] not in GROUPS:
        sys.exit('usage: pc_tests.py DOS_BUILD_DIR bochs|qemu %s' % '|'.join(GROUPS))

    class Args:
        pass
    args = Args()
    args.build = os.path.abspath(sys.argv[1])
    args.emulator = sys.argv[2]
    args.dos_pc = os.environ.get('DRAV_DOS_PC_DIR', os.path.join(os.path.dirname(ROOT), 'shared', 'dos-pc'))
    for f in (FLOPPY, DRIVER):
        if not os.path.exists(os.path.join(args.dos_pc, f)):
            missing(os.path.join(args.dos_pc, f), 'set DRAV_DOS_PC_DIR to the folder that holds it')
    tools = {'mcopy': 'mtools', 'nasm': 'nasm'}
    if args.emulator == 'bochs':
        tools.update({'bochs': 'bochs bochs-x bochsbios vgabios', 'Xvfb': 'xvfb', 'xdotool': 'xdotool'})
    else:
        tools['qemu-system-i386'] = 'qemu-system-x86'
    for tool, package in tools.items():
        if shutil.which(tool) is None:
            missing(tool, 'apt-get install ' + package)
    if args.emulator == 'bochs' and not glob.glob('/usr/lib/*/bochs/plugins/libbx_x_gui*'):
        missing("Bochs's X display", 'apt-get install bochs-x')
    # Under KVM the hard disk costs a trip out of the guest for each word read,
    # which takes minutes over 999 saved games: those run on TCG, and so does
    # the group whose games stand on a second floppy.
    args.accel = os.environ.get('DRAV_QEMU_ACCEL') or (
        'kvm' if args.emulator == 'qemu' and sys.argv[3] not in TCG_GROUPS and pc_machine.kvm_works()
        else 'tcg')
    args.hard_disk = args.emulator == 'qemu' and args.accel == 'kvm'
    for f in ('mbr.bin', 'fat16-boot-sector.bin') if args.hard_disk else ():
        if not os.path.exists(os.path.join(args.dos_pc, f)):
            missing(os.path.join(args.dos_pc, f), 'set DRAV_DOS_PC_DIR to the folder that holds it')
    if args.emulator == 'qemu':
        note('QEMU with %s' % args.accel.upper())
    work = tempfile.mkdtemp(prefix='dravpc.')
    group = Group(args, work)
    try:
        GROUPS[sys.argv[3]](group)
    except (Failure, subprocess.CalledProcessError, OSError) as e:
        check('%s ran to its end' % sys.argv[3], False, str(e))
        if group.machine is not None:
            try:
                group.machine.show_screen()
            except (Failure, OSError):
                pass
    finally:
        if group.machine is not None:
            group.machine.stop()
        shutil.rmtree(work, ignore_errors=True)
    tally.end()


if __name__ == '__main__':
    main()
