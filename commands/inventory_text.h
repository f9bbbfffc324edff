// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "commands/item_names.h"
#include "gamedata/item_types.h"

#include <cstddef>

// Reads the 20 slots from the text that `show N` prints, as a person may
// have edited it: a line for each slot, "SLOT ITEM NAME CATEGORY", blank
// lines and lines that begin with '#' passed over. Any of the number and the
// name may be left out, the category too; where both stand they must name the
// same item, so that an edit of one alone is caught rather than undone. A
// number that no item has (NAME "* UNKNOWN *") may stay in the slot that
// holds it in the game as loaded, but not be put into another.
struct InventoryTextError {
    int line; // from 1; 0 for the text as a whole
    char why[320];
};
bool readInventoryText(const char* text, size_t length, const Inventory& loaded,
                       Inventory& inventory, InventoryTextError& error);
