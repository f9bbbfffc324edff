// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"
#include <cstdint>

class ListBox;

// The three screens. Each builds its whole display afresh, keeps nothing
// between calls and destroys its widgets before it returns.

// The number (1 to 999) of the chosen saved game, or 0 once quitting is confirmed.
int16_t chooseSavedGame();
// What the inventory editor answers besides a slot number 1 to 20.
constexpr int16_t editorChoiceSave = 0;
constexpr int16_t editorChoiceDiscard = -1;

// editorChoiceSave, editorChoiceDiscard, or 1 to 20 to edit that slot.
// Changes nothing.
int16_t editInventory(const Inventory& inventory);
// Replaces the item in one slot, or leaves it as it was.
void pickItem(ItemId& slot);
// A new list of the items of a category (-1: the single line "* NOTHING *"),
// owned by the caller, who gives it back with destroyCategoryList.
ListBox* buildCategoryList(ItemCategory category);
void destroyCategoryList(ListBox* list);
