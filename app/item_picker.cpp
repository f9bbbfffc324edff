// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/background.h"
#include "app/globals.h"
#include "app/item_search.h"
#include "app/key_help.h"
#include "app/list_text.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/item_catalogue.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "widgets/bound_keys.h"
#include "widgets/button.h"
#include "widgets/list_box.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Lets the user choose the item for one slot from a list of one category at a time, with the
// mouse, the keys or the first letters of a name. A change of category does not build the new list
// on the spot: it drops the old one and sets pendingCategory and pendingSelection, from which the
// next pass through that step of pickItem's loop builds the list. Until then shown.list is null.
// The slot is written by saveChoice alone, when the choice is saved; discarding leaves it
// untouched.
constexpr int16_t listRow = 3;
constexpr int16_t listColumn = 10;
constexpr int16_t listHeight = 18;
constexpr int16_t captionRow = 2;
constexpr int16_t captionColumn = 10;
// The letters typed to find an item stand below the list, in a row that
// otherwise shows only the background.
constexpr int16_t searchRow = 21;
constexpr int16_t searchColumn = 10;
constexpr const char* searchLabel = "Find: ";
// Must equal the length of searchLabel, because the typed text starts this many cells to the right
// of it.
constexpr int16_t searchLabelLength = 6;
// 6 + 30 = 36 cells, enough to wipe the label and the longest text that ItemSearch holds.
constexpr int16_t searchWidth = searchLabelLength + static_cast<int16_t>(ItemSearch::longestText);

constexpr int16_t saveChangesRow = 3;
constexpr int16_t discardChangesRow = 8;
constexpr int16_t actionColumn = 60;
constexpr int16_t categoryRow = 22;
constexpr const char* saveChangesLabel = "Save changes";
constexpr const char* discardChangesLabel = "Discard changes";

constexpr int categoryButtonCount = 7;
struct CategoryButtonPlace {
    ItemCategory category;
    int16_t column;
};
// Kept in the order of the columns, because Left and Right step through the indices. The same
// index, added to firstCategoryButton, finds the button in pickItem's array.
constexpr CategoryButtonPlace categoryButtons[categoryButtonCount] = {
    {categoryNothing, 4}, {categoryFood, 16}, {categoryFlasks, 25},   {categoryRocks, 36},
    {categoryMetal, 46},  {categoryMisc, 56}, {categoryAnimation, 65}};

constexpr int16_t noLineSelected = 0;

constexpr int saveChangesButton = 0;
constexpr int discardChangesButton = 1;
constexpr int firstCategoryButton = 2;
// 2 + 7 = 9, the number of entries in pickItem's array. A further category needs an entry there as
// well as in categoryButtons.
constexpr int buttonCount = firstCategoryButton + categoryButtonCount;

// One of the picker's buttons, drawn as soon as it is built.
struct PickerButton {
    PickerButton(int16_t row, int16_t column, const char* label)
        : button(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, row, column, label) {
        button.draw();
    }
    Button button;
};

// The list lives on the heap; declared after the buttons, it goes before them
// however the picker is left.
struct OwnedCategoryList {
    OwnedCategoryList() = default;
    // Not copyable, since two holders of one list would destroy it twice.
    OwnedCategoryList(const OwnedCategoryList&) = delete;
    OwnedCategoryList& operator=(const OwnedCategoryList&) = delete;
    ~OwnedCategoryList() { drop(); }

    // Leaves the pointer null, so that a second drop, or the destructor after a drop, does
    // nothing.
    void drop() {
        if (list != nullptr)
            destroyCategoryList(list);
        list = nullptr;
    }

    ListBox* list = nullptr;
};

constexpr int noCategoryButton = -1;

int categoryButtonOf(ItemCategory category) {
    for (int i = 0; i < categoryButtonCount; ++i) {
        if (categoryButtons[i].category == category)
            return i;
    }
    return noCategoryButton;
}

// The digits are the categories by their codes, "Nothing" being 0; Left and
// Right step along the row of buttons and stop at its ends.
int categoryButtonForKey(uint16_t keystroke, ItemCategory shownCategory) {
    if (isNothingKey(keystroke))
        return categoryButtonOf(categoryNothing);
    if (int digit = categoryDigitTyped(keystroke); digit != noDigitTyped)
        return categoryButtonOf(static_cast<ItemCategory>(digit));
    int shown = categoryButtonOf(shownCategory);
    if (isPreviousCategoryKey(keystroke) && shown > 0)
        return shown - 1;
    if (isNextCategoryKey(keystroke) && shown < categoryButtonCount - 1)
        return shown + 1;
    return noCategoryButton;
}

