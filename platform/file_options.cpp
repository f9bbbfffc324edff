// SPDX-License-Identifier: GPL-2.0-or-later
// What the command line chose for the files, on Unix and on Windows alike.
#include "platform/files.h"

namespace platform {
namespace {

bool backups = true;
const char* shownDirectoryName = nullptr;

} // namespace

bool backupsWanted() {
    return backups;
}

void setBackupsWanted(bool wanted) {
    backups = wanted;
}

const char* namedDirectory() {
    return shownDirectoryName;
}

void setNamedDirectory(const char* shown) {
    shownDirectoryName = shown;
}

} // namespace platform
