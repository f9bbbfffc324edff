// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>

// The signals that concern a program holding the terminal. A handler only
// notes what came, in flags that the reads look at without a system call, and
// wakes a blocking wait through a pipe. A crash alone is handled inside its
// handler: the terminal is given back and the signal goes on.
namespace terminal {

struct SignalRequests {
    bool terminate; // interrupt, termination, hang-up, quit, and every other
                    // signal whose default would end the process
    bool suspend;   // the terminal's stop key
    bool resumed;   // continued after a stop
    bool resized;   // the window's size changed
};

// Handlers for the signals above; SIGPIPE and SIGXFSZ ignored, so that a write
// that fails for them fails as a write.
void installSignalHandlers();
// What a handler does when signalNumber comes; a test delivers a signal so.
void noteSignal(int signalNumber);
// Readable once a request was noted; the blocking waits watch it beside the
// terminal. -1 before the handlers are installed.
int signalWakeDescriptor();
// Called when a wait found signalWakeDescriptor readable; the flags, not the
// pipe, say what came.
void emptySignalWake();
// True while a request waits; reads a flag only.
bool signalRequestsWaiting();
// True while a terminate request waits, without taking it: a write that the
// terminal does not take gives up then.
bool terminateRequested();
// The requests noted since the last call, and clears them; reads flags only.
SignalRequests takeSignalRequests();

// A pipe whose ends neither block nor pass to another program; false, with
// nothing left open, when it cannot be made.
bool openNonBlockingPipe(int ends[2]);

// What a crash handler writes to the terminal and which settings it puts back;
// fd -1 while nothing is to be given back. Kept in static storage, since the
// handler may do no more than write and set the modes.
void setCrashRestore(int fd, const void* terminalSettings, const char* bytes, size_t length);

// Stops the process by the stop signal's default action; returns once continued.
void stopUntilContinued();

} // namespace terminal
