// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Attribute bytes: background colour in the high nibble, foreground in the low.
constexpr uint8_t attrLightGreyOnBlack = 0x07;
constexpr uint8_t attrWhiteOnBlack = 0x0F;
constexpr uint8_t attrWhiteOnBlue = 0x1F;
constexpr uint8_t attrYellowOnBlue = 0x1E;
constexpr uint8_t attrLightCyanOnBlue = 0x1B;
constexpr uint8_t attrLightBlueOnBlue = 0x19;
constexpr uint8_t attrLightCyanOnCyan = 0x3B;
constexpr uint8_t attrBlackOnLightGrey = 0x70;
constexpr uint8_t attrWhiteOnDarkGrey = 0x8F;
constexpr uint8_t attrWhiteOnLightBlue = 0x9F;
constexpr uint8_t attrBlackOnWhite = 0xF0;
