// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/text_panel.h"
#include "display/screen.h"
#include "mouse/mouse.h"
#include "platform/glyph_codes.h"
#include "widgets/line_list.h"
#include "widgets/owned_text.h"
#include "widgets/scroll_frame.h"
#include "widgets/step_repeat.h"
#include "widgets/widget_round.h"

#include <cstdlib>

namespace {

// With 5 as the least side, a panel still has three window rows, and one text column beside the
// margin of 4.
constexpr int16_t smallestSide = 5;
constexpr int16_t textMargin = 4; // frame, space before the text, scroll bar
constexpr char switchToNormal = 1;
constexpr char switchToAlternate = 2;

int16_t atLeastSmallestSide(int16_t side) {
    return side < smallestSide ? smallestSide : side;
}

} // namespace

TextPanel::TextPanel(int16_t normalAttr, int16_t alternateAttr, Mouse& mouse, Screen& screen,
                     int16_t row, int16_t column, int16_t width, int16_t height, const char* text)
    : row(row), column(column), width(atLeastSmallestSide(width)),
      height(atLeastSmallestSide(height)), lineCount(0), shownTop(1), maxTop(1),
      normalAttr(normalAttr), alternateAttr(alternateAttr), text(copyOwnedText(text)),
      topLineText(nullptr), mouse(&mouse), screen(&screen), needsRedraw(1), topLine(1) {
    // The parameter `text` hides the member, so `this->` is needed here: the pointer must lead
    // into the panel's own copy, not the caller's string. `this->height` below is likewise the
    // height after the minimum was applied.
    topLineText = this->text;
    lineCount = measureLineList(this->text).lineCount;
    maxTop = largestTopLine(lineCount, static_cast<int16_t>(this->height - 2));
}

TextPanel::~TextPanel() {
    // `topLineText` points into this buffer and is never freed itself.
    free(text);
}

void TextPanel::adjustWindow() {
    moveWindow(text, maxTop, topLine, shownTop, topLineText);
}

// The colour that a switch code selects holds until the next code, across
// line ends, for the rest of this draw.
void TextPanel::draw() {
    // Has to come before `topLineText` is read, because scrolling changes only `topLine`.
    adjustWindow();
    // At width 20 the text gets 16 cells, at `column` + 2 to + 17; + 18 stays blank beside the
    // scroll bar at + 19.
    int16_t textColumns = static_cast<int16_t>(width - textMargin);
    int16_t colour = normalAttr;
    const char* line = topLineText;
    drawFramedWindow(*screen, row, column, width, height, normalAttr, maxTop,
                     thumbFor(height, topLine, lineCount), [&](int16_t i, int16_t screenRow) {
                         // Blanks the row first, so a shorter line, or no line, leaves nothing of
                         // the former text behind.
                         screen->fillCells(glyphSpace, static_cast<int16_t>(width - 2), screenRow,
                                           static_cast<int16_t>(column + 1), normalAttr);
                         if (topLine + i > lineCount)
                             return;
                         int16_t j = 0;
                         // Runs on past the last visible column, since a switch code in the
                         // cut-off part still sets the colour of the lines below.
                         for (const char* p = line; *p != '\n' && *p != '\0'; ++p) {
                             if (*p == switchToNormal) {
                                 colour = normalAttr;
                             } else if (*p == switchToAlternate) {
                                 colour = alternateAttr;
                             } else if (j < textColumns) {
                                 screen->putCell(static_cast<uint8_t>(*p), screenRow,
                                                 static_cast<int16_t>(column + 2 + j), colour);
                                 ++j;
                             }
                         }
                         // `line` is shared between the calls, so the rows must be drawn from the
                         // top, each one once.
                         line = nextLineStart(line);
                     });
    needsRedraw = 0;
}

// Keeps control only while a mouse button is held on one of the two arrows;
// the arrows move the window itself.
void TextPanel::poll() {
    // Outside the loop, so the delay carries over from round to round while the button is held.
    StepRepeat repeat;
    int16_t scrollBarColumn = static_cast<int16_t>(column + width - 1);
    for (;;) {
        presentChangesThenReadMouse(*this);
        int16_t y = mouse->row;
        int16_t x = mouse->column;
        // Tested before the buttons, as a wheel turn comes without one; the next round then draws
        // the change before returning.
        if (takeWheelTurn(*this, [this](int16_t notches) { scrollBy(notches); }))
            continue;
        if (mouse->buttons == 0)
            return;
        repeat.followClock();

        if (y == row + 1 && x == scrollBarColumn) {
            stepByArrow(*this, topLine, -1, 1, maxTop, repeat);
            continue;
        }
        // With `row` 3 and `height` 10 the arrows are at rows 4 and 11.
        if (y == row + height - 2 && x == scrollBarColumn) {
            stepByArrow(*this, topLine, 1, 1, maxTop, repeat);
            continue;
        }
        return;
    }
}

// As many steps of the arrows as the wheel turned notches, at once.
void TextPanel::scrollBy(int16_t lines) {
    // From `topLine` 10 with `maxTop` 12, five lines down give 15, cut to 12; a further turn down
    // changes nothing and causes no redraw.
    int16_t wanted = static_cast<int16_t>(topLine + lines);
    if (wanted < 1)
        wanted = 1;
    if (wanted > maxTop)
        wanted = maxTop;
    if (wanted != topLine) {
        topLine = wanted;
        needsRedraw = 1;
    }
}
