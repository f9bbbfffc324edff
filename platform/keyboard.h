#pragma once
#include <cstdint>

namespace platform {

// Waits for one key and reads it without echo. An extended key arrives as 0,
// and its second code comes with the next call.
uint8_t readKeyWithoutEcho();

} // namespace platform
