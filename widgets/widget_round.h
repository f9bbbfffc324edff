// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "display/screen.h"
#include "mouse/mouse.h"
#include "widgets/step_repeat.h"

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

// A round of a scroll arrow held: value steps by one (-1 up), as often as the
// clock's repeat allows, and stops at first and last; true when it stepped.
template <typename Widget>
bool stepByArrow(Widget& widget, int16_t& value, int16_t step, int16_t first, int16_t last,
                 StepRepeat& repeat) {
    int16_t wanted = static_cast<int16_t>(value + step);
    bool stepped = wanted >= first && wanted <= last && repeat.ready();
    if (stepped) {
        value = wanted;
        repeat.stepTaken();
        widget.needsRedraw = 1;
    }
    widget.mouse->waitIfIdle(platform::Wake::onInputOrTick, widget.needsRedraw == 1);
    return stepped;
}
