// SPDX-License-Identifier: GPL-2.0-or-later
#include "commands/inventory_text.h"
#include "base/letters.h"
#include "gamedata/item_catalogue.h"

#include <cstdio>
#include <cstring>

namespace {

// A piece of a line, not NUL-ended.
struct Piece {
    // Points into the caller's text, which must outlive the piece.
    const char* at;
    size_t length;
};

// A line feed does not count as blank, so trimming never crosses from one line into the next.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// A piece of blanks alone ends with length 0, its pointer still within the text or at its end.
Piece trimmed(Piece piece) {
    while (piece.length > 0 && isBlank(piece.at[0])) {
        ++piece.at;
        --piece.length;
    }
    while (piece.length > 0 && isBlank(piece.at[piece.length - 1]))
        --piece.length;
    return piece;
}

// The first word of piece, and what follows it into rest.
Piece firstWord(Piece piece, Piece& rest) {
    // Expects a trimmed piece: a leading blank would give an empty word.
    size_t length = 0;
    while (length < piece.length && !isBlank(piece.at[length]))
        ++length;
    rest = trimmed({piece.at + length, piece.length - length});
    return {piece.at, length};
}

bool isCategoryLabel(Piece word) {
    for (ItemCategory category = categoryNothing; category <= categoryAnimation; ++category) {
        const char* label = categoryLabel(category);
        size_t length = strlen(label);
        // The length test keeps an empty label from matching an empty word, and a label from
        // matching a mere part of a longer word.
        if (length > 0 && length == word.length && sameLetters(word.at, label, length))
            return true;
    }
    return false;
}

// The name without the category that show writes after it, where a name or
// a number is left besides.
Piece withoutCategory(Piece name, bool numberGiven) {
    // Walks back to the last blank, so only the final word can be taken for the category.
    size_t start = name.length;
    while (start > 0 && !isBlank(name.at[start - 1]))
        --start;
    Piece before = trimmed({name.at, start});
    if (!isCategoryLabel({name.at + start, name.length - start}))
        return name;
    // A lone word that is also a category label stays the name, unless a number already says which
    // item is meant.
    return before.length > 0 || numberGiven ? before : name;
}

bool fail(InventoryTextError& error, int line, const char* why) {
    error.line = line;
    snprintf(error.why, sizeof error.why, "%s", why);
    return false;
}

// The item that the rest of a slot's line gives, where loadedItem is what
// the slot holds now.
bool readSlotItem(Piece rest, ItemId loadedItem, ItemId& item, InventoryTextError& error,
                  int line) {
    Piece afterNumber;
    Piece word = firstWord(rest, afterNumber);
    ItemId number = 0;
    // The whole word has to be a number: with "12abc" none is given, and the full rest of the line
    // is taken as the name.
    bool numberGiven = readItemNumber(word.at, word.length, number);
    Piece name = withoutCategory(numberGiven ? afterNumber : rest, numberGiven);
    if (!numberGiven) {
        if (name.length == 0)
            return fail(error, line, "no item after the slot's number");
        ItemChoice choice = chooseItem(name.at, name.length);
        if (!choice.chosen)
            return fail(error, line, choice.why);
        item = choice.item;
        return true;
    }
    // A number outside the catalogue passes only when the slot already holds it, so an unedited
    // line reads back unchanged.
    bool known = number == emptySlot || isCatalogueItem(number);
    if (!known && number != loadedItem) {
        char why[80];
        snprintf(why, sizeof why, "no item has the number %d (0 to %d, or -1)", number,
                 catalogueItemCount - 1);
        return fail(error, line, why);
    }
    item = number;
    if (name.length == 0)
        return true;
    // The beginning of a name is enough here as well, provided the numbered item is among the
    // matches. The unknown name agrees only with a number that no item has.
    ItemMatches matches = matchItemName(name.at, name.length);
    bool agree = matches.unknownValue && !known;
    for (int i = 0; i < matches.count && !agree; ++i)
        agree = matches.items[i] == number;
    if (!agree) {
        char why[160];
        // The name is printed by its length because a Piece has no NUL at its end.
        snprintf(why, sizeof why, "the number %d is '%s', not '%.*s'; change or remove one", number,
                 itemName(number), static_cast<int>(name.length), name.at);
        return fail(error, line, why);
    }
    return true;
}

} // namespace

// Slots are written into inventory as their lines are read, so after false it may be partly
// changed; the caller should pass a copy and drop it on failure.
bool readInventoryText(const char* text, size_t length, const Inventory& loaded,
                       Inventory& inventory, InventoryTextError& error) {
    // The mark that some editors put before a UTF-8 text.
    constexpr char byteOrderMark[] = "\xEF\xBB\xBF";
    constexpr size_t markLength = sizeof byteOrderMark - 1;
    if (length >= markLength && memcmp(text, byteOrderMark, markLength) == 0) {
        text += markLength;
        length -= markLength;
    }
    // Used only to find the first character that is not blank. The loop below starts again from
    // text, so leading empty lines still count in the line numbers.
    Piece whole = trimmed({text, length});
    while (whole.length > 0 && whole.at[0] == '\n')
        whole = trimmed({whole.at + 1, whole.length - 1});
    if (whole.length > 0 && (whole.at[0] == '{' || whole.at[0] == '['))
        return fail(error, 0, "JSON is not read here; give the text that 'dravedit show N' prints");
    bool given[inventorySlots] = {};
    int lineNumber = 0;
    const char* end = text + length;
    for (const char* at = text; at < end; ++lineNumber) {
        const char* lineEnd = static_cast<const char*>(memchr(at, '\n', size_t(end - at)));
        // The last line may lack its line feed and then ends with the text.
        lineEnd = lineEnd == nullptr ? end : lineEnd;
        Piece line = trimmed({at, size_t(lineEnd - at)});
        at = lineEnd + 1;
        if (line.length == 0 || line.at[0] == '#')
            continue;
        if (memchr(line.at, '\0', line.length) != nullptr)
            return fail(error, lineNumber + 1, "a NUL byte in the line");
        Piece rest;
        Piece slotWord = firstWord(line, rest);
        ItemId slot = 0;
        // The range is tested only after the number was read, and before slot - 1 serves as an
        // index.
        if (!readItemNumber(slotWord.at, slotWord.length, slot) || slot < 1 ||
            slot > inventorySlots)
            return fail(error, lineNumber + 1, "the line does not begin with a slot, 1 to 20");
        if (given[slot - 1])
            return fail(error, lineNumber + 1, "the slot is given twice");
        // The slot's loaded value goes along, since it decides whether an unknown number may stay.
        if (!readSlotItem(rest, loaded.slots[slot - 1], inventory.slots[slot - 1], error,
                          lineNumber + 1))
            return false;
        given[slot - 1] = true;
    }
    for (int slot = 0; slot < inventorySlots; ++slot) {
        if (!given[slot]) {
            char why[80];
            snprintf(why, sizeof why, "slot %d is missing: the text gives all 20 slots", slot + 1);
            return fail(error, 0, why);
        }
    }
    return true;
}
