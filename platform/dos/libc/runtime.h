// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Shared between the pieces of the C library.

// One entry of the list that exit runs backwards: a plain function (atexit)
// or a function with its argument (destructors of objects of static lifetime).
int registerExitHandler(void (*plain)(), void (*withArgument)(void*), void* argument);
// Flushes standard output and closes every open file.
void closeAllStreams();
