# SPDX-License-Identifier: GPL-2.0-or-later
"""An emulated PC that boots a disk image, driven as a user would drive it.

    pc = Bochs(image, work) or Qemu(image, work, accel); pc.start()
    pc.screen() -> the 4000 bytes of text display memory
    pc.key('Down'), pc.type('GO'): keys, each waited for until the program took it
    pc.click_at(row, column): the pointer put on a text cell and the left button clicked
    pc.wait_until_off(seconds); pc.stop()

Bochs enforces real-mode segment limits; it draws into an X window on an Xvfb
server of its own, takes keys and the PS/2 mouse from that window (XTEST,
through xdotool) and gives its memory through its debugger, which a SIGINT
stops and `c` sets going again. QEMU runs with no display and is driven
through QMP. Every wait is bounded; stop() ends the emulator and the X server.
"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import driver  # noqa: E402

COLUMNS, ROWS = 80, 25
SCREEN_BYTES = COLUMNS * ROWS * 2
TEXT_MEMORY = 0xB8000
# The BIOS keyboard buffer's head and tail pointers (0040:001A, 0040:001C) and
# the tick count (0040:006C).
KEYBOARD_HEAD = 0x41A
TICK_COUNT = 0x46C


Failure = driver.Failure


def text_of(screen):
    characters = bytes(screen[0::2]).decode('cp437')
    return [characters[r * COLUMNS:(r + 1) * COLUMNS] for r in range(ROWS)]


def wait_for(condition, seconds, what):
    """Calls condition until it gives something true; Failure after seconds."""
    end = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise Failure('%s: not within %d s' % (what, seconds))
        time.sleep(0.05)


class Machine:
    # CuteMouse moves a PS/2 packet of 12 counts or more 3 mickeys a count on
    # that axis (smaller ones less than linearly); text mode has 8 mickeys to a
    # column (8 virtual pixels) and 16 to a row (8 pixels).
    LINEAR_COUNTS = 12
    MICKEYS_PER_COUNT = 3

    def __init__(self, image, work):
        self.image = image
        self.work = work
        self.pointer = None           # the pointer's cell, (row, column) 0-based
        self.write_protected_b = None  # a floppy image in drive B:, write-protected

    def wait_until_off(self, seconds):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            raise Failure('the PC did not switch itself off within %d s' % seconds)

    # Keys --------------------------------------------------------------
    def key(self, name, seconds=20):
        """One key, as xdotool names it ('Down', 'Return', 'ctrl+c', 'y'); back
        once it went through the BIOS keyboard buffer and the buffer is empty
        again, or, for a key that the BIOS buffers nowhere new (Ctrl-Break can
        land where the last key was), once three ticks have passed."""
        head, tail = self.keyboard_buffer()
        ticks = self.ticks()
        self.send_key(name)

        def taken():
            now_head, now_tail = self.keyboard_buffer()
            return now_head == now_tail and (now_tail != tail or self.ticks() - ticks >= 3)
        wait_for(taken, seconds, 'the key %s taken' % name)

    def type(self, text):
        names = {' ': 'space', '\\': 'backslash', '.': 'period', ':': 'colon', '\n': 'Return'}
        for character in text:
            self.key(names.get(character, character))

    def keyboard_buffer(self):
        data = self.read_memory(KEYBOARD_HEAD, 4)
        return data[0:2], data[2:4]

    def ticks(self):
        return int.from_bytes(self.read_memory(TICK_COUNT, 4), 'little')

    # Screen ------------------------------------------------------------
    def screen(self):
        return self.read_memory(TEXT_MEMORY, SCREEN_BYTES)

    def wait_text(self, text, seconds=60, row=None):
        """The screen once text stands on it (on row, 0-based, when given)."""
        def shows():
            screen = self.screen()
            lines = text_of(screen)
            return screen if text in (lines[row] if row is not None else '\n'.join(lines)) else None
        try:
            return wait_for(shows, seconds, '"%s" on the screen' % text)
        except Failure:
            self.show_screen()
            raise

    def wait_for_screen(self, condition, what, seconds=60):
        return wait_for(lambda: condition(text_of(self.screen())), seconds, what)

    def show_screen(self):
        for line in text_of(self.screen()):
            print('    | ' + line.rstrip())

    # Mouse -------------------------------------------------------------
    # The pointer is found on the display: CuteMouse draws it into text memory
    # itself, so the cells that change when it moves are where it was and where
    # it is. Each packet is waited for until the pointer stands elsewhere, so
    # that no two packets merge, and each moves it by LINEAR_COUNTS or more,
    # so that every move is linear and shows. A loaded machine has been seen
    # to take 13 s for one packet under Bochs.
    def _packet(self, dx, dy, seconds=30):
        before = self.screen()
        self.send_move(dx, dy)

        def moved():
            now = self.screen()
            changed = [i // 2 for i in range(1, SCREEN_BYTES, 2) if now[i] != before[i]]
            cells = [divmod(c, COLUMNS) for c in changed if divmod(c, COLUMNS) != self.pointer]
            return cells[0] if len(cells) == 1 else None
        self.pointer = wait_for(moved, seconds, 'the pointer moved by (%d, %d)' % (dx, dy))

    def _home(self):
        """The pointer to pixel (0, 0). A move that the driver clamps at the edge
        shows only when the pointer was not on the edge's own cells, and 100
        counts clamp from 300 pixels across (150 down) or less: so first nearer
        than that, then off the edge's cells, then the clamped move."""
        while self.pointer[1] >= 37:
            self._packet(-100, 0)
        if self.pointer[1] == 0:
            self._packet(20, 0)
        self._packet(-100, 0)
        while self.pointer[0] >= 19:
            self._packet(0, -100)
        if self.pointer[0] == 0:
            self._packet(0, 20)
        self._packet(0, -100)
        if self.pointer != (0, 0):
            raise Failure('the pointer went to %s, not home' % (self.pointer,))

    def _axis(self, counts, horizontal):
        while counts > 0:
            step = min(counts, 100)
            if 0 < counts - step < self.LINEAR_COUNTS:
                step = counts - self.LINEAR_COUNTS
            self._packet(step, 0) if horizontal else self._packet(0, step)
            counts -= step

    def settled_screen(self, seconds=20):
        """The screen once it stays the same over two ticks of the PC's clock:
        a screen presents itself once for each widget as they first draw."""
        def same():
            before, ticks = self.screen(), self.ticks()
            wait_for(lambda: self.ticks() - ticks >= 2, seconds, 'two ticks of the clock')
            return before if self.screen() == before else None
        return wait_for(same, seconds, 'the screen settled')

    def point_at(self, row, column):
        """The pointer onto text cell (row, column), 0-based, from home."""
        self.settled_screen()
        self._home()
        x = column * 8 + 4
        y = row * 8 + 4
        horizontal = round(x / self.MICKEYS_PER_COUNT)
        vertical = round(y * 2 / self.MICKEYS_PER_COUNT)
        if min(horizontal, vertical) < self.LINEAR_COUNTS:
            raise Failure('cell %s is too near the top left to be reached linearly' % ((row, column),))
        self._axis(horizontal, True)
        self._axis(vertical, False)
        if self.pointer != (row, column):
            raise Failure('the pointer went to %s, not %s' % (self.pointer, (row, column)))

    def click_at(self, row, column, seconds=10):
        """Points at the cell, presses the left button until the display shows
        the press (a button drawn pressed, a line selected), then releases."""
        self.point_at(row, column)
        before = self.screen()
        self.send_button(True)
        try:
            wait_for(lambda: self.screen() != before, seconds, 'the press at %s shown' % ((row, column),))
        finally:
            self.send_button(False)


