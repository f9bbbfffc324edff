#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Runs RUN.BAT of DIR in a DOSBox window on an Xvfb server of its own and acts
on the window as the lines of ACTIONS say, each waiting for what it needs to
see, never for a fixed time:
  wait PROGRAM       until DOSBox names PROGRAM in its window title, and the
                     picture holds still (no new picture for a while)
  drawn              until a picture shows that was not there before the last
                     wait's program was named (the program has drawn), and
                     the picture holds still
  click ROW COLUMN   a left click on the middle of that text cell: the pointer
                     moved there (and seen there), the button held until the
                     picture shows that the program took the press, released
  key NAME           one key, as xdotool names it (a, Right, Return), then
                     until the picture holds still
  host COMMAND...    a shell command run in DIR on the host meanwhile, as
                     another program would change the files
Ends when DOSBox has ended after the last action; always ends DOSBox and the
X server, whatever happens.

    tests/dos/under_x.py DOSBOX_CONF DIR ACTIONS
"""

import ctypes
import os
import select
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'support'))
import driver  # noqa: E402

TIMEOUT = 60.0
DOSBOX_TIMEOUT = 120.0
POLL = 0.02
# DOSBox draws a changed screen within a frame or two (70 a second); a picture
# unchanged this long has been drawn whole.
STILL = 0.3
SCREEN = (800, 600)


Failure = driver.Failure


def die_with_parent():
    """In a child about to start a program: the program gets SIGKILL when
    this test's process dies, even of SIGKILL, which no handler sees."""
    pr_set_pdeathsig = 1
    ctypes.CDLL(None, use_errno=True).prctl(pr_set_pdeathsig, signal.SIGKILL)


