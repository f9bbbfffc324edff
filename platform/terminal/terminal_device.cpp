// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace terminal {

// Switches a terminal between its found settings and the program's, and does its input and output
// without blocking in the system calls. enterProgramMode saves the settings once, and restore does
// nothing until that has happened. write and wait sleep in the same wait function, watching the
// signal wake descriptor beside the terminal. A write that gives up sets stalled, after which no
// write waits again.
bool TerminalDevice::enterProgramMode() {
    if (!originalSaved) {
        if (tcgetattr(fd, &original) != 0)
            return false;
        originalFlags = fcntl(fd, F_GETFL);
        originalSaved = true;
    }
    // Built from the saved settings, not the current ones, so entering again after restore gives
    // the same modes.
    termios settings = original;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        return false;
    fcntl(fd, F_SETFL, originalFlags | O_NONBLOCK);
    return true;
}

bool TerminalDevice::lineFeedReturns() const {
    termios now{};
    if (tcgetattr(fd, &now) != 0)
        return true;
    // ONLCR has no effect unless OPOST is on, so both are needed.
    return (now.c_oflag & OPOST) != 0 && (now.c_oflag & ONLCR) != 0;
}

// TCSANOW rather than TCSAFLUSH, which would wait for a stalled terminal to
// take the output first.
void TerminalDevice::restore() {
    if (!originalSaved)
        return;
    tcsetattr(fd, TCSANOW, &original);
    tcflush(fd, TCIFLUSH);
    // These flags belong to the open file description, so other processes sharing it would
    // otherwise be left with non-blocking reads.
    fcntl(fd, F_SETFL, originalFlags);
}

bool TerminalDevice::write(const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t written = ::write(fd, bytes + done, size - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR && !terminateRequested())
            continue;
        if (written < 0 && errno == EAGAIN && !stalled && !terminateRequested()) {
            // Watching the wake descriptor too lets a signal bring the loop back to the
            // terminateRequested test while the terminal stays full.
            pollfd watched[2] = {{fd, POLLOUT, 0}, {signalWakeDescriptor(), POLLIN, 0}};
            nfds_t count = watched[1].fd >= 0 ? 2 : 1;
            int ready = waitFor(watched, count, -1);
            if (ready > 0 && count == 2 && (watched[1].revents & POLLIN) != 0)
                emptySignalWake();
            // After a signal alone the write is simply tried again; if the terminal is still full,
            // EAGAIN leads back here.
            if (ready >= 0 && (watched[0].revents & (POLLERR | POLLHUP | POLLNVAL)) == 0)
                continue;
            if (ready < 0 && errno == EINTR)
                continue;
        }
        // The terminal is gone, or it does not read while the program is to
        // end: nothing more waits for it.
        stalled = true;
        return false;
    }
    return true;
}

void TerminalDevice::dropUnsentOutput() {
    tcflush(fd, TCOFLUSH);
}

TerminalDevice::Wake TerminalDevice::wait(int64_t timeoutNanoseconds) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}};
    nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    int ready = waitFor(watched, count, timeoutNanoseconds);
    if (ready < 0)
        return errno == EINTR ? Wake::signal : Wake::hangUp;
    if (ready == 0)
        return Wake::timeout;
    // The signal goes first; input that is ready too stays unread for the next wait.
    if (count == 2 && (watched[1].revents & POLLIN) != 0) {
        emptySignalWake();
        return Wake::signal;
    }
    // Tested before hang-up is assumed, so that last bytes arriving together with POLLHUP are
    // still read.
    if ((watched[0].revents & POLLIN) != 0)
        return Wake::input;
    return Wake::hangUp;
}

long TerminalDevice::read(uint8_t* buffer, size_t size) {
    for (;;) {
        long got = readFrom != nullptr ? readFrom(fd, buffer, size) : ::read(fd, buffer, size);
        if (got > 0)
            return got;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && errno == EAGAIN)
            return 0;
        // End of file, a count of 0 from the system, also lands here, because 0 from this method
        // means only that nothing is there yet.
        return -1;
    }
}

bool TerminalDevice::size(int& columns, int& rows) const {
    winsize window{};
    // A terminal whose size was never set reports zeros, which count as not telling; columns and
    // rows then keep their values.
    if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0)
        return false;
    columns = window.ws_col;
    rows = window.ws_row;
    return true;
}

} // namespace terminal
