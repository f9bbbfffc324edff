// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// An item number: 0 to 175 index the catalogue, -1 is an empty slot. A saved
// game may hold any other 16-bit value, which no lookup reads the table for.
using ItemId = int16_t;
constexpr ItemId emptySlot = -1;
constexpr int catalogueItemCount = 176;

// 1 Food, 2 Flasks, 3 Rocks, 4 Metal, 5 Misc, 6 Animation; -1 the "Nothing"
// choice; 0 ends the table and belongs to no item.
using ItemCategory = int16_t;
constexpr ItemCategory categoryNothing = -1;
constexpr ItemCategory categoryNone = 0;
constexpr ItemCategory categoryFood = 1;
constexpr ItemCategory categoryFlasks = 2;
constexpr ItemCategory categoryRocks = 3;
constexpr ItemCategory categoryMetal = 4;
constexpr ItemCategory categoryMisc = 5;
constexpr ItemCategory categoryAnimation = 6;

constexpr int inventorySlots = 20;

// The 20 slots of a saved game, slot 1 first.
struct Inventory {
    ItemId slots[inventorySlots];
};
