// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mouse_driver.h"
#include "platform/dos/bios_ticks.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/interrupt.h"
#include "platform/input_wait.h"

namespace platform {
namespace {

constexpr uint8_t mouseInterrupt = 0x33;
constexpr uint16_t wheelApiSignature = 0x574D; // "WM"
constexpr uint16_t wheelSupported = 0x0001;
constexpr uint16_t driverInstalled = 0xFFFF; // the reset's answer in AX
constexpr uint16_t buttonBits = 0x7;
constexpr uint16_t buttonCount = 3;

uint16_t lastHeld = 0; // the buttons the last reading gave
MouseReading missed{0, 0, 0};
uint32_t missedReadsLeft = 0;

constexpr auto callMouseDriver = dos::callInterrupt<mouseInterrupt>;

} // namespace

uint32_t readMouseInterruptVector() {
    return dos::interruptVector(mouseInterrupt);
}

bool resetMouseDriver() {
    return callMouseDriver({0x0000, 0, 0, 0}).ax == driverInstalled;
}
void showMousePointer() {
    callMouseDriver({0x0001, 0, 0, 0});
}
void hideMousePointer() {
    callMouseDriver({0x0002, 0, 0, 0});
}

// A press and its release that both come between two reads leave the state
// the same, and so would a release and the next press while a button is held:
// the driver's counts of presses (0005h) and releases (0006h) since the last
// read show them. The state that was missed is then given first, for a whole
// round of the widgets' reads (64 reads, or until the next wait for input, as
// in every backend), so that the widget under the pointer sees it whichever
// widget reads first; a missed press at the place it was made.
MouseReading readMousePositionAndButtons() {
    if (missedReadsLeft > 0) {
        --missedReadsLeft;
        return missed;
    }
    dos::Registers r = callMouseDriver({0x0003, 0, 0, 0});
    MouseReading reading{r.bx, r.cx, r.dx};
    uint16_t held = r.bx & buttonBits;
    uint16_t missedBits = 0;
    MouseReading at = reading;
    for (uint16_t button = 0; button < buttonCount; ++button) {
        uint16_t bit = static_cast<uint16_t>(1u << button);
        dos::Registers presses = callMouseDriver({0x0005, button, 0, 0});
        dos::Registers releases = callMouseDriver({0x0006, button, 0, 0});
        bool wasHeld = (lastHeld & bit) != 0;
        bool isHeld = (held & bit) != 0;
        if (!wasHeld && !isHeld && presses.bx != 0) {
            missedBits |= bit;
            at.x = presses.cx;
            at.y = presses.dx;
        } else if (wasHeld && isHeld && releases.bx != 0) {
            missedBits |= bit;
        }
    }
    if (missedBits != 0) {
        uint16_t given = static_cast<uint16_t>(held ^ missedBits);
        missed = {given, at.x, at.y};
        missedReadsLeft = buttonChangeReads - 1;
        lastHeld = given;
        // The wheel's movement (BH) goes with the first of them only.
        return {static_cast<uint16_t>((reading.buttons & 0xFF00) | given), at.x, at.y};
    }
    lastHeld = held;
    return reading;
}

bool enableMouseWheel() {
    dos::Registers r = callMouseDriver({0x0011, 0, 0, 0});
    return r.ax == wheelApiSignature && (r.cx & wheelSupported) != 0;
}

void setMousePosition(uint16_t x, uint16_t y) {
    callMouseDriver({0x0004, 0, x, y});
}
void setMouseHorizontalRange(uint16_t smallest, uint16_t largest) {
    callMouseDriver({0x0007, 0, smallest, largest});
}
void setMouseVerticalRange(uint16_t smallest, uint16_t largest) {
    callMouseDriver({0x0008, 0, smallest, largest});
}
void defineTextPointer(uint16_t screenMask, uint16_t pointerMask) {
    callMouseDriver({0x000A, 0x0000, screenMask, pointerMask});
}

// A round found nothing new: the processor halts until an interrupt.
void waitForInput(Wake) {
    missedReadsLeft = 0;
    dos::waitForInterrupt();
}

} // namespace platform
