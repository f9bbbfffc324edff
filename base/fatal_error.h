// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Shows the message (ended by a line feed) on a cleared screen, waits for one
// key and ends the program with exit status 1. The screens and the saved-game
// file operations end through it; it is defined in app/ beside the two global
// objects it clears and reads, and linked into each program as an object.
[[noreturn]] void showFatalError(const char* message);
// The same message and wait, after which the program goes on: the caller
// draws its screen again.
void showMessage(const char* message);
