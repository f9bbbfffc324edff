// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <termios.h>

namespace terminal {

// Waits as poll does, for at most timeoutNanoseconds (negative: no limit).
using WaitFunction = int (*)(pollfd* watched, nfds_t count, int64_t timeoutNanoseconds);
// Reads as read does.
using ReadFunction = long (*)(int fd, void* buffer, size_t size);

// The terminal on a descriptor given from outside (the product's /dev/tty, a
// test's pseudo-terminal): its modes, its size, and reads and writes that
// never block, waiting on nothing but it and the signals.
class TerminalDevice {
  public:
    enum class Wake { input, signal, timeout, hangUp };

    // fd -1: no terminal. Without a read function, the system's.
    TerminalDevice(int fd, WaitFunction wait, ReadFunction read = nullptr)
        : fd(fd), waitFor(wait), readFrom(read) {}

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }

    // Keystrokes one by one, without echo, as they come; the interrupt and stop
    // keys still raise their signals. A line feed written only moves down, as
    // the frames' shortest move down; text ends its lines with carriage
    // return and line feed itself. Reads and writes stop blocking. The
    // settings found the first time are the ones that restore puts back.
    bool enterProgramMode();
    // Whether the terminal's output processing, as it stands, turns a line
    // feed into carriage return and line feed.
    bool lineFeedReturns() const;
    // Puts back the settings and the blocking found, at once, without waiting
    // for output to drain, and discards input not yet read.
    void restore();
    const termios& originalSettings() const { return original; }

    // All of it, waiting while the terminal takes no more, unless a terminate
    // request waits or comes meanwhile or the terminal is gone: then what is
    // left is dropped, and from then on every write takes only what the
    // terminal takes at once. False when something was dropped.
    bool write(const char* bytes, size_t size);
    // Output that the terminal has not taken yet is dropped, so that what is
    // written next reaches it first when it reads again.
    void dropUnsentOutput();
    bool outputStalled() const { return stalled; }

    // Waits for input, for a signal, or at most timeoutNanoseconds (negative:
    // no limit).
    Wake wait(int64_t timeoutNanoseconds);
    // What is there to read: the byte count, 0 when nothing is there now, -1
    // when the terminal is gone.
    long read(uint8_t* buffer, size_t size);
    // False when the terminal does not tell.
    bool size(int& columns, int& rows) const;

  private:
    int fd;
    WaitFunction waitFor;
    ReadFunction readFrom;
    bool stalled = false;
    bool originalSaved = false;
    termios original{};
    int originalFlags = 0;
};

} // namespace terminal
