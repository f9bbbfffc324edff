// SPDX-License-Identifier: GPL-2.0-or-later
// Stays resident with as much conventional memory as leaves at most the given
// number of KB free for the programs after it, as a user's drivers and
// resident programs would:  TAKEMEM 160
#include "command_tail.h"
#include "platform/dos/dos_services.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" uint32_t dosHeapEnd;

namespace {
constexpr uint32_t paragraphBytes = 16;
constexpr uint32_t paragraphsPerKilobyte = 1024 / paragraphBytes;
// What DOS needs of a resident program: its PSP.
constexpr uint32_t leastResident = 0x10;
} // namespace

int main() {
    uint32_t wanted = strtoul(commandTail(), nullptr, 10) * paragraphsPerKilobyte;
    uint32_t blockEnd = (dos::dosDataSegment * paragraphBytes + dosHeapEnd) / paragraphBytes;
    uint32_t block = blockEnd - dos::dosProgramSegmentPrefix;
    if (wanted == 0 || block < wanted + leastResident) {
        fputs("TAKEMEM: cannot leave that much\n", stdout);
        return 1;
    }
    fflush(stdout);
    dos::dosRestoreInterruptVectors();
    auto keep = static_cast<uint16_t>(block - wanted);
    __asm__ volatile("int $0x21" : : "a"(0x3100), "d"(keep) : "memory");
    return 1;
}
