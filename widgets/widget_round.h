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
