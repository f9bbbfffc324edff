// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace dos {

// The BIOS timer tick count at 0040:006Ch, about 18.2 ticks a second since
// midnight. The timer interrupt writes it, so it is read in one instruction.
inline uint32_t readBiosTickCount() {
    uint32_t ticks;
    uint16_t biosDataSegment = 0x40;
    __asm__ volatile("pushw %%fs\n\t"
                     "movw %w[segment], %%fs\n\t"
                     "movl %%fs:0x6C, %[ticks]\n\t"
                     "popw %%fs"
                     : [ticks] "=r"(ticks), [segment] "+r"(biosDataSegment)
                     :
                     : "memory");
    return ticks;
}

} // namespace dos
