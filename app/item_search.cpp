// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/item_search.h"
#include "gamedata/item_catalogue.h"
#include "widgets/keystroke.h"

namespace {

// Finds an item by the first letters of its name as they are typed. Names are lowered for the
// comparison but the text is not, so it must arrive in lower case. Each letter added or taken away
// starts a new search through findItemByName, which tries the category shown before the others.
bool startsWith(const char* name, const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == '\0' || lowerCase(name[i]) != text[i])
            return false;
    }
    return true;
}

bool findInCategory(ItemCategory category, const char* text, size_t length, ItemId& found) {
    CategoryItems items = categoryItems(category);
    for (int16_t i = 0; i < items.count; ++i) {
        if (startsWith(itemName(items.items[i]), text, length)) {
            found = items.items[i];
            return true;
        }
    }
    return false;
}

} // namespace

bool findItemByName(const char* text, size_t length, ItemCategory shownCategory, ItemId& found) {
    bool shownHasItems = shownCategory >= categoryFood && shownCategory <= categoryAnimation;
    if (shownHasItems && findInCategory(shownCategory, text, length, found))
        return true;
    for (ItemCategory category = categoryFood; category <= categoryAnimation; ++category) {
        // The category shown has already been searched above.
        if (category != shownCategory && findInCategory(category, text, length, found))
            return true;
    }
    return false;
}

bool ItemSearch::expire(uint32_t now) {
    // The unsigned difference holds across a wrap of the counter: now 5 and lastTick 4294967290
    // give 11, less than 18, so the letters stay.
    if (!active() || now - lastTick < pauseTicks)
        return false;
    clear();
    return true;
}

void ItemSearch::clear() {
    length = 0;
    typed[0] = '\0';
}

bool ItemSearch::add(char character, ItemCategory shownCategory, uint32_t now, ItemId& found) {
    if (length == longestText)
        return false;
    // Tried in place while length still has its old value; if no name matches, putting the NUL
    // back restores the text.
    typed[length] = lowerCase(character);
    if (!findItemByName(typed, length + 1, shownCategory, found)) {
        typed[length] = '\0';
        return false;
    }
    typed[++length] = '\0';
    lastTick = now;
    return true;
}

bool ItemSearch::removeLast(ItemCategory shownCategory, uint32_t now, ItemId& found) {
    if (length > 0)
        typed[--length] = '\0';
    lastTick = now;
    return active() && findItemByName(typed, length, shownCategory, found);
}
