// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/mouse_driver.h"
#include "platform/dos/dos_services.h"

namespace platform {
namespace {

constexpr uint8_t mouseInterrupt = 0x33;
constexpr uint16_t wheelApiSignature = 0x574D; // "WM"
constexpr uint16_t wheelSupported = 0x0001;
constexpr uint16_t driverInstalled = 0xFFFF; // the reset's answer in AX

struct Registers {
    uint16_t ax, bx, cx, dx;
};

Registers callMouseDriver(Registers r) {
    __asm__ volatile("pushl %%ebp\n\t"
                     "int $0x33\n\t"
                     "popl %%ebp"
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx)
                     :
                     : "esi", "edi", "memory", "cc");
    return r;
}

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

MouseReading readMousePositionAndButtons() {
    Registers r = callMouseDriver({0x0003, 0, 0, 0});
    return {r.bx, r.cx, r.dx};
}

bool enableMouseWheel() {
    Registers r = callMouseDriver({0x0011, 0, 0, 0});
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
