// SPDX-License-Identifier: GPL-2.0-or-later
#include "gamedata/item_catalogue.h"

namespace {

// Answers questions about items from the catalogue table: a name or category by direct index,
// lists and ranks by walking the records up to the terminator. An empty slot or an unknown number
// is sorted out before the table is indexed. For catalogue items rankInCategory and itemAtRank
// undo each other.
constexpr const char* nothingName = "* NOTHING *";
// A saved game may hold any 16-bit value in a slot; such a value is shown, not
// looked up.
constexpr const char* unknownName = "* UNKNOWN *";

constexpr const char* nothingLabel = "Nothing";
constexpr const char* categoryLabels[] = {"Food", "Flasks", "Rocks", "Metal", "Misc", "Animation"};

bool endsTable(const ItemRecord& record) {
    return record.category == categoryNone;
}

} // namespace

bool isCatalogueItem(ItemId item) {
    return item >= 0 && item < catalogueItemCount;
}

const char* itemName(ItemId item) {
    if (item == emptySlot)
        return nothingName;
    if (!isCatalogueItem(item))
        return unknownName;
    return itemTable[item].name;
}

ItemCategory itemCategory(ItemId item) {
    if (item == emptySlot)
        return categoryNothing;
    if (!isCatalogueItem(item))
        return categoryNone;
    return itemTable[item].category;
}

CategoryItems categoryItems(ItemCategory category) {
    // The array has room for the whole catalogue, so count cannot run past it. Unused entries stay
    // 0, itself a valid ItemId, so only the first count entries mean anything.
    CategoryItems found{};
    for (int16_t i = 0; !endsTable(itemTable[i]); ++i) {
        if (itemTable[i].category == category)
            found.items[found.count++] = i;
    }
    return found;
}

int16_t rankInCategory(ItemId item) {
    if (!isCatalogueItem(item))
        return 0;
    ItemCategory category = itemTable[item].category;
    int16_t rank = 0;
    for (int16_t i = 0; !endsTable(itemTable[i]); ++i) {
        if (itemTable[i].category == category)
            ++rank;
        // Stops after the item itself is counted, so the first of a category has rank 1.
        if (i == item)
            break;
    }
    return rank;
}

bool itemAtRank(ItemCategory category, int16_t rank, ItemId& item) {
    if (rank < 1)
        return false;
    int16_t count = 0;
    for (int16_t i = 0; !endsTable(itemTable[i]); ++i) {
        // The count rises only on a category match; item stays untouched when the rank is too
        // high.
        if (itemTable[i].category == category && ++count == rank) {
            item = i;
            return true;
        }
    }
    return false;
}

const char* categoryLabel(ItemCategory category) {
    if (category == categoryNothing)
        return nothingLabel;
    if (category < categoryFood || category > categoryAnimation)
        return "";
    // Food, code 1, takes index 0 and Animation, code 6, index 5.
    return categoryLabels[category - categoryFood];
}
