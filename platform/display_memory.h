// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/types.h"

namespace platform {

// The 2000 cells of text display memory (segment B800h, offset 0).
Cell* displayMemory();

// The core's word that what display memory holds must be on the display now,
// while it reads no input for a long time (the chooser's count of the saved
// games it reads). A VGA shows display memory as it is written.
void showDisplayMemoryNow();

} // namespace platform