def kvm_works():
    """Whether QEMU can run a PC under KVM here: /dev/kvm may be there and
    still refuse (no nested virtualisation). Asks a paused QEMU through QMP."""
    if not os.access('/dev/kvm', os.R_OK | os.W_OK):
        return False
    work = tempfile.mkdtemp(prefix='dravkvm.')
    path = os.path.join(work, 'qmp.sock')
    process = subprocess.Popen(['qemu-system-i386', '-accel', 'kvm', '-S', '-display', 'none',
                                '-monitor', 'none', '-qmp', 'unix:%s,server=on,wait=off' % path],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               stdin=subprocess.DEVNULL)
    try:
        wait_for(lambda: os.path.exists(path) or process.poll() is not None, 20, 'QEMU under KVM')
        if process.poll() is not None:
            return False
        with socket.socket(socket.AF_UNIX) as sock:
            sock.settimeout(20)
            sock.connect(path)
            replies = sock.makefile('r')
            replies.readline()
            sock.sendall(b'{"execute": "qmp_capabilities"}\n{"execute": "query-kvm"}\n')
            replies.readline()
            return json.loads(replies.readline()).get('return', {}).get('enabled', False)
    finally:
        process.kill()
        process.wait()
        shutil.rmtree(work, ignore_errors=True)


