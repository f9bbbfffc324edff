// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// The stretches of a run that a backend may have to tell apart, where the
// display is shared with something else (a terminal hands its screen back and
// forth with the shell). The core names each as it begins, so that no backend
// has to infer it from the order of the other calls. A machine that owns its
// display outright needs none of them.
enum class ProgramPhase : uint8_t {
    // Both global objects are built and the screens run: from here the
    // display shows what display memory holds, and the mouse is read. Also
    // entered once a message that does not end the program has had its key:
    // what standard output wrote is gone, and the screens draw again.
    running,
    // The screen was cleared for a message and the cursor placed where it
    // begins: standard output writes the message next, and then one key is
    // awaited. The message is what the user must see, whatever else happens.
    // Then the program ends, or, after a failed store, runs on.
    showingMessage,
    // The display was given back: the standard text mode, the exit screen in
    // display memory and the cursor below it. Nothing is drawn any more; the
    // process ends next.
    ending,
};

void enterPhase(ProgramPhase phase);

} // namespace platform
