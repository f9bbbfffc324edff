// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_catalogue.h"
#include "gamedata/item_types.h"
#include <cstddef>
#include <cstdint>

// The letters typed in the item picker to find an item by its name, in any
// category. They are forgotten after a pause, so that the next letter starts
// afresh.
class ItemSearch {
  public:
    // About a second, at 18.2 ticks a second.
    static constexpr uint32_t pauseTicks = 18;
    // No name of the catalogue fills its field (itemNameBytes, the NUL
    // included; the longest has 27 characters), so that no letter past
    // this many could find one.
    static constexpr size_t longestText = itemNameBytes;

    bool active() const { return length > 0; }
    // The letters typed, in lower case.
    const char* text() const { return typed; }

    // Forgets the letters once the pause has passed since the last one;
    // true when it did.
    bool expire(uint32_t now);
    void clear();
    // Adds a character to the letters when an item's name starts with them
    // so, and gives that item: the first in the category shown, else the
    // first in the next category that has one, in the order of the category
    // buttons. A character that no name goes on with is not taken.
    bool add(char character, ItemCategory shownCategory, uint32_t now, ItemId& found);
    // Takes the last letter away; true, with the item that the letters left
    // now find, while some are left.
    bool removeLast(ItemCategory shownCategory, uint32_t now, ItemId& found);

  private:
    char typed[longestText + 1] = {};
    size_t length = 0;
    uint32_t lastTick = 0;
};

// Finds the item as ItemSearch::add does, for a text of lower-case letters.
bool findItemByName(const char* text, size_t length, ItemCategory shownCategory, ItemId& found);
