// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/mouse_queue.h"
#include "platform/types.h"

namespace terminal {
namespace {

using platform::pixelsPerCell;
constexpr int buttonNumberBits = 0x03;
constexpr int motionBit = 32;
constexpr int wheelBit = 64;
constexpr int extraButtonBit = 128;
constexpr int noButton = 3;
constexpr int wheelDown = 1; // the button number of a wheel report; 0 is up
constexpr int8_t mostNotches = 127;

constexpr uint16_t driverLeft = 1;
constexpr uint16_t driverRight = 2;
constexpr uint16_t driverMiddle = 4;
constexpr uint16_t allButtons = driverLeft | driverRight | driverMiddle;

// xterm numbers the buttons left, middle, right; the driver's bits are left,
// right, middle.
uint16_t driverBitOf(int buttonNumber) {
    switch (buttonNumber) {
    case 0:
        return driverLeft;
    case 1:
        return driverMiddle;
    case 2:
        return driverRight;
    default:
        return 0;
    }
}

// The pointer stays on the 80x25 screen, as the driver's range keeps it, however
// large the window is.
uint16_t pixelOf(int cell, int cells) {
    int clamped = cell < 1 ? 1 : cell > cells ? cells : cell;
    return static_cast<uint16_t>((clamped - 1) * pixelsPerCell);
}

} // namespace

MouseQueue::MouseQueue(int readsPerChange)
    : readsPerChange(readsPerChange),
      readsOfCurrent(readsPerChange), current{
                                          static_cast<uint16_t>(screenColumns / 2 * pixelsPerCell),
                                          static_cast<uint16_t>(screenRows / 2 * pixelsPerCell), 0,
                                          false, 0} {}

// A turn comes in its place among the button changes, with the pointer where
// it was made.
void MouseQueue::applyTurn(const MouseReport& report) {
    int buttonNumber = report.buttonCode & buttonNumberBits;
    if (!wheelEnabled || buttonNumber > wheelDown || (report.buttonCode & extraButtonBit) != 0)
        return;
    int8_t notch = buttonNumber == wheelDown ? 1 : -1;
    uint16_t x = pixelOf(report.column, screenColumns);
    uint16_t y = pixelOf(report.row, screenRows);
    State& last = latest();
    if (&last != &current && last.turn != 0 && last.x == x && last.y == y &&
        last.turn != notch * mostNotches) {
        last.turn = static_cast<int8_t>(last.turn + notch);
        return;
    }
    push({x, y, last.buttons, false, notch});
}

void MouseQueue::push(const State& state) {
    if (pending.full())
        pending.back() = state;
    else
        pending.push_back(state);
}

void MouseQueue::apply(const MouseReport& report) {
    if ((report.buttonCode & wheelBit) != 0) {
        applyTurn(report);
        return;
    }
    if ((report.buttonCode & extraButtonBit) != 0)
        return;
    uint16_t x = pixelOf(report.column, screenColumns);
    uint16_t y = pixelOf(report.row, screenRows);
    State& last = latest();
    uint16_t buttons = last.buttons;
    int buttonNumber = report.buttonCode & buttonNumberBits;
    if ((report.buttonCode & motionBit) == 0) {
        if (report.release)
            buttons = buttonNumber == noButton
                          ? 0
                          : static_cast<uint16_t>(buttons & ~driverBitOf(buttonNumber));
        else
            buttons = static_cast<uint16_t>(buttons | driverBitOf(buttonNumber));
        buttons &= allButtons;
    }
    if (buttons != last.buttons) {
        push({x, y, buttons, false, 0});
    } else if (&last == &current || last.movedOnly) {
        last.x = x;
        last.y = y;
    } else {
        push({x, y, buttons, true, 0});
    }
}

// A turn is given by one read, but its cell stays for a whole round like a
// button change: the list under it reads it before a later report moves the
// pointer away, whichever widget happened to read the turn.
platform::MouseReading MouseQueue::next() {
    bool currentMayGo = current.movedOnly || readsOfCurrent >= readsPerChange;
    bool arrived = !pending.empty() && currentMayGo;
    if (arrived) {
        current = pending.front();
        pending.pop_front();
        readsOfCurrent = 0;
    }
    if (readsOfCurrent < readsPerChange)
        ++readsOfCurrent;
    uint16_t turn = arrived ? static_cast<uint8_t>(current.turn) : 0;
    return {static_cast<uint16_t>(current.buttons | turn << 8), current.x, current.y};
}

} // namespace terminal
