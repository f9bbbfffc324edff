// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

namespace platform {

namespace {
// Holds the caller's pointer, not a copy of the text; null until setNamedDirectory is called.
const char* shownDirectoryName = nullptr;
} // namespace

const char* namedDirectory() {
    return shownDirectoryName;
}

void setNamedDirectory(const char* shown) {
    shownDirectoryName = shown;
}

} // namespace platform
