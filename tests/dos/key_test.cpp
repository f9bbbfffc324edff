// SPDX-License-Identifier: GPL-2.0-or-later
// Reads keys through the platform's keyboard until a "q" and logs each code,
// so that an extended key shows as its two halves: KEYS 7A 00 4D 71. With the
// argument WAIT it instead lets three seconds pass without reading a key, so
// that keys typed meanwhile wait in the BIOS buffer for the next program.
#include "command_tail.h"
#include "platform/dos/bios_ticks.h"
#include "platform/keyboard.h"
#include "test_log.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr uint32_t threeSecondsOfTicks = 55;
} // namespace

int main() {
    if (strcmp(commandTail(), "WAIT") == 0) {
        uint32_t start = dos::readBiosTickCount();
        while (dos::readBiosTickCount() - start < threeSecondsOfTicks) {
        }
        return 0;
    }
    char line[128] = "KEYS";
    for (int i = 0; i < 20; ++i) {
        uint8_t key = platform::readKeyWithoutEcho();
        char code[4];
        snprintf(code, sizeof code, " %02X", key);
        strcat(line, code);
        if (key == 'q')
            break;
    }
    logLine(line);
    return 0;
}
