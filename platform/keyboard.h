// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace platform {

// Waits for one key and reads it without echo. An extended key arrives as 0,
// and its second code comes with the next call.
uint8_t readKeyWithoutEcho();

// INT 16h AH=01h, then AH=00h when a key waits: the next keystroke as the BIOS
// gives it, scan code in the high byte and character in the low byte (0 or E0h
// for an extended key), or 0 when no key was typed. Never waits.
uint16_t readKeystrokeIfTyped();
// Empties the keyboard buffer, so that a key typed earlier never answers a
// later question.
void discardTypedKeys();
// The keys that the backend answers itself on every screen (a terminal's
// Ctrl-L), as lines of the core's keys panels; "" where there are none.
const char* backendKeysHelp();

// Scan codes of the BIOS (set 1) for the keys that have no character.
constexpr uint8_t scanUp = 0x48;
constexpr uint8_t scanDown = 0x50;
constexpr uint8_t scanLeft = 0x4B;
constexpr uint8_t scanRight = 0x4D;
constexpr uint8_t scanPageUp = 0x49;
constexpr uint8_t scanPageDown = 0x51;
constexpr uint8_t scanHome = 0x47;
constexpr uint8_t scanEnd = 0x4F;
constexpr uint8_t scanF1 = 0x3B;
constexpr uint8_t scanF2 = 0x3C;
constexpr uint8_t scanF10 = 0x44;
constexpr uint8_t scanEnter = 0x1C;
constexpr uint8_t scanEscape = 0x01;
constexpr uint8_t scanTab = 0x0F;
constexpr uint8_t scanBackspace = 0x0E;
// Keys the program does not use, which a terminal still tells apart.
constexpr uint8_t scanF6 = 0x40;
constexpr uint8_t scanF11 = 0x85;
constexpr uint8_t scanF12 = 0x86;
constexpr uint8_t scanCentre = 0x4C; // the keypad's 5 without Num Lock
constexpr uint8_t scanInsert = 0x52;
constexpr uint8_t scanDelete = 0x53;
constexpr uint8_t scanSpace = 0x39;

// The characters that come with Enter, Escape, Tab and Backspace.
constexpr uint8_t characterEnter = 0x0D;
constexpr uint8_t characterEscape = 0x1B;
constexpr uint8_t characterTab = 0x09;
constexpr uint8_t characterBackspace = 0x08;
// An extended key's character: 0, or E0h for the grey keys of an enhanced keyboard.
constexpr uint8_t characterExtended = 0xE0;

constexpr uint16_t keystroke(uint8_t scanCode, uint8_t character) {
    return static_cast<uint16_t>(scanCode << 8 | character);
}
constexpr uint8_t scanCodeOf(uint16_t keystroke) {
    return static_cast<uint8_t>(keystroke >> 8);
}
constexpr uint8_t characterOf(uint16_t keystroke) {
    return static_cast<uint8_t>(keystroke & 0xFF);
}

} // namespace platform
