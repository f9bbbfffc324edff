// SPDX-License-Identifier: GPL-2.0-or-later
#include "mouse_script.h"

#include <cstdlib>

namespace {

// Line feeds stay, since they end a command; a carriage return counts as blank, so CR LF text
// parses.
const char* skipBlanks(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r')
        ++p;
    return p;
}

bool readNumber(const char*& p, uint32_t& value) {
    p = skipBlanks(p);
    char* end;
    value = static_cast<uint32_t>(strtoul(p, &end, 10));
    if (end == p)
        return false;
    p = end;
    return true;
}

} // namespace

int parseMouseScript(const char* text, MouseScriptStep* steps, int capacity) {
    int count = 0;
    bool dumpNext = false;
    for (const char* p = text; *p != '\0';) {
        p = skipBlanks(p);
        if (*p == 'd') {
            dumpNext = true;
            ++p;
        } else if (*p == 'm') {
            ++p;
            uint32_t x, y, buttons, reads, ticks;
            // Zero reads are refused because the scripted driver decrements the count before
            // testing it, and 0 would wrap.
            if (!readNumber(p, x) || !readNumber(p, y) || !readNumber(p, buttons) ||
                !readNumber(p, reads) || !readNumber(p, ticks) || reads == 0 || count == capacity)
                return -1;
            steps[count++] = {static_cast<uint16_t>(x),
                              static_cast<uint16_t>(y),
                              static_cast<uint16_t>(buttons),
                              reads,
                              ticks,
                              dumpNext};
            // One mark serves one step: "d", then "m 10 20 1 3 5" stores {10, 20, 1, 3, 5, true}.
            dumpNext = false;
        } else if (*p != '\n' && *p != '\0') {
            return -1;
        }
        // Only blanks may follow a command on its line; the last line may lack its line feed.
        p = skipBlanks(p);
        if (*p == '\n')
            ++p;
        else if (*p != '\0')
            return -1;
    }
    return count;
}
