// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The mouse driver services (interrupt 33h) and the tests that find it: the
// vector, then the reset's answer.
namespace platform {

// The driver's virtual pixels per text cell, across and down.
constexpr uint16_t pixelsPerCell = 8;

// A button change that a backend holds back (a terminal's queued changes, a
// DOS click that fell between two reads) is given to this many reads, so that
// the widget under the pointer sees it however far down a round of a screen's
// polls it comes: the core's widgets read the mouse once each, and no screen
// has that many widgets.
constexpr int buttonChangeReads = 64;

struct MouseReading {
    // BX: bit 0 left, bit 1 right, bit 2 middle; once the wheel is enabled the
    // high byte is the wheel's signed movement since the last read, negative
    // away from the user (up).
    uint16_t buttons;
    uint16_t x; // CX: virtual pixels, 8 per text column
    uint16_t y; // DX: virtual pixels, 8 per text row
};

// INT 21h AX=3533h: interrupt vector 33h as segment * 65536 + offset; 0 when unset.
uint32_t readMouseInterruptVector();
// INT 33h AX=0000h: defaults for the video mode in force, pointer hidden; true
// when the driver answers FFFFh. A DOS with no driver may point the vector at a
// stub that answers 0.
bool resetMouseDriver();
// INT 33h AX=0001h.
void showMousePointer();
// INT 33h AX=0002h: the cell under the pointer is put back as it was.
void hideMousePointer();
// INT 33h AX=0003h.
MouseReading readMousePositionAndButtons();
// INT 33h AX=0011h: true when the driver reports a wheel (AX=574Dh, CX bit 0);
// from then on readMousePositionAndButtons gives the wheel's movement in BH.
bool enableMouseWheel();
// INT 33h AX=0004h.
void setMousePosition(uint16_t x, uint16_t y);
// INT 33h AX=0007h.
void setMouseHorizontalRange(uint16_t smallest, uint16_t largest);
// INT 33h AX=0008h.
void setMouseVerticalRange(uint16_t smallest, uint16_t largest);
// INT 33h AX=000Ah with BX=0000h: cell shown as (cell AND screenMask) XOR pointerMask.
void defineTextPointer(uint16_t screenMask, uint16_t pointerMask);

// The wheel's movement in a reading's BH, as a signed count.
constexpr int8_t wheelMovementOf(uint16_t buttons) {
    return static_cast<int8_t>(static_cast<uint8_t>(buttons >> 8));
}

} // namespace platform
