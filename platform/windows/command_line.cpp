// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows program's command line: the terminal program's options, help
// and messages, read before the globals take the console. The C run-time
// passes no arguments to initialisation functions; it keeps them in __argc
// and __argv, from which the reading starts here instead.
#include <cstdlib>
#include <unistd.h>
// The C run-time's access() knows no execute permission: a folder that
// exists can be searched.
#undef X_OK
#define X_OK 0
#define __GLIBC__ 1
#define constructor(priority) unused
#include "platform/terminal/command_line.cpp"
#undef constructor

namespace {

__attribute__((constructor(101))) void readWindowsCommandLine() {
    readCommandLine(__argc, __argv);
}

} // namespace
