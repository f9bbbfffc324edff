#include "platform/keyboard.h"
#include "platform/dos/dos_services.h"

namespace platform {
namespace {

constexpr uint16_t readKeystroke = 0x0000;
constexpr uint16_t checkKeystroke = 0x0100;

// INT 16h AH=01h: whether a keystroke waits; it stays in the buffer.
bool keystrokeWaits() {
    uint16_t ax = checkKeystroke;
    uint8_t none;
    __asm__ volatile("int $0x16\n\t"
                     "setz %[none]"
                     : "+a"(ax), [none] "=qm"(none)
                     :
                     : "memory", "cc");
    return none == 0;
}

// INT 16h AH=00h.
uint16_t takeKeystroke() {
    uint16_t ax = readKeystroke;
    __asm__ volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

} // namespace

uint8_t readKeyWithoutEcho() {
    return dos::readKey();
}

uint16_t readKeystrokeIfTyped() {
    return keystrokeWaits() ? takeKeystroke() : 0;
}

void discardTypedKeys() {
    while (keystrokeWaits())
        takeKeystroke();
}

} // namespace platform
