// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mouse_driver.h"
#include "platform/dos/dos_services.h"
#include "platform/dos/interrupt.h"

namespace platform {
namespace {

constexpr uint8_t mouseInterrupt = 0x33;
constexpr uint16_t wheelApiSignature = 0x574D; // "WM"
constexpr uint16_t wheelSupported = 0x0001;

constexpr auto callMouseDriver = dos::callInterrupt<mouseInterrupt>;

} // namespace

uint32_t readMouseInterruptVector() {
    return dos::interruptVector(mouseInterrupt);
}

void resetMouseDriver() {
    callMouseDriver({0x0000, 0, 0, 0});
}
void showMousePointer() {
    callMouseDriver({0x0001, 0, 0, 0});
}
void hideMousePointer() {
    callMouseDriver({0x0002, 0, 0, 0});
}

MouseReading readMousePositionAndButtons() {
    dos::Registers r = callMouseDriver({0x0003, 0, 0, 0});
    return {r.bx, r.cx, r.dx};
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

} // namespace platform
