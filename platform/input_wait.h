// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// What may end a wait for input besides the input itself.
enum class Wake : uint8_t {
    onInput,       // nothing on the screen can change until the user acts
    onInputOrTick, // or the tick count moves on: a repeat follows the clock
};

// The core's word that a round of polls found nothing new: every mouse read
// gave what the one before it gave, nothing was presented, nothing was typed.
// Waits until input may have come (a key, a mouse change), or the backend has
// something of its own to do (a signal, a window resize), or, with
// Wake::onInputOrTick, the tick count has moved on. What was presented is on
// the display by then. It may also return early; the core reads again and
// waits again. The DOS machine halts until the next interrupt.
void waitForInput(Wake wake);

} // namespace platform
