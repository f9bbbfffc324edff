// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/timer.h"
#include "platform/dos/bios_ticks.h"

namespace platform {
namespace {

constexpr uint32_t ticksPerDay = 0x1800B0;

uint32_t startTick = dos::readBiosTickCount();

} // namespace

// The BIOS count starts again at 0 at midnight.
uint32_t tickCount() {
    uint32_t now = dos::readBiosTickCount();
    return now >= startTick ? now - startTick : now + ticksPerDay - startTick;
}

void waitForNextTick() {
    uint32_t start = dos::readBiosTickCount();
    while (dos::readBiosTickCount() == start)
        dos::waitForInterrupt();
}

} // namespace platform
