// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "base/letters.h"
#include "platform/keyboard.h"
#include <cstdint>

// Matching a keystroke as the BIOS gives it: a printable key by its character,
// letters either case, so that the keypad's digits with Num Lock on and a
// Shift held by chance still count; every other key by its scan code.

constexpr uint16_t noKeystroke = 0;

constexpr bool isPrintable(uint8_t character) {
    return character >= 0x20 && character < 0x7F;
}

constexpr bool typedCharacter(uint16_t keystroke, char character) {
    uint8_t typed = platform::characterOf(keystroke);
    return isPrintable(typed) && lowerCase(static_cast<char>(typed)) == lowerCase(character);
}

constexpr bool typedKey(uint16_t keystroke, uint8_t scanCode) {
    return keystroke != noKeystroke && !isPrintable(platform::characterOf(keystroke)) &&
           platform::scanCodeOf(keystroke) == scanCode;
}
