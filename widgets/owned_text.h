// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// A widget's own copy of the text it was given. Without memory for it the
// program cannot go on: the message goes to standard output and the program
// ends with status 1.
char* copyOwnedText(const char* text);
