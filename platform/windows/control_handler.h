// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace windows {

// Set by the console's control handler (Ctrl-C, Ctrl-Break, the window
// closed, the session ending), which runs on a thread of its own: the program
// ends at its next read or wait, between two of its operations.
void installControlHandler();
// Whether such an end has been asked for: a long copy looks between its pieces.
bool endRequestedNow();

} // namespace windows
