// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/owned_text.h"
#include "base/messages.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Hands back a malloc copy that the caller releases with free; the size counts the ending NUL, so
// an empty text takes one byte.
char* copyOwnedText(const char* text) {
    size_t size = strlen(text) + 1;
    char* copy = static_cast<char*>(malloc(size));
    if (copy == nullptr) {
        fputs(messageNoMemoryToOperate, stdout);
        platform::endProcess(1);
    }
    memcpy(copy, text, size);
    return copy;
}
