#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

namespace terminal {

bool TerminalDevice::open() {
    if (fd >= 0)
        return true;
    int opened = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (opened < 0)
        return false;
    if (!isatty(opened)) {
        close(opened);
        return false;
    }
    fd = opened;
    return true;
}

bool TerminalDevice::enterProgramMode() {
    if (!originalSaved) {
        if (tcgetattr(fd, &original) != 0)
            return false;
        originalSaved = true;
    }
    termios settings = original;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    return tcsetattr(fd, TCSANOW, &settings) == 0;
}

void TerminalDevice::restore() {
    if (originalSaved)
        tcsetattr(fd, TCSAFLUSH, &original);
}

void TerminalDevice::writeAll(const std::string& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return; // the terminal is gone; nothing more can be shown
        done += static_cast<size_t>(written);
    }
}

TerminalDevice::Wake TerminalDevice::wait(int64_t timeoutNanoseconds) const {
    pollfd watched[2] = {{fd, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}};
    nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    timespec limit{};
    timespec* limitPointer = nullptr;
    if (timeoutNanoseconds >= 0) {
        limit.tv_sec = static_cast<time_t>(timeoutNanoseconds / 1000000000);
        limit.tv_nsec = static_cast<long>(timeoutNanoseconds % 1000000000);
        limitPointer = &limit;
    }
    int ready = ppoll(watched, count, limitPointer, nullptr);
    if (ready < 0)
        return errno == EINTR ? Wake::signal : Wake::hangUp;
    if (ready == 0)
        return Wake::timeout;
    if (count == 2 && (watched[1].revents & POLLIN) != 0)
        return Wake::signal;
    if ((watched[0].revents & POLLIN) != 0)
        return Wake::input;
    return Wake::hangUp;
}

size_t TerminalDevice::read(uint8_t* buffer, size_t size) const {
    for (;;) {
        ssize_t got = ::read(fd, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
}

bool TerminalDevice::size(int& columns, int& rows) const {
    winsize window{};
    if (ioctl(fd, TIOCGWINSZ, &window) != 0 || window.ws_col == 0 || window.ws_row == 0)
        return false;
    columns = window.ws_col;
    rows = window.ws_row;
    return true;
}

} // namespace terminal
