// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/button.h"
#include "display/screen.h"
#include "mouse/mouse.h"
#include "platform/glyph_codes.h"
#include "platform/timer.h"
#include "widgets/owned_text.h"
#include "widgets/widget_round.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t buttonRows = 3;
constexpr int16_t labelFrameWidth = 4; // frame and one space on either side
// Long enough to be seen, short enough not to slow down a user who knows the
// keys: two to three tick periods, about 0.15 s.
constexpr int keyPressTicks = 3;

} // namespace

Button::Button(int16_t normalAttr, int16_t pressedAttr, Mouse& mouse, Screen& screen, int16_t row,
               int16_t column, const char* label)
    : row(row), column(column), width(static_cast<int16_t>(strlen(label) + labelFrameWidth)),
      normalAttr(normalAttr), pressedAttr(pressedAttr), label(copyOwnedText(label)), mouse(&mouse),
      screen(&screen), pressed(0), needsRedraw(1) {}

Button::~Button() {
    free(label);
}

void Button::draw() {
    int16_t attr = pressed == 1 ? pressedAttr : normalAttr;
    int16_t inner = static_cast<int16_t>(width - 2);
    int16_t innerColumn = static_cast<int16_t>(column + 1);
    int16_t rightColumn = static_cast<int16_t>(column + width - 1);
    int16_t middleRow = static_cast<int16_t>(row + 1);
    int16_t bottomRow = static_cast<int16_t>(row + 2);

    screen->putCell(glyphDoubleDownRight, row, column, attr);
    screen->fillCells(glyphDoubleHorizontal, inner, row, innerColumn, attr);
    screen->putCell(glyphDoubleDownLeft, row, rightColumn, attr);

    screen->putCell(glyphDoubleVertical, middleRow, column, attr);
    screen->fillCells(glyphSpace, inner, middleRow, innerColumn, attr);
    screen->putString(label, middleRow, static_cast<int16_t>(column + 2), attr);
    screen->putCell(glyphDoubleVertical, middleRow, rightColumn, attr);

    screen->putCell(glyphDoubleUpRight, bottomRow, column, attr);
    screen->fillCells(glyphDoubleHorizontal, inner, bottomRow, innerColumn, attr);
    screen->putCell(glyphDoubleUpLeft, bottomRow, rightColumn, attr);

    needsRedraw = 0;
}

// Keeps control while a mouse button is held on the button; returns with
// `pressed` set only when all mouse buttons are released on it.
void Button::poll() {
    if (pressed == 1) {
        pressed = 0;
        needsRedraw = 1;
    }
    for (;;) {
        presentChangesThenReadMouse(*this);
        int16_t y = mouse->row;
        int16_t x = mouse->column;
        uint16_t b = mouse->buttons;
        bool inside =
            row <= y && y <= row + buttonRows - 1 && column <= x && x <= column + width - 1;
        if (inside) {
            if (b == 0)
                return;
            if (pressed == 0) {
                pressed = 1;
                needsRedraw = 1;
            }
        } else {
            if (pressed == 0)
                return;
            pressed = 0;
            needsRedraw = 1;
        }
        mouse->waitIfIdle(platform::Wake::onInput, needsRedraw == 1);
    }
}

void Button::press() {
    pressed = 1;
    needsRedraw = 1;
    presentChanges(*this);
    for (int i = 0; i < keyPressTicks; ++i)
        platform::waitForNextTick();
}
