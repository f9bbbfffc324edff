// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// Ends the program: objects of static lifetime are destroyed, open files are
// flushed and closed, and the process exits with the status.
[[noreturn]] void endProcess(int status);

} // namespace platform
