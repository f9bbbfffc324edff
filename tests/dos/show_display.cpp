// SPDX-License-Identifier: GPL-2.0-or-later
// Writes the 4000 bytes of text display memory to the file named on the
// command line: what a program left on the display when it ended.
#include "command_tail.h"
#include "platform/display_memory.h"

#include <cstdio>

int main() {
    FILE* file = fopen(commandTail(), "wb");
    if (file == nullptr)
        return 2;
    size_t written = fwrite(platform::displayMemory(), 1, screenBytes, file);
    return fclose(file) == 0 && written == screenBytes ? 0 : 1;
}
