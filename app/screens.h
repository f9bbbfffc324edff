// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"
#include <cstdint>

class ListBox;

// The three screens. Each builds its whole display afresh, keeps nothing
// between calls and destroys its widgets before it returns.

// The number (1 to 999) of the chosen saved game, or 0 once quitting is confirmed.
// The list opens with selectedGame selected and in view (the last game where
// there are fewer).
int16_t chooseSavedGame(int16_t selectedGame = 1);
// What the inventory editor answers besides a slot number 1 to 20.
constexpr int16_t editorChoiceSave = 0;
constexpr int16_t editorChoiceDiscard = -1;

// What the inventory editor shows besides the slots.
struct EditorSetting {
    // The slots as the file holds them: a slot that differs is marked, and
    // Esc asks before it discards a change. Null: nothing differs.
    const Inventory* asLoaded = nullptr;
    // The slot selected when the editor opens; the editor leaves here the
    // one selected when it returns, so that it comes back there after a
    // failed save.
    int16_t selectedSlot = 1;
    // The game can only be looked at: the editor says so before any edit.
    bool readOnly = false;
};

// editorChoiceSave, editorChoiceDiscard, or 1 to 20 to edit that slot.
// Changes nothing.
int16_t editInventory(const Inventory& inventory, EditorSetting& setting);
inline int16_t editInventory(const Inventory& inventory) {
    EditorSetting setting;
    return editInventory(inventory, setting);
}
// Asks over the editor whether to store the game without its backup, which
// could not be made, in the form of every yes-or-no question: true for Yes.
bool askToStoreWithoutBackup();
// Replaces the item in one slot, or leaves it as it was.
void pickItem(ItemId& slot);
// A new list of the items of a category (-1: the single line "* NOTHING *"),
// owned by the caller, who gives it back with destroyCategoryList.
ListBox* buildCategoryList(ItemCategory category);
void destroyCategoryList(ListBox* list);
