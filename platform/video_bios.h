// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/types.h"
#include <cstdint>

// The video BIOS services (interrupt 10h) that the text screen needs.
namespace platform {

constexpr uint8_t displayCodeNone = 0x00;
constexpr uint8_t displayCodeVgaMonochrome = 0x07;
constexpr uint8_t displayCodeVgaColour = 0x08;
constexpr uint8_t videoModeMonochromeText = 0x07;

constexpr uint16_t cursorShapeHidden = 0x2000;
constexpr uint16_t cursorShapeColourUnderline = 0x0607;
constexpr uint16_t cursorShapeMonochromeUnderline = 0x0B0C;

// A space in light grey on black: every cell after a text mode set.
constexpr Cell blankCell = 0x0720;

// AX=1A00h: the active display code (BL).
uint8_t readDisplayCombination();
// AH=0Fh: the video mode in force.
uint8_t readVideoMode();
// AX=0003h: 80x25 16-colour text; clears display memory, standard glyphs.
void setTextMode3();
// AX=1100h: 256 glyphs of 16 bytes for codes 0 to 255 into block 0.
void loadGlyphSet(const uint8_t* glyphs);
// AX=1003h: BL=01h makes attribute bit 7 blink, BL=00h gives bright backgrounds.
void setBlinking(bool blinking);
// AX=1202h, BL=30h: the next text mode set uses 400 scan lines.
void select400ScanLines();
// AH=02h on page 0; row and column are 0-based (DH, DL).
void setCursorPosition(uint8_t row, uint8_t column);
// AH=01h with CX as given: 2000h hides the cursor.
void setCursorShape(uint16_t startEndLines);

} // namespace platform
