// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/fatal_error.h"

#include <cstdio>
#include <cstdlib>

namespace {

// Constant-initialised, so it is set before any path names itself.
FatalErrorPath fatalErrorPath = nullptr;

} // namespace

void setFatalErrorPath(FatalErrorPath path) {
    fatalErrorPath = path;
}

void showFatalError(const char* message) {
    if (fatalErrorPath != nullptr)
        fatalErrorPath(message);
    fputs(message, stdout);
    exit(1);
}
