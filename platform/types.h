// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// One text cell: character code in the low byte, attribute in the high byte,
// stored low byte first, exactly as in text display memory.
using Cell = uint16_t;

constexpr int screenRows = 25;
constexpr int screenColumns = 80;
constexpr int screenCells = screenRows * screenColumns;
constexpr int screenBytes = screenCells * 2;
