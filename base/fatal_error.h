// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Shows the message (ended by a line feed) on a cleared screen, waits for one
// key and ends the program with exit status 1. The screens and the saved-game
// file operations end through it.
[[noreturn]] void showFatalError(const char* message);
// The same message and wait, after which the program goes on: the caller
// draws its screen again. The screens' own (app/fatal_error.cpp).
void showMessage(const char* message);

// How a program shows a fatal message; the path must not return. The screens'
// path (app/fatal_error.cpp) clears the screen and reads the two globals: it
// names itself here as the program starts, so that the layers below app/,
// gamedata above all, call showFatalError without linking the screens. In a
// program without that path the message goes to standard output and the
// program ends at once with exit status 1.
using FatalErrorPath = void (*)(const char* message);
void setFatalErrorPath(FatalErrorPath path);
