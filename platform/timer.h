#pragma once
#include <cstdint>

namespace platform {

// BIOS timer ticks since the program started, about 18.2 a second.
uint32_t tickCount();

} // namespace platform
