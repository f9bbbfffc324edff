// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/process.h"
#include "platform/phase.h"

#include <cstdlib>

namespace platform {

// The display is the program's alone from start to end.
void enterPhase(ProgramPhase) {}

void endProcess(int status) {
    exit(status);
}

} // namespace platform
