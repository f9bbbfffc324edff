// SPDX-License-Identifier: GPL-2.0-or-later
// Sets interrupt vector 33h to 0000:0000, as on a machine where no mouse
// driver was ever loaded, so that the next program finds no driver.
#include <cstdint>

int main() {
    uint16_t zero = 0;
    __asm__ volatile("pushw %%ds\n\t"
                     "movw %w0, %%ds\n\t"
                     "int $0x21\n\t"
                     "popw %%ds"
                     : "+r"(zero)
                     : "a"(static_cast<uint16_t>(0x2533)), "d"(0)
                     : "memory", "cc");
    return 0;
}
