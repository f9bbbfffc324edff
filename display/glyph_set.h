// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The program's own 256 glyphs, 16 bytes each, top pixel row first, bit 7 the
// leftmost pixel.
constexpr int glyphCount = 256;
constexpr int glyphHeight = 16;
extern const uint8_t glyphSet[glyphCount * glyphHeight];