class Qemu(Machine):
    """QEMU without a display, driven through QMP. With KVM the machine boots
    from a hard-disk image (a floppy boot of FreeDOS hangs there) and keeps the
    interrupt controller out of the kernel (FreeDOS hangs at boot with it)."""

    QCODES = {'Return': 'ret', 'Escape': 'esc', 'Down': 'down', 'Up': 'up', 'Left': 'left',
              'Right': 'right', 'Prior': 'pgup', 'Next': 'pgdn', 'Home': 'home', 'End': 'end',
              'space': 'spc', 'ctrl': 'ctrl', 'Pause': 'pause', 'backslash': 'backslash',
              'period': 'dot', 'colon': 'semicolon', 'shift': 'shift'}

    def __init__(self, image, work, accel, hard_disk):
        super().__init__(image, work)
        self.accel = accel
        self.hard_disk = hard_disk
        self.process = None
        self.sock = None

    def start(self):
        path = os.path.join(self.work, 'qmp.sock')
        command = ['qemu-system-i386', '-accel', self.accel, '-m', '16',
                   '-drive', 'file=%s,format=raw,if=%s' % (self.image, 'ide' if self.hard_disk else 'floppy'),
                   '-boot', 'c' if self.hard_disk else 'a', '-display', 'none',
                   '-device', 'isa-debug-exit,iobase=0xf4,iosize=0x04',
                   '-qmp', 'unix:%s,server=on,wait=off' % path,
                   '-monitor', 'none', '-serial', 'none', '-parallel', 'none']
        if self.write_protected_b:
            command += ['-drive', 'file=%s,format=raw,if=floppy,index=1,readonly=on'
                        % self.write_protected_b]
        if self.accel == 'kvm':
            command += ['-machine', 'pc,kernel-irqchip=off']
        self.log = open(os.path.join(self.work, 'qemu.log'), 'w')
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT,
                                        stdin=subprocess.DEVNULL)
        wait_for(lambda: os.path.exists(path) or self.process.poll() is not None, 20, 'the QMP socket')
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.settimeout(20)
        self.sock.connect(path)
        self.replies = self.sock.makefile('r')
        self.replies.readline()
        self.qmp('qmp_capabilities')
        return self

    def qmp(self, command, **arguments):
        message = {'execute': command}
        if arguments:
            message['arguments'] = arguments
        self.sock.sendall((json.dumps(message) + '\n').encode())
        while True:
            line = self.replies.readline()
            if not line:
                raise Failure('QEMU ended')
            reply = json.loads(line)
            if 'return' in reply:
                return reply['return']
            if 'error' in reply:
                raise Failure('QMP %s: %s' % (command, reply['error']))

    def read_memory(self, address, size):
        path = os.path.join(self.work, 'memory.bin')
        self.qmp('pmemsave', val=address, size=size, filename=path)
        with open(path, 'rb') as f:
            return f.read()

    def send_key(self, name):
        codes = []
        for part in name.split('+'):
            if len(part) == 1 and part.isupper():
                codes += ['shift', part.lower()]
            else:
                codes.append(self.QCODES.get(part, part.lower()))
        if name == 'colon':
            codes = ['shift', 'semicolon']
        events = [{'type': 'key', 'data': {'down': True, 'key': {'type': 'qcode', 'data': c}}}
                  for c in codes]
        events += [{'type': 'key', 'data': {'down': False, 'key': {'type': 'qcode', 'data': c}}}
                   for c in reversed(codes)]
        for event in events:
            self.qmp('input-send-event', events=[event])

    def send_move(self, dx, dy):
        self.qmp('input-send-event', events=[{'type': 'rel', 'data': {'axis': 'x', 'value': dx}},
                                             {'type': 'rel', 'data': {'axis': 'y', 'value': dy}}])

    def send_button(self, down):
        self.qmp('input-send-event', events=[{'type': 'btn', 'data': {'down': down, 'button': 'left'}}])

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        if self.sock is not None:
            self.sock.close()


