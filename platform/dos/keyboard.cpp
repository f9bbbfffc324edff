// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/keyboard.h"
#include "platform/dos/dos_services.h"

// The keyboard through the BIOS (interrupt 16h) rather than DOS, so that DOS
// never looks at a Ctrl-C or Ctrl-Break typed here: Ctrl-C arrives as a key
// like any other. Ctrl-Break puts 0000h into the buffer on most BIOSes and
// nothing on some; the start-up code's handler notes it either way.
namespace platform {
namespace {

constexpr uint16_t peekKeystroke = 0x0100;
constexpr uint16_t takeKeystroke = 0x0000;
constexpr uint16_t breakKeystroke = 0x0000;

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

// Until the next interrupt: the timer's, the keyboard's or another.
void idle() {
    __asm__ volatile("hlt");
}

} // namespace

uint16_t readKeystrokeIfTyped() {
    return keystrokeWaiting() ? takeNextKeystroke() : 0;
}

// The BIOS answers no key of its own on the program's screens.
const char* backendKeysHelp() {
    return "";
}

void discardTypedKeys() {
    while (keystrokeWaiting())
        takeNextKeystroke();
    scanCodePending = false;
    dos::dosBreakPressed = 0;
}

// Ctrl-Break counts as a key here, given as the BIOS gives it: 0, then 0.
uint8_t readKeyWithoutEcho() {
    if (scanCodePending) {
        scanCodePending = false;
        return pendingScanCode;
    }
    uint16_t keystroke = breakKeystroke;
    for (;;) {
        if (keystrokeWaiting()) {
            keystroke = takeNextKeystroke();
            break;
        }
        if (dos::dosBreakPressed != 0)
            break;
        idle();
    }
    if (keystroke == breakKeystroke)
        dos::dosBreakPressed = 0;
    uint8_t character = characterOf(keystroke);
    uint8_t scanCode = scanCodeOf(keystroke);
    if (character == 0 || (character == characterExtended && scanCode != 0)) {
        pendingScanCode = scanCode;
        scanCodePending = true;
        return 0;
    }
    return character;
}

} // namespace platform
