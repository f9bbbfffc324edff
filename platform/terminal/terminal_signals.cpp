// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_signals.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace terminal {
namespace {

volatile sig_atomic_t anySeen = 0;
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

// The requests to end; besides these, every signal whose default action ends
// the process and that no fault raises, so that it too ends the ordinary way,
// with the terminal given back and status 1.
constexpr int terminatingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// Raised by a fault of the program itself: nothing but the give-back is safe
// in the handler, and the signal goes on so that its cause stays visible.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
// A write that fails for these fails as a write.
constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

void wake() {
    if (wakePipe[1] < 0)
        return;
    int saved = errno;
    char byte = 0;
    ssize_t written = write(wakePipe[1], &byte, 1);
    (void)written;
    errno = saved;
}

// A signal that comes between the test and the clearing set the flag already.
bool take(volatile sig_atomic_t& flag) {
    if (flag == 0)
        return false;
    flag = 0;
    return true;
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

// Without SA_RESTART, so that a signal also ends a wait or a write that the
// program is in.
void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

void noteSignal(int signalNumber) {
    switch (signalNumber) {
    case SIGTSTP:
        suspendSeen = 1;
        break;
    case SIGCONT:
        resumedSeen = 1;
        break;
    case SIGWINCH:
        resizedSeen = 1;
        break;
    default:
        terminateSeen = 1;
        break;
    }
    anySeen = 1;
    wake();
}

// Once for the run: one system call for each signal of the set, which the
// session's second call, as it takes the terminal, does not repeat.
void installSignalHandlers() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    if (wakePipe[0] < 0 && !openNonBlockingPipe(wakePipe))
        wakePipe[0] = wakePipe[1] = -1;
    for (int signalNumber : ignoredSignals)
        handle(signalNumber, SIG_IGN, 0);
    for (int signalNumber : terminatingSignals)
        handle(signalNumber, noteSignal, 0);
#ifdef SIGRTMIN
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
        handle(signalNumber, noteSignal, 0);
#endif
    for (int signalNumber : crashSignals)
        handle(signalNumber, onCrash, SA_RESETHAND);
    handle(SIGTSTP, noteSignal, 0);
    handle(SIGCONT, noteSignal, 0);
    handle(SIGWINCH, noteSignal, 0);
}

int signalWakeDescriptor() {
    return wakePipe[0];
}

bool signalRequestsWaiting() {
    return anySeen != 0;
}

bool terminateRequested() {
    return terminateSeen != 0;
}

SignalRequests takeSignalRequests() {
    if (!take(anySeen))
        return SignalRequests{false, false, false, false};
    return SignalRequests{take(terminateSeen), take(suspendSeen), take(resumedSeen),
                          take(resizedSeen)};
}

// A byte left by a signal whose flag was taken without a wait wakes one wait
// for nothing, which then empties the pipe.
void emptySignalWake() {
    char drain[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], drain, sizeof drain) > 0) {
    }
}

bool openNonBlockingPipe(int ends[2]) {
    if (pipe(ends) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        int status = fcntl(ends[i], F_GETFL);
        if (status < 0 || fcntl(ends[i], F_SETFL, status | O_NONBLOCK) != 0 ||
            fcntl(ends[i], F_SETFD, FD_CLOEXEC) != 0) {
            close(ends[0]);
            close(ends[1]);
            return false;
        }
    }
    return true;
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
    handle(SIGTSTP, noteSignal, 0);
}

} // namespace terminal

// A sanitizer that finds a fault ends the process by abort rather than by
// _exit, so that the crash handler gives the terminal back first. Only a
// sanitizer's run-time library calls these; its environment variables still
// take precedence.
extern "C" const char* __asan_default_options() {
    return "abort_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "abort_on_error=1:print_stacktrace=1";
}
