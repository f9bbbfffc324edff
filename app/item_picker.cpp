#include "app/fatal_error.h"
#include "app/globals.h"
#include "app/list_text.h"
#include "app/messages.h"
#include "app/screens.h"
#include "display/attributes.h"
#include "display/glyph_codes.h"
#include "gamedata/item_catalogue.h"
#include "widgets/button.h"
#include "widgets/list_box.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int16_t listRow = 3;
constexpr int16_t listColumn = 10;
constexpr int16_t listHeight = 18;
constexpr int16_t captionRow = 2;
constexpr int16_t captionColumn = 10;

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
constexpr CategoryButtonPlace categoryButtons[categoryButtonCount] = {
    {categoryNothing, 4}, {categoryFood, 16}, {categoryFlasks, 25},   {categoryRocks, 36},
    {categoryMetal, 46},  {categoryMisc, 56}, {categoryAnimation, 65}};

constexpr int16_t noCategoryPending = categoryNone;
constexpr int16_t noLineSelected = 0;

constexpr int saveChangesButton = 0;
constexpr int discardChangesButton = 1;
constexpr int firstCategoryButton = 2;
constexpr int buttonCount = firstCategoryButton + categoryButtonCount;

// The nine buttons live in the picker's own storage and the list on the heap;
// however the picker is left, the list goes first, then the buttons, the last
// built first.
class PickerWidgets {
  public:
    PickerWidgets() = default;
    PickerWidgets(const PickerWidgets&) = delete;
    PickerWidgets& operator=(const PickerWidgets&) = delete;
    ~PickerWidgets() {
        dropList();
        while (builtButtons > 0)
            button(--builtButtons).~Button();
    }

    // Built in index order, each drawn as soon as it is built.
    void addButton(int16_t row, int16_t column, const char* label) {
        Button* built = new (buttonStorage[builtButtons])
            Button(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, row, column, label);
        buttons[builtButtons++] = built;
        built->draw();
    }
    Button& button(int index) { return *buttons[index]; }

    void dropList() {
        if (list != nullptr)
            destroyCategoryList(list);
        list = nullptr;
    }

    ListBox* list = nullptr;

  private:
    alignas(Button) unsigned char buttonStorage[buttonCount][sizeof(Button)];
    Button* buttons[buttonCount] = {};
    int builtButtons = 0;
};

// A value outside the catalogue opens on the "Nothing" list with no line
// selected: nothing that the user can see is chosen, so saving keeps the value.
void startingPoint(ItemId slot, ItemCategory& category, int16_t& selection) {
    if (slot == emptySlot) {
        category = categoryNothing;
        selection = 1;
    } else if (isCatalogueItem(slot)) {
        category = itemCategory(slot);
        selection = rankInCategory(slot);
    } else {
        category = categoryNothing;
        selection = noLineSelected;
    }
}

void saveChoice(ItemId& slot, ItemCategory shownCategory, int16_t selection) {
    if (selection == noLineSelected)
        return;
    if (shownCategory == categoryNothing) {
        slot = emptySlot;
        return;
    }
    ItemId item;
    if (itemAtRank(shownCategory, selection, item))
        slot = item;
}

} // namespace

ListBox* buildCategoryList(ItemCategory category) {
    CategoryItems items;
    if (category == categoryNothing) {
        items.count = 1;
        items.items[0] = emptySlot;
    } else {
        items = categoryItems(category);
    }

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

void destroyCategoryList(ListBox* list) {
    list->~ListBox();
    free(list);
}

void pickItem(ItemId& slot) {
    theScreen.fillCells(glyphLightShade, screenCells, 1, 1, attrWhiteOnLightBlue);

    PickerWidgets widgets;
    widgets.addButton(saveChangesRow, actionColumn, saveChangesLabel);
    widgets.addButton(discardChangesRow, actionColumn, discardChangesLabel);
    for (const CategoryButtonPlace& place : categoryButtons)
        widgets.addButton(categoryRow, place.column, categoryLabel(place.category));
    Button& saveChanges = widgets.button(saveChangesButton);
    Button& discardChanges = widgets.button(discardChangesButton);

    theScreen.present(theMouse);
    // Background and buttons only: every rebuild of the list starts from here.
    theScreen.saveSnapshot(theMouse);

    ItemCategory shownCategory;
    int16_t pendingSelection;
    startingPoint(slot, shownCategory, pendingSelection);
    ItemCategory pendingCategory = shownCategory;

    for (;;) {
        if (pendingCategory != noCategoryPending) {
            widgets.list = buildCategoryList(pendingCategory);
            widgets.list->selection = pendingSelection;
            theScreen.restoreSnapshot(theMouse);
            theScreen.putString(categoryLabel(pendingCategory), captionRow, captionColumn,
                                attrWhiteOnLightBlue);
            pendingCategory = noCategoryPending;
        }

        widgets.list->poll();
        saveChanges.poll();
        if (saveChanges.pressed) {
            saveChoice(slot, shownCategory, widgets.list->selection);
            return;
        }
        discardChanges.poll();
        if (discardChanges.pressed)
            return;
        for (int i = 0; i < categoryButtonCount; ++i) {
            Button& categoryButton = widgets.button(firstCategoryButton + i);
            categoryButton.poll();
            if (categoryButton.pressed) {
                widgets.dropList();
                shownCategory = categoryButtons[i].category;
                pendingCategory = shownCategory;
                pendingSelection = 1;
            }
        }
    }
}
