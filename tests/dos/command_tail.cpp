// SPDX-License-Identifier: GPL-2.0-or-later
#include "command_tail.h"
#include "platform/dos/dos_services.h"

#include <cstdint>
#include <cstring>

namespace {
constexpr uint32_t tailOffset = 0x80;
// Static, so the returned pointer stays valid after the call; the next call overwrites the text.
char tail[128];
} // namespace

const char* commandTail() {
    const auto* psp = static_cast<const uint8_t*>(
        dos::pointerToLinear(static_cast<uint32_t>(dos::dosProgramSegmentPrefix) * 16));
    uint8_t length = psp[tailOffset];
    // With at most 126 characters the terminating NUL still fits the buffer, and the copy from
    // offset 81h ends at FEh, inside the 256-byte PSP.
    if (length > 126)
        length = 126;
    memcpy(tail, psp + tailOffset + 1, length);
    tail[length] = '\0';
    char* end = strchr(tail, '\r');
    if (end != nullptr)
        *end = '\0';
    const char* start = tail;
    while (*start == ' ')
        ++start;
    return start;
}
