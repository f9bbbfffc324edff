// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "mouse/mouse.h"

// Every widget's loop opens the same way: a change is drawn and on the display
// before the mouse is read again.

template <typename Widget> void presentChanges(Widget& widget) {
    if (widget.needsRedraw == 1) {
        widget.draw();
        widget.screen->present(*widget.mouse);
    }
}

template <typename Widget> void presentChangesThenReadMouse(Widget& widget) {
    presentChanges(widget);
    widget.mouse->poll();
}

// A turn of the wheel with the pointer anywhere on the widget, frame and
// scroll bar included.
template <typename Widget> bool wheelTurnedOver(const Widget& widget) {
    int16_t y = widget.mouse->row;
    int16_t x = widget.mouse->column;
    return widget.mouse->wheel != 0 && widget.row <= y && y < widget.row + widget.height &&
           widget.column <= x && x < widget.column + widget.width;
}

// A turn of the wheel over the widget goes to turn(notches), and ends the
// round; false when there was none.
template <typename Widget, typename Turn> bool takeWheelTurn(Widget& widget, Turn turn) {
    if (!wheelTurnedOver(widget))
        return false;
    turn(widget.mouse->takeWheel());
    widget.mouse->waitIfIdle(platform::Wake::onInput, widget.needsRedraw == 1);
    return true;
}