// A value outside the catalogue opens on the "Nothing" list with no line
// selected: nothing that the user can see is chosen, so saving keeps the value.
void startingPoint(ItemId slot, ItemCategory& category, int16_t& selection) {
    if (slot == emptySlot) {
        category = categoryNothing;
        // The "Nothing" list has a single line, so an empty slot opens with that line selected.
        selection = 1;
    } else if (isCatalogueItem(slot)) {
        category = itemCategory(slot);
        selection = rankInCategory(slot);
    } else {
        category = categoryNothing;
        selection = noLineSelected;
    }
}

// The reverse of startingPoint: turns the selected line back into an item. With no line selected,
// or a rank that itemAtRank does not accept, the slot keeps its value.
void saveChoice(ItemId& slot, ItemCategory shownCategory, int16_t selection) {
    if (selection == noLineSelected)
        return;
    // Handled before itemAtRank because the line of this list stands for emptySlot, not for an
    // item of the catalogue.
    if (shownCategory == categoryNothing) {
        slot = emptySlot;
        return;
    }
    ItemId item;
    if (itemAtRank(shownCategory, selection, item))
        slot = item;
}

void drawSearch(const ItemSearch& search) {
    // Clears the full width first, so that a text made shorter leaves no old letters behind.
    // Presenting the result is left to the caller.
    theScreen.fillCells(glyphLightShade, searchWidth, searchRow, searchColumn,
                        attrWhiteOnLightBlue);
    if (!search.active())
        return;
    theScreen.putString(searchLabel, searchRow, searchColumn, attrWhiteOnLightBlue);
    theScreen.putString(search.text(), searchRow,
                        static_cast<int16_t>(searchColumn + searchLabelLength),
                        attrWhiteOnLightBlue);
}

} // namespace

// The caller owns the list and must hand it to destroyCategoryList, not to delete, as its storage
// comes from malloc.
ListBox* buildCategoryList(ItemCategory category) {
    CategoryItems items;
    if (category == categoryNothing) {
        items.count = 1;
        items.items[0] = emptySlot;
    } else {
        items = categoryItems(category);
    }

    // ListText never grows and ends the program when a line does not fit, so this sum must cover
    // the same lines as the loop that adds them. Names of 4 and 6 characters need 5 + 7 = 12
    // bytes.
    size_t lineBytes = 0;
    for (int16_t i = 0; i < items.count; ++i)
        lineBytes += strlen(itemName(items.items[i])) + 1;
    ListText text(lineBytes);
    for (int16_t i = 0; i < items.count; ++i) {
        const char* name = itemName(items.items[i]);
        text.appendLine(name, strlen(name));
    }

    void* storage = malloc(sizeof(ListBox));
    if (storage == nullptr)
        showFatalError(messageNoMemory);
    ListBox* list = new (storage) ListBox(attrBlackOnLightGrey, attrLightGreyOnBlack, theMouse,
                                          theScreen, listRow, listColumn, listHeight, text.text());
    return list;
}

// Undoes buildCategoryList in reverse: the destructor runs while the storage still exists, then
// the storage is freed. The list must not be null.
void destroyCategoryList(ListBox* list) {
    list->~ListBox();
    free(list);
}

