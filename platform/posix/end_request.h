// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// How the Unix file operations learn, between the pieces of a long copy,
// that the program was asked to end: the terminal backend names its check of
// a terminating signal here as it installs its handlers. Without one no
// request is seen. The check only reads a flag.
void setEndRequestCheck(bool (*endRequested)());

} // namespace platform
