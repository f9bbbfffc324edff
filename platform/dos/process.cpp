// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process.h"
#include "platform/console.h"
#include "platform/dos/dos_services.h"
#include "platform/phase.h"

#include <cstdlib>

namespace platform {

// The display is the program's alone from start to end. A message written
// outside a message's own screen (a start-up check's, or a widget's that ends
// the running program for lack of memory) was cleared by the mode set of the
// end: it is written again below the exit screen, where the user reads it
// beside the prompt (unless standard output goes elsewhere, where it stands).
// A message on its own screen was read before its key.
void enterPhase(ProgramPhase phase) {
    if (phase == ProgramPhase::running)
        dos::startKeepingOutput();
    else if (phase == ProgramPhase::showingMessage)
        dos::stopKeepingOutput();
    else if (phase == ProgramPhase::ending && standardOutputIsTerminal())
        dos::writeKeptOutputAgain();
}

void endProcess(int status) {
    exit(status);
}

} // namespace platform