namespace {

// What the picker shows besides its buttons. A list to build waits for the
// next round, when the screen goes back to the background and buttons alone.
struct PickerView {
    OwnedCategoryList shown;
    ItemCategory shownCategory = categoryNothing;
    bool listPending = true;
    int16_t pendingSelection = 1;
    ItemSearch search;
};

// An item found by name: selected in the list shown, or the list of its
// category built with it selected.
void showFound(PickerView& view, ItemId item) {
    ItemCategory category = itemCategory(item);
    int16_t rank = rankInCategory(item);
    if (category == view.shownCategory && view.shown.list != nullptr) {
        view.shown.list->select(rank);
        return;
    }
    view.shown.drop();
    view.shownCategory = category;
    view.listPending = true;
    view.pendingSelection = rank;
}

void showCategory(PickerView& view, ItemCategory category) {
    view.shown.drop();
    view.shownCategory = category;
    view.listPending = true;
    view.pendingSelection = 1;
    view.search.clear();
}

// The keys that find by name: a letter more, one less, and Esc forgetting
// them. A key taken is gone from `keystroke`; true when the letters shown
// changed.
bool takeSearchKey(PickerView& view, uint16_t& keystroke, uint32_t now) {
    ItemSearch& search = view.search;
    ItemId found;
    if (findsByName(keystroke)) {
        char character = static_cast<char>(platform::characterOf(keystroke));
        keystroke = noKeystroke;
        if (!search.add(character, view.shownCategory, now, found))
            return false;
        showFound(view, found);
        return true;
    }
    if (!search.active())
        return false;
    if (isOneLetterLessKey(keystroke)) {
        if (search.removeLast(view.shownCategory, now, found))
            showFound(view, found);
    } else if (isDiscardChoiceKey(keystroke)) {
        search.clear();
    } else {
        return false;
    }
    keystroke = noKeystroke;
    return true;
}

// The panel over the picker is gone: the picker drawn again whole.
void drawAgain(PickerView& view, PickerButton (&buttons)[buttonCount]) {
    drawBackground();
    for (PickerButton& each : buttons)
        each.button.draw();
    theScreen.putString(categoryLabel(view.shownCategory), captionRow, captionColumn,
                        attrWhiteOnLightBlue);
    drawSearch(view.search);
    if (view.shown.list != nullptr)
        view.shown.list->needsRedraw = 1;
    else
        theScreen.present(theMouse);
}

// The list waiting to be built, over the background and buttons alone, or
// else the letters where they changed.
void showChanges(PickerView& view, bool searchChanged) {
    if (view.listPending) {
        view.shown.list = buildCategoryList(view.shownCategory);
        view.shown.list->selection = view.pendingSelection;
        theScreen.restoreSnapshot(theMouse);
        theScreen.putString(categoryLabel(view.shownCategory), captionRow, captionColumn,
                            attrWhiteOnLightBlue);
        drawSearch(view.search);
        view.listPending = false;
    } else if (searchChanged) {
        drawSearch(view.search);
        theScreen.present(theMouse);
    }
}

// Each category button polled, the one that the key names pressed; the list
// of a button pressed is built next round.
void pollCategoryButtons(PickerView& view, PickerButton (&buttons)[buttonCount],
                         uint16_t keystroke) {
    int keyedButton = categoryButtonForKey(keystroke, view.shownCategory);
    for (int i = 0; i < categoryButtonCount; ++i) {
        Button& categoryButton = buttons[firstCategoryButton + i].button;
        categoryButton.poll();
        if (i == keyedButton)
            categoryButton.press();
        if (categoryButton.pressed)
            showCategory(view, categoryButtons[i].category);
    }
}

} // namespace

void pickItem(ItemId& slot) {
    drawBackground();

    PickerButton buttons[buttonCount] = {
        {saveChangesRow, actionColumn, saveChangesLabel},
        {discardChangesRow, actionColumn, discardChangesLabel},
        {categoryRow, categoryButtons[0].column, categoryLabel(categoryButtons[0].category)},
        {categoryRow, categoryButtons[1].column, categoryLabel(categoryButtons[1].category)},
        {categoryRow, categoryButtons[2].column, categoryLabel(categoryButtons[2].category)},
        {categoryRow, categoryButtons[3].column, categoryLabel(categoryButtons[3].category)},
        {categoryRow, categoryButtons[4].column, categoryLabel(categoryButtons[4].category)},
        {categoryRow, categoryButtons[5].column, categoryLabel(categoryButtons[5].category)},
        {categoryRow, categoryButtons[6].column, categoryLabel(categoryButtons[6].category)}};
    Button& saveChanges = buttons[saveChangesButton].button;
    Button& discardChanges = buttons[discardChangesButton].button;
    PickerView view;

    theScreen.present(theMouse);
    // Background and buttons only: every rebuild of the list starts from here.
    theScreen.saveSnapshot(theMouse);
    startingPoint(slot, view.shownCategory, view.pendingSelection);

    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        uint32_t now = platform::tickCount();
        bool searchChanged = view.search.expire(now);
        if (takeSearchKey(view, keystroke, now))
            searchChanged = true;
        else if (answeredKeysHelp(keystroke, pickerKeysHelp))
            drawAgain(view, buttons);
        showChanges(view, searchChanged);

        view.shown.list->poll();
        view.shown.list->takeKey(keystroke);
        saveChanges.poll();
        if (isSaveChoiceKey(keystroke))
            saveChanges.press();
        if (saveChanges.pressed) {
            saveChoice(slot, view.shownCategory, view.shown.list->selection);
            return;
        }
        discardChanges.poll();
        if (isDiscardChoiceKey(keystroke))
            discardChanges.press();
        if (discardChanges.pressed)
            return;
        pollCategoryButtons(view, buttons, keystroke);
        // While letters count, a quiet round also ends with the clock, so
        // that they go from the screen once the pause has passed.
        theMouse.waitIfIdle(view.search.active() ? platform::Wake::onInputOrTick
                                                 : platform::Wake::onInput,
                            keystroke != 0 || view.listPending);
    }
}
