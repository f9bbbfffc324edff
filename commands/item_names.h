// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"

#include <cstddef>

// The items that a name given by the user stands for. A name is compared
// with the catalogue's names in any letter case: the items of that exact name
// when there are any (several share a name), else every item whose name
// begins with it. "nothing" and "* NOTHING *" name the empty slot, and take
// part in the comparison as one more name. A value that no item has, shown
// as "* UNKNOWN *", is "unknown" here.
struct ItemMatches {
    bool unknownValue; // the name is "* UNKNOWN *"
    bool exact;
    int16_t count;
    ItemId items[catalogueItemCount + 1];
};
ItemMatches matchItemName(const char* name, size_t length);

// Whether the text is a decimal number from -32768 to 32767, and its value.
bool readItemNumber(const char* text, size_t length, ItemId& item);

// What slot=item or a line of the text that show prints gives for a slot:
// the item, or why none (unknown, ambiguous) as a text of its own.
struct ItemChoice {
    bool chosen;
    ItemId item;
    char why[320];
};
// An item number (a catalogue item or -1), or a name that stands for one
// item. A name that stands for several lists them, and one that stands for
// none lists the items whose names hold it.
ItemChoice chooseItem(const char* text, size_t length);
