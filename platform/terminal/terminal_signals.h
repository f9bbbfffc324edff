#pragma once
#include <cstddef>

// The signals that concern a program holding the terminal. Handlers only note
// what came and wake a waiting read; the reads act on it. A crash alone is
// handled inside its handler: the terminal is given back and the signal goes on.
namespace terminal {

struct SignalRequests {
    bool terminate; // interrupt, termination, hang-up, quit
    bool suspend;   // the terminal's stop key
    bool resumed;   // continued after a stop
    bool resized;   // the window's size changed
};

void installSignalHandlers();
// Readable while a request waits; the waits watch it beside the terminal.
int signalWakeDescriptor();
// The requests that came since the last call, and clears them.
SignalRequests takeSignalRequests();

// What a crash handler writes to the terminal and which settings it puts back;
// fd -1 while nothing is to be given back. Kept in static storage, since the
// handler may do no more than write and set the modes.
void setCrashRestore(int fd, const void* terminalSettings, const char* bytes, size_t length);

// Stops the process by the stop signal's default action; returns once continued.
void stopUntilContinued();

} // namespace terminal
