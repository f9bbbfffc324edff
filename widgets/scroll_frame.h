// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "platform/glyph_codes.h"
#include <cstdint>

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

// The whole frame of a widget at (row, column), width by height, in its
// attribute, with the scroll bar for maxTop and thumb; for each window row,
// from the top, drawRow(windowRow, screenRow) draws the cells between the
// frame's left side and the scroll bar.
template <typename DrawRow>
void drawFramedWindow(Screen& screen, int16_t row, int16_t column, int16_t width, int16_t height,
                      int16_t attribute, int16_t maxTop, Thumb thumb, DrawRow drawRow) {
    int16_t scrollBarColumn = static_cast<int16_t>(column + width - 1);
    drawFrameTop(screen, row, column, width, attribute);
    for (int16_t i = 0; i <= height - 3; ++i) {
        int16_t screenRow = static_cast<int16_t>(row + 1 + i);
        screen.putCell(glyphLightVertical, screenRow, column, attribute);
        drawRow(i, screenRow);
        screen.putCell(scrollBarGlyph(i, height, maxTop, thumb), screenRow, scrollBarColumn,
                       attribute);
    }
    drawFrameBottom(screen, static_cast<int16_t>(row + height - 1), column, width, attribute);
}
