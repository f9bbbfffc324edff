// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/messages.h"
#include "platform/console.h"
#include "platform/display_memory.h"
#include "platform/input_wait.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/posix/end_request.h"
#include "platform/process.h"
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/timer.h"
#include "platform/video_bios.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <time.h>
#include <unistd.h>

// The platform layer in a terminal. The BIOS, the display memory, the mouse
// driver and the keyboard are the terminal session's; the services that have
// no counterpart in a terminal only do what the program can see of them.
namespace platform {
namespace {

constexpr uint32_t mouseHandlerInstalled = 0xFFFF0000u;
constexpr uint8_t videoModeColourText = 3;
constexpr int64_t nanosecondsPerSecond = 1000000000;
constexpr int64_t nanosecondsPerMillisecond = 1000000;

int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
}

// Rounded up, so that a wait for the next tick does not wake before it.
int waitWithPoll(pollfd* watched, nfds_t count, int64_t timeoutNanoseconds) {
    int milliseconds = -1;
    if (timeoutNanoseconds >= 0) {
        int64_t rounded =
            (timeoutNanoseconds + nanosecondsPerMillisecond - 1) / nanosecondsPerMillisecond;
        milliseconds = rounded > INT_MAX ? INT_MAX : static_cast<int>(rounded);
    }
    return poll(watched, count, milliseconds);
}

// The controlling terminal, opened apart from the standard streams.
int openTerminal() {
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && isatty(fd) != 1) {
        close(fd);
        return -1;
    }
    return fd;
}

[[noreturn]] void exitWithStatus(int status) {
    exit(status);
}

terminal::TerminalSession& session();

// Standard output passes through the session, which must know of every
// message: to show it again after a redraw, and on the terminal wherever
// standard output goes. So the program's standard output is a pipe, which is
// emptied into the session before each step at which a message may stand or
// end: a phase, the discard of the typed keys, the read of a key, the exit.
// Neither end blocks: a message longer than the pipe holds between two such
// steps loses its end rather than hang the program. -1 until it is made.
int standardOutputPipe = -1;
bool standardOutputWasTerminal = false;

// Where standard output went, apart from the descriptor that becomes the pipe.
int keepStandardOutput() {
    standardOutputWasTerminal = isatty(STDOUT_FILENO) == 1;
    return fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
}

// Without the pipe no message would reach the terminal in the program's modes.
void captureStandardOutput() {
    int ends[2];
    if (!terminal::openNonBlockingPipe(ends)) {
        // Before the terminal is taken the session shows it there too.
        session().writeStandardOutput(messageNoMemoryToOperate, strlen(messageNoMemoryToOperate));
        exitWithStatus(1);
    }
    fflush(stdout);
    if (dup2(ends[1], STDOUT_FILENO) < 0) {
        close(ends[0]);
        ends[0] = -1;
    }
    close(ends[1]);
    standardOutputPipe = ends[0];
}

// What standard output wrote since the last call, on to the session.
void passStandardOutput() {
    if (standardOutputPipe < 0)
        return;
    fflush(stdout);
    char bytes[1024];
    for (;;) {
        ssize_t count = read(standardOutputPipe, bytes, sizeof bytes);
        if (count <= 0)
            return;
        session().writeStandardOutput(bytes, static_cast<size_t>(count));
    }
}

void giveBackAtExit() {
    passStandardOutput();
    session().giveBackAtExit();
}

// The handlers from the start, so that a signal ends the program the ordinary
// way and a failing write fails as a write even before the terminal is taken.
terminal::TerminalSession* startSession() {
    // Room of its own, so that the machine needs no memory from the heap: nothing
    // of the platform allocates, and where the core does, it checks the result
    // and ends with its message the ordinary way.
    alignas(
        terminal::TerminalSession) static unsigned char storage[sizeof(terminal::TerminalSession)];
    terminal::installSignalHandlers();
    // A terminating signal ends a long copy within a piece.
    platform::setEndRequestCheck(terminal::terminateRequested);
    int standardOutput = keepStandardOutput();
    terminal::SessionPorts ports{openTerminal(),
                                 standardOutput,
                                 standardOutputWasTerminal,
                                 monotonicNanoseconds,
                                 waitWithPoll,
                                 terminal::installSignalHandlers,
                                 terminal::stopUntilContinued,
                                 exitWithStatus};
    return new (storage) terminal::TerminalSession(ports);
}

terminal::TerminalSession* sessionStarted = nullptr;

// Started by the first call, from main as it builds the program's globals.
terminal::TerminalSession& session() {
    if (sessionStarted == nullptr) {
        sessionStarted = startSession();
        captureStandardOutput();
        // Registered before the Screen is built, so it runs after the Screen's
        // destructor has given the terminal back: it finds nothing to do then.
        atexit(giveBackAtExit);
    }
    return *sessionStarted;
}

} // namespace

void enterPhase(ProgramPhase phase) {
    passStandardOutput();
    session().enterPhase(phase);
}

uint8_t readDisplayCombination() {
    return session().readDisplayCombination();
}
uint8_t readVideoMode() {
    return videoModeColourText;
}
void setTextMode3() {
    session().setTextMode3();
}
void loadGlyphSet(const uint8_t*) {
    session().loadGlyphSet();
}
// Nothing blinks in a terminal; bright backgrounds are always there.
void setBlinking(bool) {}
// The terminal's rows are its own.
void select400ScanLines() {}
void setCursorPosition(uint8_t row, uint8_t column) {
    session().setCursorPosition(row, column);
}
// The terminal's cursor stays hidden while the program runs, whatever its shape.
void setCursorShape(uint16_t) {}

Cell* displayMemory() {
    return session().displayMemory();
}
void showDisplayMemoryNow() {
    session().showFrameNow();
}

// A terminal that sends no mouse reports still has its keyboard, by which the
// program runs as well; the pointer then never moves and no button is pressed.
uint32_t readMouseInterruptVector() {
    return mouseHandlerInstalled;
}
bool resetMouseDriver() {
    session().resetMouse();
    return true;
}
void showMousePointer() {
    session().showPointer();
}
void hideMousePointer() {
    session().hidePointer();
}
MouseReading readMousePositionAndButtons() {
    return session().readMouse();
}
bool enableMouseWheel() {
    return session().enableMouseWheel();
}
// The terminal's pointer is the user's hand: the program cannot move or confine it.
void setMousePosition(uint16_t, uint16_t) {}
void setMouseHorizontalRange(uint16_t, uint16_t) {}
void setMouseVerticalRange(uint16_t, uint16_t) {}
void defineTextPointer(uint16_t, uint16_t) {}

uint32_t tickCount() {
    return session().tickCount();
}

void waitForNextTick() {
    session().waitForNextTick();
}

void waitForInput(Wake wake) {
    session().waitForInput(wake == Wake::onInputOrTick);
}

uint8_t readKeyWithoutEcho() {
    passStandardOutput();
    return session().readKey();
}
uint16_t readKeystrokeIfTyped() {
    return session().readKeystrokeIfTyped();
}
void discardTypedKeys() {
    passStandardOutput();
    session().discardTypedKeys();
}

// Asked before anything is written, so the session sees all of standard output.
bool standardOutputIsTerminal() {
    session();
    return standardOutputWasTerminal;
}

void endProcess(int status) {
    exitWithStatus(status);
}

} // namespace platform
