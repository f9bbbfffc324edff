// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"

constexpr int itemNameBytes = 30;

struct ItemRecord {
    char name[itemNameBytes]; // NUL-ended, NUL-padded
    ItemCategory category;
};
static_assert(sizeof(ItemRecord) == 32, "the record layout of the catalogue");

// The 176 items in ItemId order, then an all-zero terminator record.
extern const ItemRecord itemTable[catalogueItemCount + 1];

// The items of one category, in ascending ItemId order.
struct CategoryItems {
    int16_t count;
    ItemId items[catalogueItemCount];
};

bool isCatalogueItem(ItemId item); // 0 to 175
// "* NOTHING *" for -1, the record's name for 0 to 175, "* UNKNOWN *" otherwise.
const char* itemName(ItemId item);
// -1 for -1, the record's category for 0 to 175, 0 (no category) otherwise.
ItemCategory itemCategory(ItemId item);
CategoryItems categoryItems(ItemCategory category);
// Position from 1 of the item among the items of its category; 0 for a value
// that is not a catalogue item.
int16_t rankInCategory(ItemId item);
// The rank-th item (from 1) of the category; false when there is none.
bool itemAtRank(ItemCategory category, int16_t rank, ItemId& item);
// "Nothing", "Food", ... "Animation"; "" for any other code.
const char* categoryLabel(ItemCategory category);
