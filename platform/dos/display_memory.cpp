// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/display_memory.h"
#include "platform/dos/dos_services.h"

namespace platform {

namespace {
constexpr uint32_t textDisplayMemory = 0xB8000;
}

// In unreal mode the offset from the data segment's base reaches it directly.
Cell* displayMemory() {
    return static_cast<Cell*>(dos::pointerToLinear(textDisplayMemory));
}

void showDisplayMemoryNow() {}

} // namespace platform
