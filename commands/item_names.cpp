// SPDX-License-Identifier: GPL-2.0-or-later
#include "commands/item_names.h"
#include "base/letters.h"
#include "gamedata/item_catalogue.h"

#include <cstdio>
#include <cstring>

namespace {

// The empty slot's names besides itemName(emptySlot).
constexpr const char* nothingWord = "nothing";
// How many items a reason lists before it says "...".
constexpr int listedCandidates = 8;

// How name of length compares with a known name: 2 the same, 1 a beginning
// of it, 0 neither.
int likeness(const char* name, size_t length, const char* known) {
    // Compared with "onion", "ONION" gives 2, "oni" gives 1 and "onions" 0. The length test comes
    // first so that no more letters are compared than known has.
    size_t knownLength = strlen(known);
    if (length > knownLength || !sameLetters(name, known, length))
        return 0;
    return length == knownLength ? 2 : 1;
}

// Tries each start where name still fits; a name longer than known never enters the loop.
bool holds(const char* known, const char* name, size_t length) {
    size_t knownLength = strlen(known);
    for (size_t at = 0; at + length <= knownLength; ++at)
        if (sameLetters(known + at, name, length))
            return true;
    return false;
}

// Appends to why, cut where it would not fit.
void append(char (&why)[320], const char* text) {
    // why must already be NUL-ended, as the zeroed ItemChoice is. Its text is at most 319
    // characters long, so there is room for at least the NUL.
    size_t length = strlen(why);
    snprintf(why + length, sizeof why - length, "%s", text);
}

void appendCandidate(char (&why)[320], int index, ItemId item) {
    char candidate[48];
    snprintf(candidate, sizeof candidate, "%s%d %s", index == 0 ? "" : ", ", item,
             item == emptySlot ? nothingWord : itemName(item));
    append(why, candidate);
}

} // namespace

ItemMatches matchItemName(const char* name, size_t length) {
    ItemMatches found{};
    const char* unknownName = itemName(catalogueItemCount); // as for every value no item has
    // Only the full name counts; a beginning of it goes on to the comparison below.
    found.unknownValue = likeness(name, length, unknownName) == 2;
    // An empty name would be the beginning of every name, so it returns with no match.
    if (found.unknownValue || length == 0)
        return found;
    // Exact names and beginnings are gathered apart in one pass. Each list has room for the whole
    // catalogue and the empty slot.
    ItemMatches beginnings{};
    auto consider = [&](ItemId item, const char* known) {
        int like = likeness(name, length, known);
        if (like == 2)
            found.items[found.count++] = item;
        else if (like == 1)
            beginnings.items[beginnings.count++] = item;
    };
    // The empty slot has two names but is considered once, so it cannot be listed twice. Its
    // catalogue name counts only in full, whereas a beginning such as "noth" matches the other.
    bool nothingExact = likeness(name, length, itemName(emptySlot)) == 2;
    consider(emptySlot, nothingExact ? itemName(emptySlot) : nothingWord);
    for (ItemId item = 0; item < catalogueItemCount; ++item)
        consider(item, itemName(item));
    // One exact match is enough to drop the beginnings, so a name that also begins a longer one
    // can still be chosen.
    if (found.count > 0) {
        found.exact = true;
        return found;
    }
    return beginnings;
}

bool readItemNumber(const char* text, size_t length, ItemId& item) {
    // A lone "-" and an empty text are refused. At most five digits may follow the sign, so value
    // stays within 99999 and cannot overflow.
    size_t at = length > 0 && text[0] == '-' ? 1 : 0;
    if (at == length || length - at > 5)
        return false;
    long value = 0;
    for (size_t i = at; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    value = at == 1 ? -value : value;
    // Five digits still allow 40000, which is refused here; item is left untouched on every
    // failure.
    if (value < -32768 || value > 32767)
        return false;
    item = static_cast<ItemId>(value);
    return true;
}

ItemChoice chooseItem(const char* text, size_t length) {
    ItemChoice choice{};
    ItemId number;
    // Text that reads as a number is never looked up as a name, so an unknown number ends here
    // with its own reason.
    if (readItemNumber(text, length, number)) {
        if (number == emptySlot || isCatalogueItem(number)) {
            choice.chosen = true;
            choice.item = number;
            return choice;
        }
        snprintf(choice.why, sizeof choice.why, "no item has the number %d (0 to %d, or -1)",
                 number, catalogueItemCount - 1);
        return choice;
    }
    ItemMatches matches = matchItemName(text, length);
    // A single beginning is accepted like an exact name.
    if (matches.count == 1) {
        choice.chosen = true;
        choice.item = matches.items[0];
        return choice;
    }
    if (matches.count > 1) {
        append(choice.why, matches.exact ? "more than one item has that name; give the number: "
                                         : "more than one item's name begins so: ");
        for (int i = 0; i < matches.count; ++i) {
            if (i == listedCandidates) {
                append(choice.why, ", ...");
                break;
            }
            appendCandidate(choice.why, i, matches.items[i]);
        }
        return choice;
    }
    append(choice.why, "no item has that name");
    int listed = 0;
    // An empty text would be held by every name, so the search is skipped and the hint below is
    // given.
    for (ItemId item = 0; item < catalogueItemCount && length > 0; ++item) {
        if (!holds(itemName(item), text, length))
            continue;
        append(choice.why, listed == 0 ? "; names that hold it: " : "");
        // Reached only when a ninth name holds the text, so "..." appears only if something was
        // left out.
        if (listed == listedCandidates) {
            append(choice.why, ", ...");
            break;
        }
        appendCandidate(choice.why, listed++, item);
    }
    if (listed == 0)
        append(choice.why, "; 'dravedit items' lists them all");
    return choice;
}
