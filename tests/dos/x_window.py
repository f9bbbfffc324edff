# SPDX-License-Identifier: GPL-2.0-or-later
"""An Xvfb server of its own, and what a window on it shows: the pixels of a
window read over the X protocol itself (GetImage), so that a test can wait
for a program under X to draw what it waits for, with no X library."""
import os
import socket
import struct
import subprocess


class XServer:
    def __init__(self, width=800, height=600):
        reader, writer = os.pipe()
        # Xvfb writes its display's number once it takes connections.
        self.process = subprocess.Popen(['Xvfb', '-displayfd', str(writer), '-screen', '0',
                                         '%dx%dx24' % (width, height), '-nolisten', 'tcp'],
                                        pass_fds=(writer,), stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(writer)
        with os.fdopen(reader) as numbers:
            self.number = numbers.readline().strip()
        if not self.number:
            self.stop()
            raise RuntimeError('Xvfb gave no display')
        self.display = ':' + self.number
        self.sock = None

    def _connect(self):
        self.sock = socket.socket(socket.AF_UNIX)
        self.sock.settimeout(20)
        self.sock.connect('/tmp/.X11-unix/X' + self.number)
        self.sock.sendall(struct.pack('<cxHHHHxx', b'l', 11, 0, 0, 0))
        header = self._read(8)
        if header[0] != 1:
            raise RuntimeError('the X server refused the connection')
        self._read(struct.unpack('<H', header[6:8])[0] * 4)

    def _read(self, size):
        data = b''
        while len(data) < size:
            chunk = self.sock.recv(size - len(data))
            if not chunk:
                raise RuntimeError('the X server closed the connection')
            data += chunk
        return data

    def pixels(self, window, width, height):
        """The window's pixels from its top left, 4 bytes each; None when the
        window is gone or smaller."""
        if self.sock is None:
            self._connect()
        self.sock.sendall(struct.pack('<BBHIhhHHI', 73, 2, 5, int(window), 0, 0, width, height,
                                      0xFFFFFFFF))
        reply = self._read(32)
        while reply[0] > 1:        # an event every client gets (MappingNotify)
            reply = self._read(32)
        if reply[0] == 0:          # an error (the window is gone or smaller)
            return None
        return self._read(struct.unpack("<I", reply[4:8])[0] * 4)

    def stop(self):
        if self.sock is not None:
            self.sock.close()
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
