// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace dos {

// AX to DX, as a service takes and gives them.
struct Registers {
    uint16_t ax, bx, cx, dx;
};

// INT number for the services that take and give nothing but AX to DX: the
// video BIOS and the mouse driver. Some video BIOSes and mouse drivers do not
// keep BP, SI and DI across a call.
template <uint8_t number> inline Registers callInterrupt(Registers r) {
    __asm__ volatile("pushl %%ebp\n\t"
                     "int %[number]\n\t"
                     "popl %%ebp"
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                     : [number] "i"(number)
                     : "esi", "edi", "memory", "cc");
    return r;
}

} // namespace dos
