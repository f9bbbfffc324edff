// Reads keys through the platform's keyboard until a "q" and logs each code,
// so that an extended key shows as its two halves: KEYS 7A 00 4D 71.
#include "platform/keyboard.h"
#include "test_log.h"

#include <cstdio>
#include <cstring>

int main() {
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
