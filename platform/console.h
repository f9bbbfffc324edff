// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

namespace platform {

// Whether standard output goes to the display (a terminal or console device).
bool standardOutputIsTerminal();

} // namespace platform
