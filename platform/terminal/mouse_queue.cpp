#include "platform/terminal/mouse_queue.h"
#include "platform/types.h"

namespace terminal {
namespace {

constexpr int pixelsPerCell = 8;
constexpr int buttonNumberBits = 0x03;
constexpr int motionBit = 32;
constexpr int wheelBit = 64;
constexpr int extraButtonBit = 128;
constexpr int noButton = 3;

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
                                          false} {}

void MouseQueue::apply(const MouseReport& report) {
    if ((report.buttonCode & (wheelBit | extraButtonBit)) != 0)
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
        pending.push_back({x, y, buttons, false});
    } else if (&last == &current || last.movedOnly) {
        last.x = x;
        last.y = y;
    } else {
        pending.push_back({x, y, buttons, true});
    }
}

platform::MouseReading MouseQueue::next() {
    bool currentMayGo = current.movedOnly || readsOfCurrent >= readsPerChange;
    if (!pending.empty() && currentMayGo) {
        current = pending.front();
        pending.pop_front();
        readsOfCurrent = 0;
    }
    ++readsOfCurrent;
    return {current.buttons, current.x, current.y};
}

} // namespace terminal
