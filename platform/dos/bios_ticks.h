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

// Until the next interrupt: the timer's, 18.2 a second; the keyboard's; the
// mouse's (a PS/2 mouse's IRQ 12, or the driver's own). STI's one-instruction
// delay keeps an interrupt from coming between it and HLT; one that came just
// before is taken up after the next tick at the latest.
inline void waitForInterrupt() {
    __asm__ volatile("sti\n\t"
                     "hlt" ::
                         : "memory");
}

} // namespace dos