def end(process):
    """Ends a process started in a session of its own, with all it started."""
    if process is None or process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    process.wait()


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class Screen:
    """Xvfb on a display that it picks free itself (-displayfd), and the
    pictures of its whole screen, read through Xlib."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{SCREEN[0]}x{SCREEN[1]}x24",
             "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True, preexec_fn=die_with_parent)
        os.close(write)
        # Xvfb writes the number once it takes connections; EOF if it fails.
        with os.fdopen(read, "rb") as announced:
            ready, _, _ = select.select([announced], [], [], TIMEOUT)
            number = announced.readline().decode().strip() if ready else ""
        if not number.isdigit():
            raise Failure("Xvfb named no display")
        self.name = f":{number}"
        self.xlib = ctypes.CDLL("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_ulong, ctypes.c_int]
        self.xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.xlib.XOpenDisplay(self.name.encode())
        if not self.display:
            raise Failure(f"cannot open X display {self.name}")
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def picture(self):
        all_planes, z_pixmap = ctypes.c_ulong(-1).value, 2
        image = self.xlib.XGetImage(self.display, self.root, 0, 0, SCREEN[0], SCREEN[1],
                                    all_planes, z_pixmap)
        if not image:
            raise Failure("cannot read the screen")
        data = ctypes.string_at(image.contents.data,
                                image.contents.bytes_per_line * image.contents.height)
        image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))
        return data

    def close(self):
        if getattr(self, "display", None):
            self.xlib.XCloseDisplay(self.display)
            self.display = None
        end(self.process)


def wait_until(what, test, timeout=TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        value = test()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}")
        time.sleep(POLL)


class Play:
    def __init__(self, screen, conf, directory):
        self.screen = screen
        self.environment = dict(os.environ, DISPLAY=screen.name, SDL_AUDIODRIVER="dummy")
        log = open(os.path.join(directory, "..", "dosbox-x.log"), "wb")
        self.dosbox = subprocess.Popen(
            ["dosbox", "-conf", conf, "-c", f'mount c "{directory}"', "-c", "c:",
             "-c", "call RUN.BAT", "-c", "exit"], env=self.environment, stdout=log,
            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, start_new_session=True,
            preexec_fn=die_with_parent)
        log.close()
        self.started = time.monotonic()
        self.window = None
        self.untitled = set()
        self.pointer = None

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool", *arguments], env=self.environment,
                                capture_output=True, text=True, check=False)
        return result.stdout if result.returncode == 0 else None

    def check_running(self):
        if self.dosbox.poll() is not None:
            raise Failure(f"DOSBox ended early, with status {self.dosbox.returncode}")
        if time.monotonic() - self.started > DOSBOX_TIMEOUT:
            raise Failure(f"DOSBox still runs after {DOSBOX_TIMEOUT:.0f} s")

    def changed(self, before):
        self.check_running()
        return self.screen.picture() != before

    def hold_still(self, what):
        """Until no new picture has shown for STILL seconds: a blinking cursor
        only brings back the two pictures it has shown."""
        state = {"seen": {self.screen.picture()}, "since": time.monotonic()}

        def still():
            self.check_running()
            picture = self.screen.picture()
            if picture not in state["seen"]:
                state["seen"].add(picture)
                state["since"] = time.monotonic()
            return time.monotonic() - state["since"] >= STILL

        wait_until(f"the picture to hold still {what}", still)

    def wait(self, program):
        # The pictures read before a title that does not yet name the program:
        # DOSBox names a program before it draws what the program writes, and
        # the X server takes DOSBox's requests in order.
        self.untitled = set()

        def named():
            self.check_running()
            picture = self.screen.picture()
            found = self.xdotool("search", "--name", f"Program: *{program}")
            if found:
                return found.split()[0]
            self.untitled.add(picture)
            return None

        self.window = wait_until(f"a DOSBox window that runs {program}", named)
        self.xdotool("windowfocus", self.window)
        self.hold_still(f"once {program} runs")

    def drawn(self):
        def new_picture():
            self.check_running()
            return self.screen.picture() not in self.untitled

        wait_until("the program to draw", new_picture)
        self.hold_still("once the program has drawn")

    def click(self, row, column):
        # DOSBox's mouse spreads the 640x400 window over 720x200 pixels in
        # text mode (tools/dos/dosbox.conf), so the middle of text cell (row,
        # column), 8 by 8 of those pixels, is at these window pixels.
        x = ((8 * (column - 1) + 4) * 639 * 2 // 720 + 1) // 2
        y = ((8 * (row - 1) + 4) * 399 * 2 // 200 + 1) // 2
        if self.window is None:
            raise Failure("a click before any wait")
        if (row, column) != self.pointer:
            before = self.screen.picture()
            self.xdotool("mousemove", "--window", self.window, str(x), str(y))
            # The program's pointer, the cell in inverted colours, moves.
            wait_until(f"the pointer at {row},{column}", lambda: self.changed(before))
            self.hold_still(f"with the pointer at {row},{column}")
            self.pointer = (row, column)
        before = self.screen.picture()
        self.xdotool("mousedown", "1")
        # A button shows itself pressed, a list line selected: the program has
        # read the button down, so that the release cannot overtake it.
        wait_until(f"the press at {row},{column} to show", lambda: self.changed(before))
        self.xdotool("mouseup", "1")
        self.hold_still(f"after the click at {row},{column}")

    def key(self, name):
        self.xdotool("key", name)
        self.hold_still(f"after the key {name}")

    def finish(self):
        try:
            self.dosbox.wait(10)
        except subprocess.TimeoutExpired:
            raise Failure("DOSBox did not end after the last action")

    def close(self):
        end(self.dosbox)


def play(conf, directory, actions):
    screen = play_ = None
    try:
        screen = Screen()
        play_ = Play(screen, conf, directory)
        with open(actions) as lines:
            for line in lines:
                words = line.split()
                if not words or words[0].startswith("#"):
                    continue
                if words[0] == "wait" and len(words) == 2:
                    play_.wait(words[1])
                elif words[0] == "drawn" and len(words) == 1:
                    play_.drawn()
                elif words[0] == "click" and len(words) == 3:
                    play_.click(int(words[1]), int(words[2]))
                elif words[0] == "key" and len(words) == 2:
                    play_.key(words[1])
                elif words[0] == "host" and len(words) > 1:
                    subprocess.run(line.split(None, 1)[1], shell=True, cwd=directory, check=True)
                else:
                    raise Failure(f"unknown action: {line.strip()}")
        play_.finish()
    finally:
        if play_ is not None:
            play_.close()
        if screen is not None:
            screen.close()


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)

    def ended_by(number, frame):
        raise Failure(f"ended by signal {number}")

    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, ended_by)
    try:
        play(*(os.path.abspath(path) for path in sys.argv[1:]))
    except Failure as failure:
        print(failure)
        sys.exit(1)


if __name__ == "__main__":
    main()
