// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Code page 437 character codes that the program draws with.
constexpr uint8_t glyphPilcrow = 0x14;
constexpr uint8_t glyphSpace = 0x20;
constexpr uint8_t glyphUpArrow = 0x18;
constexpr uint8_t glyphDownArrow = 0x19;
constexpr uint8_t glyphRightGuillemet = 0xAF;
constexpr uint8_t glyphLightShade = 0xB0;
constexpr uint8_t glyphLightVertical = 0xB3;
constexpr uint8_t glyphDoubleVertical = 0xBA;
// Corners are named by where their arms point: down and left is a frame's top right corner.
constexpr uint8_t glyphDoubleDownLeft = 0xBB;
constexpr uint8_t glyphDoubleUpLeft = 0xBC;
constexpr uint8_t glyphLightDownLeft = 0xBF;
constexpr uint8_t glyphLightUpRight = 0xC0;
// With 9-dot VGA cells, codes C0h to DFh normally repeat their eighth column in the ninth, so
// horizontal lines join from cell to cell.
constexpr uint8_t glyphLightHorizontal = 0xC4;
constexpr uint8_t glyphDoubleUpRight = 0xC8;
constexpr uint8_t glyphDoubleDownRight = 0xC9;
constexpr uint8_t glyphDoubleHorizontal = 0xCD;
constexpr uint8_t glyphLightUpLeft = 0xD9;
constexpr uint8_t glyphLightDownRight = 0xDA;
constexpr uint8_t glyphFullBlock = 0xDB;
