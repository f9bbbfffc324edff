// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// BIOS timer ticks since the program started, about 18.2 a second.
uint32_t tickCount();

// Returns once the tick count has moved on, for a pause that the program
// measures in ticks. What the program has presented is on the display by then.
// DOS watches the BIOS count.
void waitForNextTick();

} // namespace platform
