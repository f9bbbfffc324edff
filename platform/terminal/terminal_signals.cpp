#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace terminal {
namespace {

volatile sig_atomic_t terminateSeen = 0;
volatile sig_atomic_t suspendSeen = 0;
volatile sig_atomic_t resumedSeen = 0;
volatile sig_atomic_t resizedSeen = 0;
int wakePipe[2] = {-1, -1};

constexpr size_t crashBytesSize = 128;
volatile sig_atomic_t crashFd = -1;
termios crashSettings;
char crashBytes[crashBytesSize];
size_t crashBytesLength = 0;

constexpr int terminatingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A signal that comes between the test and the clearing set the flag already.
bool take(volatile sig_atomic_t& flag) {
    if (flag == 0)
        return false;
    flag = 0;
    return true;
}

void wake() {
    int saved = errno;
    char byte = 0;
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

void onTerminate(int) {
    terminateSeen = 1;
    wake();
}

void onSuspend(int) {
    suspendSeen = 1;
    wake();
}

void onResume(int) {
    resumedSeen = 1;
    wake();
}

void onResize(int) {
    resizedSeen = 1;
    wake();
}

void onCrash(int signalNumber) {
    int fd = crashFd;
    if (fd >= 0) {
        ssize_t written = write(fd, crashBytes, crashBytesLength);
        (void)written;
        tcsetattr(fd, TCSANOW, &crashSettings);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Without SA_RESTART, so that a signal also ends a wait that a read is in.
void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void installSignalHandlers() {
    if (wakePipe[0] < 0 && pipe(wakePipe) == 0) {
        for (int end : wakePipe) {
            fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
            fcntl(end, F_SETFD, FD_CLOEXEC);
        }
    }
    for (int signalNumber : terminatingSignals)
        handle(signalNumber, onTerminate, 0);
    for (int signalNumber : crashSignals)
        handle(signalNumber, onCrash, SA_RESETHAND);
    handle(SIGTSTP, onSuspend, 0);
    handle(SIGCONT, onResume, 0);
    handle(SIGWINCH, onResize, 0);
}

int signalWakeDescriptor() {
    return wakePipe[0];
}

SignalRequests takeSignalRequests() {
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
    SignalRequests requests{take(terminateSeen), take(suspendSeen), take(resumedSeen),
                            take(resizedSeen)};
    return requests;
}

void setCrashRestore(int fd, const void* terminalSettings, const char* bytes, size_t length) {
    crashFd = -1;
    if (fd < 0)
        return;
    memcpy(&crashSettings, terminalSettings, sizeof crashSettings);
    crashBytesLength = length < crashBytesSize ? length : crashBytesSize;
    memcpy(crashBytes, bytes, crashBytesLength);
    crashFd = fd;
}

void stopUntilContinued() {
    handle(SIGTSTP, SIG_DFL, 0);
    raise(SIGTSTP);
    handle(SIGTSTP, onSuspend, 0);
}

} // namespace terminal
