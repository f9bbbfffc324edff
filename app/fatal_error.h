#pragma once

// Shows the message (ended by a line feed) on a cleared screen, waits for one
// key and ends the program with exit status 1.
[[noreturn]] void showFatalError(const char* message);
