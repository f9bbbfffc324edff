#include "platform/keyboard.h"

// The keyboard through the BIOS (interrupt 16h) rather than DOS, so that DOS
// never looks at a Ctrl-C or Ctrl-Break typed here: both arrive as keys like
// any other (Ctrl-Break as 0000h, which the BIOS puts into the buffer).
namespace platform {
namespace {

constexpr uint16_t peekKeystroke = 0x0100;
constexpr uint16_t takeKeystroke = 0x0000;
constexpr uint8_t extendedKeyMark = 0xE0;

// The second half of an extended key that readKeyWithoutEcho has still to give.
uint8_t pendingScanCode = 0;
bool scanCodePending = false;

bool keystrokeWaiting() {
    uint16_t ax = peekKeystroke;
    bool none;
    __asm__ volatile("int $0x16" : "+a"(ax), "=@ccz"(none) : : "memory");
    return !none;
}

uint16_t takeNextKeystroke() {
    uint16_t ax = takeKeystroke;
    __asm__ volatile("int $0x16" : "+a"(ax) : : "memory", "cc");
    return ax;
}

} // namespace

uint16_t readKeystrokeIfTyped() {
    return keystrokeWaiting() ? takeNextKeystroke() : 0;
}

void discardTypedKeys() {
    while (keystrokeWaiting())
        takeNextKeystroke();
    scanCodePending = false;
}

uint8_t readKeyWithoutEcho() {
    if (scanCodePending) {
        scanCodePending = false;
        return pendingScanCode;
    }
    uint16_t keystroke = takeNextKeystroke();
    auto character = static_cast<uint8_t>(keystroke & 0xFF);
    auto scanCode = static_cast<uint8_t>(keystroke >> 8);
    if (character == 0 || (character == extendedKeyMark && scanCode != 0)) {
        pendingScanCode = scanCode;
        scanCodePending = true;
        return 0;
    }
    return character;
}

} // namespace platform
