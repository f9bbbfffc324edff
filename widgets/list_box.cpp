// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/list_box.h"
#include "display/screen.h"
#include "mouse/mouse.h"
#include "platform/glyph_codes.h"
#include "widgets/bound_keys.h"
#include "widgets/line_list.h"
#include "widgets/owned_text.h"
#include "widgets/scroll_frame.h"
#include "widgets/step_repeat.h"
#include "widgets/widget_round.h"

#include <cstdlib>

namespace {

// Draws a framed list of text lines with one selected line and lets the mouse, the wheel and the
// keys move that selection. Input changes the selection and asks for a redraw; the window stays
// put until draw, which calls adjustWindow to bring the selected line into view. Within poll a
// pending change is shown at the start of the next round, while takeKey and select show it before
// they return. After a poll, pressChoseLine tells whether its press chose a line.
constexpr int16_t smallestHeight = 4;
constexpr int16_t textMargin = 4; // frame, space before the text, scroll bar

// A round of an arrow held (or of a drag past the window's end): a step of the
// selection chooses its line, as a press on it does.
void stepSelectionByArrow(ListBox& list, int16_t step, StepRepeat& repeat) {
    if (stepByArrow(list, list.selection, step, 1, list.lineCount, repeat))
        list.pressChoseLine = true;
}

} // namespace

ListBox::ListBox(int16_t normalAttr, int16_t selectedAttr, Mouse& mouse, Screen& screen,
                 int16_t row, int16_t column, int16_t height, const char* text)
    : row(row), column(column), lineCount(0), width(0),
      height(height < smallestHeight ? smallestHeight : height), shownTop(1), topLine(1), maxTop(1),
      normalAttr(normalAttr), selectedAttr(selectedAttr), text(nullptr), topLineText(nullptr),
      mouse(&mouse), screen(&screen), selection(1), needsRedraw(1), pressChoseLine(false) {
    LineListMeasure measure = measureLineList(text);
    lineCount = measure.lineCount;
    // The longest line is counted with its line feed, so "abcd" gives 4 + 5 = 9 columns.
    width = static_cast<int16_t>(textMargin + measure.longestLine);
    // The raised height counts here, not the parameter that hides it: a height of 2 becomes 4,
    // which is 2 window rows.
    maxTop = largestTopLine(lineCount, static_cast<int16_t>(this->height - 2));
    this->text = copyOwnedText(text);
    topLineText = this->text;
}

ListBox::~ListBox() {
    free(text);
}

// The window follows the selection, then stays within the text; it moves from
// where it stands, line by line.
void ListBox::adjustWindow() {
    if (topLine > selection)
        topLine = selection;
    if (topLine + height - 3 < selection)
        topLine = static_cast<int16_t>(selection - (height - 3));
    moveWindow(text, maxTop, topLine, shownTop, topLineText);
}

void ListBox::draw() {
    adjustWindow();
    int16_t textColumns = static_cast<int16_t>(width - textMargin);
    // The callback below counts on being called once per window row from the top, since it moves
    // `line` on by one line each time.
    const char* line = topLineText;
    drawFramedWindow(
        *screen, row, column, width, height, normalAttr, maxTop,
        thumbFor(height, topLine, lineCount), [&](int16_t i, int16_t screenRow) {
            int16_t lineNumber = static_cast<int16_t>(topLine + i);
            bool hasLine = lineNumber <= lineCount;
            // Only a line of the text shows as selected, so an empty text
            // shows an empty window even with its selection at line 1.
            int16_t attr = hasLine && selection == lineNumber ? selectedAttr : normalAttr;
            screen->fillCells(glyphSpace, static_cast<int16_t>(width - 2), screenRow,
                              static_cast<int16_t>(column + 1), attr);
            if (!hasLine)
                return;
            int16_t j = 0;
            for (const char* p = line; *p != '\n' && *p != '\0' && j < textColumns; ++p, ++j)
                screen->putCell(static_cast<uint8_t>(*p), screenRow,
                                static_cast<int16_t>(column + 2 + j), attr);
            line = nextLineStart(line);
        });
    needsRedraw = 0;
}

// Keeps control while a mouse button is held on an arrow, on a line of the
// window, or, once a press has moved the selection, above or below the window.
void ListBox::poll() {
    StepRepeat repeat;
    bool dragging = false;
    int16_t scrollBarColumn = static_cast<int16_t>(column + width - 1);
    int16_t lastWindowRow = static_cast<int16_t>(row + height - 2);
    pressChoseLine = false;
    for (;;) {
        presentChangesThenReadMouse(*this);
        int16_t y = mouse->row;
        int16_t x = mouse->column;
        if (takeWheelTurn(*this, [this](int16_t notches) { stepByWheel(notches); }))
            continue;
        if (mouse->buttons == 0)
            return;
        repeat.followClock();

        if ((y == row + 1 && x == scrollBarColumn) || (dragging && y <= row)) {
            stepSelectionByArrow(*this, -1, repeat);
            continue;
        }
        if ((y == lastWindowRow && x == scrollBarColumn) || (dragging && y > lastWindowRow)) {
            stepSelectionByArrow(*this, 1, repeat);
            continue;
        }
        if (y <= row || y >= row + height - 1 || x <= column || x >= scrollBarColumn)
            return;
        int16_t n = static_cast<int16_t>(topLine + (y - row - 1));
        if (n <= lineCount)
            pressChoseLine = true;
        if (n != selection && n <= lineCount) {
            selection = n;
            needsRedraw = 1;
            dragging = true;
        }
        mouse->waitIfIdle(platform::Wake::onInput, needsRedraw == 1);
    }
}

// Each notch is one step of an arrow: the selection stops at the ends, and no
// selection stays none on a turn up.
void ListBox::stepByWheel(int16_t notches) {
    // Negative notches go up. Selection 2 with -3 notches stops at 1, and the whole turn sets the
    // selection once.
    int16_t wanted = selection;
    for (; notches < 0 && wanted > 1; ++notches)
        --wanted;
    for (; notches > 0 && wanted < lineCount; --notches)
        ++wanted;
    moveSelectionTo(wanted);
}

// Stores the line as given, so callers must keep it in range.
void ListBox::moveSelectionTo(int16_t line) {
    if (line != selection) {
        selection = line;
        needsRedraw = 1;
    }
}

bool ListBox::takeKey(uint16_t keystroke) {
    if (lineCount == 0)
        return false;
    int16_t windowRows = static_cast<int16_t>(height - 2);
    int16_t wanted;
    if (isLineUpKey(keystroke))
        wanted = static_cast<int16_t>(selection - 1);
    else if (isLineDownKey(keystroke))
        wanted = static_cast<int16_t>(selection + 1);
    else if (isWindowUpKey(keystroke))
        wanted = static_cast<int16_t>(selection - windowRows);
    else if (isWindowDownKey(keystroke))
        wanted = static_cast<int16_t>(selection + windowRows);
    else if (isFirstLineKey(keystroke))
        wanted = 1;
    else if (isLastLineKey(keystroke))
        wanted = lineCount;
    else
        return false;
    if (wanted < 1)
        wanted = 1;
    if (wanted > lineCount)
        wanted = lineCount;
    select(wanted);
    return true;
}

void ListBox::select(int16_t line) {
    moveSelectionTo(line);
    presentChanges(*this);
}
