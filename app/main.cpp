// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/globals.h"
#include "app/main_loop.h"
#include "platform/console.h"
#include "platform/phase.h"
#include "platform/process.h"

#include <cstdio>

namespace {

// Standard output is written through when it reaches the display, so that a
// message stands there before a key is awaited. This runs before the two
// objects below are built, in the order of their definitions.
bool prepareStandardStreams() {
    if (platform::standardOutputIsTerminal())
        setvbuf(stdout, nullptr, _IONBF, 0);
    return true;
}

const bool standardStreamsReady = prepareStandardStreams();

} // namespace

Screen theScreen;
Mouse theMouse;

int main() {
    (void)standardStreamsReady;
    platform::enterPhase(platform::ProgramPhase::running);
    runMainLoop();
    platform::endProcess(1);
}
