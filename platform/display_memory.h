// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/types.h"

namespace platform {

// The 2000 cells of text display memory (segment B800h, offset 0).
Cell* displayMemory();

} // namespace platform
