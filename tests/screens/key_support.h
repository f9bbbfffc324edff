// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/keyboard.h"
#include "screen_files_fixture.h"

#include <vector>

namespace keys {

using platform::keystroke;

constexpr uint16_t up = keystroke(platform::scanUp, 0);
constexpr uint16_t down = keystroke(platform::scanDown, 0);
constexpr uint16_t left = keystroke(platform::scanLeft, 0);
constexpr uint16_t right = keystroke(platform::scanRight, 0);
constexpr uint16_t pageUp = keystroke(platform::scanPageUp, 0);
constexpr uint16_t pageDown = keystroke(platform::scanPageDown, 0);
constexpr uint16_t home = keystroke(platform::scanHome, 0);
constexpr uint16_t end = keystroke(platform::scanEnd, 0);
constexpr uint16_t f2 = keystroke(platform::scanF2, 0);
constexpr uint16_t f10 = keystroke(platform::scanF10, 0);
constexpr uint16_t enter = keystroke(platform::scanEnter, platform::characterEnter);
constexpr uint16_t escape = keystroke(platform::scanEscape, platform::characterEscape);
constexpr uint16_t tab = keystroke(platform::scanTab, platform::characterTab);

// Letters and digits with the scan codes of their keys on a US keyboard.
constexpr uint16_t character(char c) {
    switch (c) {
    case 'q':
        return keystroke(0x10, 'q');
    case 'Q':
        return keystroke(0x10, 'Q');
    case 's':
        return keystroke(0x1F, 's');
    case 'S':
        return keystroke(0x1F, 'S');
    case 'y':
        return keystroke(0x15, 'y');
    case 'Y':
        return keystroke(0x15, 'Y');
    case 'n':
        return keystroke(0x31, 'n');
    case 'N':
        return keystroke(0x31, 'N');
    case '0':
        return keystroke(0x0B, '0');
    default:
        return keystroke(static_cast<uint8_t>(c - '1' + 2), static_cast<uint8_t>(c));
    }
}

// Each key typed with the pointer resting on the background meanwhile, long
// enough for the screen to read it and every widget to have its turn after it.
inline void type(const std::vector<uint16_t>& keystrokes) {
    idle();
    for (uint16_t k : keystrokes) {
        scripted::typeKeystroke(k);
        idle();
    }
}

} // namespace keys
