// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/types.h"
#include <cstdint>

// The sign-off screen left on the display at the end: 2000 cells, each the
// character code then the attribute.
extern const uint8_t exitScreen[screenBytes];
