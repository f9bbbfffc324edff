// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// A mouse script that the DOS test program and its native counterpart both
// follow, one step a line:
//   m X Y BUTTONS READS TICKS   the next READS (1 or more) driver reads give this state,
//                               and the tick clock advances TICKS after each
//   d                           the display is dumped before the next step
struct MouseScriptStep {
    uint16_t x;
    uint16_t y;
    uint16_t buttons;
    uint32_t reads;
    uint32_t ticksPerRead;
    bool dumpBefore;
};

// Fills up to `capacity` steps from the text; gives their number, or -1 for a
// line it does not understand. A dump mark after the last step is dropped.
int parseMouseScript(const char* text, MouseScriptStep* steps, int capacity);
