// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/fatal_error.h"
#include "app/globals.h"
#include "base/messages.h"
#include "platform/keyboard.h"
#include "platform/phase.h"
#include "platform/process.h"

#include <cstdio>

namespace {

void showAndAwaitKey(const char* message) {
    theScreen.clearForMessage(theMouse);
    platform::enterPhase(platform::ProgramPhase::showingMessage);
    fputs(message, stdout);
    fputs(messagePressAKey, stdout);
    fflush(stdout);
    // Only a key pressed once the message stands may answer it.
    platform::discardTypedKeys();
    if (platform::readKeyWithoutEcho() == 0)
        platform::readKeyWithoutEcho(); // the second half of an extended key
}

[[noreturn]] void showFatalErrorOnScreen(const char* message) {
    showAndAwaitKey(message);
    platform::endProcess(1);
}

// Every program that has the two globals links this object (drav_fatal_error),
// and with it names the path at static initialisation, before any screen runs.
const bool pathNamed = (setFatalErrorPath(showFatalErrorOnScreen), true);

} // namespace

void showMessage(const char* message) {
    showAndAwaitKey(message);
    platform::enterPhase(platform::ProgramPhase::running);
}
