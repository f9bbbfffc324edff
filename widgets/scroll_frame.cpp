// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/scroll_frame.h"
#include "display/screen.h"
#include "platform/glyph_codes.h"

namespace {

// Draws the top and bottom frame rows and works out the scroll bar between them. Both frame rows
// go through one helper, which puts a corner at each end and width - 2 line cells between. The
// thumb is computed once per draw and then asked about for each window row.
void drawFrameRow(Screen& screen, uint8_t left, uint8_t right, int16_t row, int16_t column,
                  int16_t width, int16_t attribute) {
    screen.putCell(left, row, column, attribute);
    screen.fillCells(glyphLightHorizontal, static_cast<int16_t>(width - 2), row,
                     static_cast<int16_t>(column + 1), attribute);
    screen.putCell(right, row, static_cast<int16_t>(column + width - 1), attribute);
}

} // namespace

Thumb thumbFor(int16_t height, int16_t topLine, int16_t lineCount) {
    if (lineCount <= 0)
        return {1, 0};
    int32_t track = height - 4;
    // Height 12 and 20 lines give a track of 8: topLine 1 yields rows 1 to 5, topLine 11 rows 5 to
    // 9.
    int32_t first = track * (topLine - 1) / lineCount + 1;
    int32_t last = first + track * (height - 2) / lineCount;
    return {static_cast<int16_t>(first), static_cast<int16_t>(last)};
}

uint8_t scrollBarGlyph(int16_t windowRow, int16_t height, int16_t maxTop, Thumb thumb) {
    if (maxTop == 1)
        return glyphLightVertical;
    // The arrows are tested before the thumb, whose last row can reach the down arrow's.
    if (windowRow == 0)
        return glyphUpArrow;
    if (windowRow == height - 3)
        return glyphDownArrow;
    if (thumb.first <= windowRow && windowRow <= thumb.last)
        return glyphFullBlock;
    return glyphLightShade;
}

void drawFrameTop(Screen& screen, int16_t row, int16_t column, int16_t width, int16_t attribute) {
    drawFrameRow(screen, glyphLightDownRight, glyphLightDownLeft, row, column, width, attribute);
}

void drawFrameBottom(Screen& screen, int16_t row, int16_t column, int16_t width,
                     int16_t attribute) {
    drawFrameRow(screen, glyphLightUpRight, glyphLightUpLeft, row, column, width, attribute);
}
