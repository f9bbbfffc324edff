// SPDX-License-Identifier: GPL-2.0-or-later
// The Windows program's command line: the terminal program's options, help
// and messages, which main hands over as it does everywhere.
#include <unistd.h>
// The C run-time's access() knows no execute permission: a folder that
// exists can be searched.
#undef X_OK
#define X_OK 0
#include "platform/terminal/command_line.cpp"
