// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// The program's arguments as main has them, read before anything else of the
// platform is called: the terminal program's options and DIR (it may end
// there, having printed its help or an error); the other programs have none.
void readCommandLine(int argc, char** argv);

// Ends the program: objects of static lifetime are destroyed, open files are
// flushed and closed, and the process exits with the status.
[[noreturn]] void endProcess(int status);

} // namespace platform
