// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

class Screen;

// The single-line frame with a scroll bar in its right column, shared by the
// selection list and the text panel. Window row 0 holds the up arrow, the last
// window row the down arrow, the rows between them the track with its thumb.

struct Thumb {
    int16_t first; // window rows, both included
    int16_t last;
};

// Where the thumb stands for a window at `topLine`. A text without lines has
// no thumb: the range is empty.
Thumb thumbFor(int16_t height, int16_t topLine, int16_t lineCount);

// The scroll-bar cell of one window row; the plain frame line while every
// line fits.
uint8_t scrollBarGlyph(int16_t windowRow, int16_t height, int16_t maxTop, Thumb thumb);

void drawFrameTop(Screen& screen, int16_t row, int16_t column, int16_t width, int16_t attribute);
void drawFrameBottom(Screen& screen, int16_t row, int16_t column, int16_t width, int16_t attribute);