class Bochs(Machine):
    """Bochs in an X window on an Xvfb server of its own. Its mouse is captured
    only while its capture is on, which F12 turns on and off and every stop in
    the debugger (each memory read) turns off; its log says which it is."""

    def __init__(self, image, work, hard_disk=False):
        super().__init__(image, work)
        self.hard_disk = hard_disk
        self.xvfb = None
        self.process = None
        self.reads = 0

    def _configuration(self):
        disk = ('ata0-master: type=disk, path=%s, mode=flat, cylinders=65, heads=16, spt=63\nboot: disk'
                % self.image if self.hard_disk else
                'floppya: 1_44=%s, status=inserted\nboot: floppy' % self.image)
        if self.write_protected_b:
            disk += '\nfloppyb: 1_44=%s, status=inserted, write_protected=1' % self.write_protected_b
        return '\n'.join([
            'megs: 16',
            'romimage: file=/usr/share/bochs/BIOS-bochs-latest',
            'vgaromimage: file=/usr/share/vgabios/vgabios.bin',
            disk,
            'display_library: x',
            'mouse: enabled=1, type=ps2, toggle=f12',
            'clock: sync=none, time0=local',
            'log: %s' % os.path.join(self.work, 'bochs.log'),
            # Bochs's Ctrl-C handler logs its info line under the log's lock:
            # a SIGINT that lands while the simulation logs would wait on the
            # lock for ever. Info stays on only for the display's mouse capture.
            'panic: action=fatal', 'error: action=report', 'info: action=ignore, xgui=report',
            'debug: action=ignore', ''])

    def start(self):
        """Bochs on an Xvfb server of its own. Under load, with other servers
        starting and stopping beside it, Bochs has found no X server on the
        display that Xvfb had just said it serves: that start is made again."""
        fifo = os.path.join(self.work, 'debugger.fifo')
        os.mkfifo(fifo)
        self.commands = os.open(fifo, os.O_RDWR)
        for attempt in range(3):
            self._start_xvfb()
            configuration = os.path.join(self.work, 'bochsrc')
            with open(configuration, 'w') as f:
                f.write(self._configuration())
            output = os.path.join(self.work, 'bochs.out')
            with open(output, 'w') as log:
                self.process = subprocess.Popen(['bochs', '-q', '-f', configuration], stdin=self.commands,
                                                stdout=log, stderr=subprocess.STDOUT, env=self.env)
            found = wait_for(lambda: not self._running() or
                             self._xdotool('search', '--name', 'Bochs', check=False).split(),
                             30, 'the Bochs window')
            if self._running():
                break
            with open(output, errors='replace') as f:
                said = [line.strip() for line in f if 'PANIC' in line or 'cannot' in line]
            self.stop()
            if attempt == 2 or not any('cannot connect to X server' in line for line in said):
                raise Failure('Bochs ended as it started: %s' % (said[-1] if said else 'no message'))
        # Only now, so that no start that ended leaves a command in the FIFO.
        self._command('c')
        self.window = found[0]
        self._xdotool('windowfocus', '--sync', self.window)
        # Where Bochs puts the pointer as its capture goes on, the middle of
        # the 720x400 text display: so the first capture moves it nowhere, and
        # only Bochs's handling of a motion moves it back (send_move).
        self._xdotool('mousemove', '--window', self.window, '360', '200')
        return self

    def _start_xvfb(self):
        # Xvfb writes its display's number once it takes connections.
        reader, writer = os.pipe()
        self.xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(writer), '-screen', '0', '1024x768x24',
                                      '-nolisten', 'tcp'], pass_fds=(writer,),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            number = numbers.readline().strip()
        if not number:
            raise Failure('Xvfb gave no display')
        self.env = dict(os.environ, DISPLAY=':' + number)

    def _xdotool(self, *arguments, check=True):
        result = subprocess.run(['xdotool'] + list(arguments), env=self.env, capture_output=True,
                                text=True, timeout=20)
        if check and result.returncode != 0:
            raise Failure('xdotool %s: %s' % (' '.join(arguments), result.stderr.strip()))
        return result.stdout

    def _command(self, line):
        os.write(self.commands, (line + '\n').encode())

    def _running(self):
        return self.process is not None and self.process.poll() is None

    def read_memory(self, address, size):
        """Stops the simulation in the debugger, writes the memory to a file, goes on."""
        self.reads += 1
        path = os.path.join(self.work, 'memory%d.bin' % self.reads)
        os.kill(self.process.pid, signal.SIGINT)
        self._command('writemem "%s" 0x%x %d' % (path, address, size))
        self._command('c')
        end = time.monotonic() + 20
        stops = 0
        while not (os.path.exists(path) and os.path.getsize(path) == size):
            if not self._running():
                raise Failure('Bochs ended')
            if time.monotonic() > end:
                raise Failure('no memory from the Bochs debugger')
            # A SIGINT that came while the debugger still had the last `c` to
            # read stopped nothing: the commands wait; stop it once more.
            stops += 1
            if stops % 40 == 0:
                os.kill(self.process.pid, signal.SIGINT)
            time.sleep(0.025)
        with open(path, 'rb') as f:
            data = f.read()
        os.remove(path)
        return data

    def send_key(self, name):
        self._xdotool('key', name)

    def _capture_is_on(self):
        state = False
        with open(os.path.join(self.work, 'bochs.log'), errors='replace') as f:
            for line in f:
                if 'Mouse capture' in line:
                    state = line.rstrip().endswith('on')
        return state

    def _toggle_capture(self, on):
        self._xdotool('key', 'F12')
        wait_for(lambda: self._capture_is_on() == on, 30,
                 'the Bochs mouse %s' % ('captured' if on else 'released'))

    def _pointer(self):
        said = dict(line.split('=', 1) for line in
                    self._xdotool('getmouselocation', '--shell').split())
        return int(said['X']), int(said['Y'])

    # Bochs takes the X pointer's motion and buttons only while its capture is
    # on, and a stop in its debugger (every memory read) turns the capture off
    # at once, with X events still queued: an input that Bochs had not handled
    # by the next read was lost, which a loaded machine made likely. So each
    # input is sent with the capture on, and the capture goes off again only
    # once Bochs has handled the input, before any read: a motion once Bochs
    # warped the pointer back (it does so as it passes the motion on), a button
    # by F12, whose key event comes after the button's in the same queue, and
    # which Bochs handles in order, each as it comes. Motion cannot take the
    # button's way: Bochs passes on the motion of a batch of events at its end.
    # Bochs passes the host pointer's motion on halved, as PS/2 counts.
    def send_move(self, dx, dy):
        self._toggle_capture(True)
        x, y = self._pointer()
        self._xdotool('mousemove_relative', '--', str(2 * dx), str(2 * dy))
        wait_for(lambda: self._pointer() != (x + 2 * dx, y + 2 * dy), 30, 'Bochs took the motion')
        self._toggle_capture(False)

    def send_button(self, down):
        self._toggle_capture(True)
        self._xdotool('mousedown' if down else 'mouseup', '1')
        self._toggle_capture(False)

    def limit_faults(self):
        """Bochs logs each segment-limit fault that it raises."""
        with open(os.path.join(self.work, 'bochs.log'), errors='replace') as f:
            return sum('beyond limit' in line for line in f)

    def stop(self):
        if self._running():
            self.process.kill()
            self.process.wait()
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
