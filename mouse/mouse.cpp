// SPDX-License-Identifier: GPL-2.0-or-later
#include "mouse/mouse.h"
#include "base/messages.h"
#include "platform/mouse_driver.h"
#include "platform/process.h"

#include <cstdio>

namespace {

using platform::pixelsPerCell;
constexpr uint16_t buttonBits = 0x7;
constexpr uint16_t defaultScreenMask = 0xFFFF;
constexpr uint16_t defaultPointerMask = 0x7F00; // keeps the character, inverts the colours

uint16_t toPixels(int16_t cell) {
    return static_cast<uint16_t>((cell - 1) * pixelsPerCell);
}

} // namespace

Mouse::Mouse() {
    // No call goes through a vector that is not set; a set one may lead to a
    // stub of DOS's that answers the reset with 0.
    if (platform::readMouseInterruptVector() == 0 || !platform::resetMouseDriver()) {
        fputs(messageNoMouse, stdout);
        platform::endProcess(1);
    }
    hasWheel = platform::enableMouseWheel();
    wheel = 0;
    buttons = 0;
    column = 0;
    row = 0;
    visible = 0;
    lastReading = {0, 0, 0};
    changedSinceLastWait = true;
    show();
}

Mouse::~Mouse() {
    hide();
}

// The pointer comes back after every whole-screen copy: something was presented.
void Mouse::show() {
    changedSinceLastWait = true;
    if (visible == 0) {
        platform::showMousePointer();
        visible = 1;
    }
}

void Mouse::hide() {
    if (visible == 1) {
        platform::hideMousePointer();
        visible = 0;
    }
}

void Mouse::poll() {
    platform::MouseReading reading = platform::readMousePositionAndButtons();
    if (reading.buttons != lastReading.buttons || reading.x != lastReading.x ||
        reading.y != lastReading.y)
        changedSinceLastWait = true;
    lastReading = reading;
    buttons = reading.buttons & buttonBits;
    int16_t newColumn = static_cast<int16_t>(reading.x / pixelsPerCell + 1);
    int16_t newRow = static_cast<int16_t>(reading.y / pixelsPerCell + 1);
    // A turn belongs to the cell where it was made: whichever widget happens to
    // read the mouse, the one under the pointer takes it, and it never scrolls
    // what the pointer reaches later.
    if (newColumn != column || newRow != row)
        wheel = 0;
    if (hasWheel)
        wheel = static_cast<int16_t>(wheel + platform::wheelMovementOf(reading.buttons));
    column = newColumn;
    row = newRow;
}

int16_t Mouse::takeWheel() {
    int16_t notches = wheel;
    wheel = 0;
    return notches;
}

void Mouse::waitIfIdle(platform::Wake wake, bool pending) {
    if (!changedSinceLastWait && !pending)
        platform::waitForInput(wake);
    changedSinceLastWait = false;
}

void Mouse::setRange(int16_t top, int16_t left, int16_t bottom, int16_t right) {
    platform::setMouseHorizontalRange(toPixels(left), toPixels(right));
    platform::setMouseVerticalRange(toPixels(top), toPixels(bottom));
}

void Mouse::setTextPointer(uint16_t screenMask, uint16_t pointerMask) {
    if (screenMask == 0 && pointerMask == 0) {
        screenMask = defaultScreenMask;
        pointerMask = defaultPointerMask;
    }
    platform::defineTextPointer(screenMask, pointerMask);
}

void Mouse::moveTo(int16_t row, int16_t column) {
    platform::setMousePosition(toPixels(column), toPixels(row));
}
