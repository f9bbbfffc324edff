// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The terminal program's commands for scripts (list, show, set, copy, items),
// which work on the saved games without the screen: the command line reading
// hands them the whole command line before anything takes the terminal.

// Whether the command line names a command: its first argument that is not
// one of the commands' options.
bool isScriptCommand(int argc, char** argv);
// Runs the command; its exit status.
int runScriptCommand(int argc, char** argv);
