// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/video_bios.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/interrupt.h"

namespace platform {
namespace {

constexpr auto callVideoBios = dos::callInterrupt<0x10>;

} // namespace

uint8_t readDisplayCombination() {
    // BL is the active display's code; BH, the alternate display's, is dropped.
    return static_cast<uint8_t>(callVideoBios({0x1A00, 0, 0, 0}).bx & 0xFF);
}

uint8_t readVideoMode() {
    return static_cast<uint8_t>(callVideoBios({0x0F00, 0, 0, 0}).ax & 0xFF);
}

void setTextMode3() {
    callVideoBios({0x0003, 0, 0, 0});
}

void loadGlyphSet(const uint8_t* glyphs) {
    dos::FarAddress table = dos::farAddress(glyphs);
    uint16_t segment = table.segment;
    uint16_t offset = table.offset;
    // The BIOS takes the table in ES:BP: 256 glyphs of 16 bytes, from code 0, into block 0. EBP
    // may be the compiler's frame pointer, so it is saved by hand; SI and DI count as changed by
    // the call.
    __asm__ volatile("pushl %%ebp\n\t"
                     "pushw %%es\n\t"
                     "movw %w[segment], %%es\n\t"
                     "movw %w[offset], %%bp\n\t"
                     "int $0x10\n\t"
                     "popw %%es\n\t"
                     "popl %%ebp"
                     : [segment] "+S"(segment), [offset] "+D"(offset)
                     : "a"(0x1100), "b"(0x1000), "c"(0x0100), "d"(0)
                     : "memory", "cc");
}

void setBlinking(bool blinking) {
    // 1 makes attribute bit 7 blink, 0 makes it a bright background.
    callVideoBios({0x1003, static_cast<uint16_t>(blinking ? 1 : 0), 0, 0});
}

void select400ScanLines() {
    // Takes effect at the next mode set, so it must come before setTextMode3.
    callVideoBios({0x1202, 0x0030, 0, 0});
}

void setCursorPosition(uint8_t row, uint8_t column) {
    // Row in DH, column in DL: row 24, column 5 gives 1805h.
    callVideoBios({0x0200, 0, 0, static_cast<uint16_t>(row << 8 | column)});
}

void setCursorShape(uint16_t startEndLines) {
    callVideoBios({0x0100, 0, startEndLines, 0});
}

} // namespace platform
