// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "screen_files_fixture.h"
#include "widgets/list_box.h"

namespace {

// Runs pickItem on a slot value with scripted clicks and checks what the slot holds afterwards and
// what the screen shows. Tests queue their clicks first and then call one of two helpers: picked,
// when the clicks end the picker, or openUntilScriptEnds, when it should still be open for its
// cells to be read. The table of category buttons supplies the click columns, headings, list edges
// and first items that the tests share. The last test calls buildCategoryList directly and checks
// the list box without a running screen.
constexpr Place saveChanges{4, 65};
constexpr Place discardChanges{9, 65};
constexpr int categoryRow = 23;
constexpr int firstWindowRow = 4;
constexpr int lastWindowRow = 19;
constexpr int textColumn = 12;
constexpr uint8_t selectedAttr = 0x07;
constexpr uint8_t normalAttr = 0x70;

struct CategoryButton {
    ItemCategory category;
    const char* label;
    int column; // inside the button
    int listRight;
    ItemId firstItem;
};
// The right edge follows from the list's width, counted from column 10: Food is 25 wide and ends
// at 10 + 25 - 1 = 34. A change to the longest name of a category moves this edge and the width
// expected in the last test together.
const CategoryButton categoryButtons[] = {
    {-1, "Nothing", 8, 25, -1},   {1, "Food", 19, 34, 0},  {2, "Flasks", 28, 39, 18},
    {3, "Rocks", 40, 35, 1},      {4, "Metal", 50, 32, 7}, {5, "Misc", 59, 30, 5},
    {6, "Animation", 70, 41, 42},
};

const CategoryButton& button(ItemCategory category) {
    for (const CategoryButton& b : categoryButtons)
        if (b.category == category)
            return b;
    // A category that is not in the table gets the Nothing button, so a wrong number in a test
    // shows up as a wrong caption or item and not as a crash.
    return categoryButtons[0];
}

void clickCategory(ItemCategory category) {
    click(categoryRow, button(category).column);
}

ItemId picked(ItemId start) {
    ItemId slot = start;
    // The picker has to return by itself, so the queued clicks must end with Save changes or
    // Discard changes.
    EXPECT_FALSE(runsOutOfScript([&] { pickItem(slot); }));
    return slot;
}

void openUntilScriptEnds(ItemId start) {
    // Added after whatever the test has queued, so that the picker has rounds left to act on the
    // last click and redraw before the script ends.
    idle();
    ItemId slot = start;
    EXPECT_TRUE(runsOutOfScript([&] { pickItem(slot); }));
    // The slot is written on Save changes only; an open picker must not have touched it, whatever
    // was clicked.
    EXPECT_EQ(slot, start);
}

std::string lineName(ItemCategory category, int16_t line) {
    if (category == -1)
        return "* NOTHING *";
    ItemId item = 0;
    // Lines count from 1, as ranks do. If there is no such rank, the failure is recorded and the
    // name of item 0 is returned.
    EXPECT_TRUE(itemAtRank(category, line, item));
    return itemName(item);
}

using ItemPickerTest = GlobalScreenTest;

TEST_F(ItemPickerTest, OpensOnTheCategoryAndLineOfTheSlotsItem) {
    struct Case {
        ItemId slot;
        ItemCategory category;
        int16_t selected;
        int16_t top;
    };
    const Case cases[] = {
        {-1, -1, 1, 1},   {15, 5, 6, 1}, {17, 5, 8, 1},    {170, 5, 50, 35},
        {171, 1, 25, 10}, {29, 1, 6, 1}, {156, 6, 45, 30}, {42, 6, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        openUntilScriptEnds(c.slot);
        std::string caption = button(c.category).label;
        EXPECT_EQ(scripted::textAt(2, 10, static_cast<int>(caption.size()) + 1), caption + "\xB0");
        std::string topName = lineName(c.category, c.top);
        EXPECT_EQ(scripted::textAt(firstWindowRow, textColumn, static_cast<int>(topName.size())),
                  topName);
        int selectedRow = firstWindowRow + c.selected - c.top;
        EXPECT_EQ(scripted::attributeAt(selectedRow, textColumn), selectedAttr);
        for (int row = firstWindowRow; row <= lastWindowRow; ++row)
            if (row != selectedRow) {
                EXPECT_EQ(scripted::attributeAt(row, textColumn), normalAttr) << "row " << row;
            }
    }
}

TEST_F(ItemPickerTest, SavingWithoutAChoiceKeepsTheItemAmongThoseOfTheSameName) {
    // Items 14 and 15 are both called "letter". A picker that looked its line up by name would
    // turn 15 into 14 on a plain save.
    for (ItemId item : std::initializer_list<ItemId>{-1, 14, 15, 16, 17, 60, 171, 133, 167, 170, 42,
                                                     44, 0, 175}) {
        click(saveChanges.row, saveChanges.column);
        EXPECT_EQ(picked(item), item);
    }
}

TEST_F(ItemPickerTest, ACategoryClickThenSaveWritesTheFirstItemOfThatCategory) {
    for (const CategoryButton& b : categoryButtons) {
        SCOPED_TRACE(b.label);
        clickCategory(b.category);
        click(saveChanges.row, saveChanges.column);
        EXPECT_EQ(picked(29), b.firstItem);
    }
}

TEST_F(ItemPickerTest, TheShownCategorysButtonStartsItsListAgainAtLineOne) {
    clickCategory(1);
    click(saveChanges.row, saveChanges.column);
    EXPECT_EQ(picked(29), 0);
    EXPECT_EQ(scripted::attributeAt(firstWindowRow, textColumn), selectedAttr);
    EXPECT_EQ(scripted::attributeAt(firstWindowRow + 5, textColumn), normalAttr);
}

TEST_F(ItemPickerTest, ALineOfTheShownListIsWrittenOnSave) {
    clickCategory(1);
    click(firstWindowRow + 5, textColumn + 1); // "cheese", line 6 of Food
    click(saveChanges.row, saveChanges.column);
    EXPECT_EQ(picked(-1), 29);
}

TEST_F(ItemPickerTest, DiscardKeepsTheSlotAfterAnyCategoryChanges) {
    clickCategory(5);
    clickCategory(3);
    click(firstWindowRow + 2, textColumn);
    clickCategory(-1);
    clickCategory(6);
    click(discardChanges.row, discardChanges.column);
    EXPECT_EQ(picked(29), 29);
}

TEST_F(ItemPickerTest, EachListIsAsWideAsItsLongestNameAndAWiderOneLeavesNoTrace) {
    for (const CategoryButton& b : categoryButtons) {
        SCOPED_TRACE(b.label);
        clickCategory(b.category);
        openUntilScriptEnds(146); // opens on Animation, the widest list
        EXPECT_EQ(scripted::characterAt(3, 10), 0xDA);
        EXPECT_EQ(scripted::characterAt(3, b.listRight), 0xBF);
        EXPECT_EQ(scripted::characterAt(20, b.listRight), 0xD9);
        // Animation's list reaches column 41, so a narrower list has to give back the columns
        // between its own edge and 41. For Animation itself the inner loop has nothing to check.
        for (int row = 2; row <= 20; ++row)
            for (int column = b.listRight + 1; column <= 41; ++column) {
                EXPECT_EQ(scripted::characterAt(row, column), 0xB0) << row << "," << column;
                EXPECT_EQ(scripted::attributeAt(row, column), 0x9F) << row << "," << column;
            }
        // "Animation" fills all nine cells; a shorter heading such as "Food" must be followed by
        // five cells of background.
        EXPECT_EQ(scripted::textAt(2, 10, 9),
                  std::string(b.label) + std::string(9 - strlen(b.label), '\xB0'));
    }
}

TEST_F(ItemPickerTest, AValueOutsideTheCatalogueOpensWithNothingChosen) {
    for (ItemId value : std::initializer_list<ItemId>{176, 1234, -2, -32768, 32767}) {
        SCOPED_TRACE(value);
        openUntilScriptEnds(value);
        EXPECT_EQ(scripted::textAt(2, 10, 8), "Nothing\xB0");
        EXPECT_EQ(scripted::textAt(firstWindowRow, textColumn, 11), "* NOTHING *");
        // The line "* NOTHING *" is shown but not selected, unlike for an empty slot. That is how
        // saving without a choice can keep the odd value.
        EXPECT_EQ(scripted::attributeAt(firstWindowRow, textColumn), normalAttr);

        click(saveChanges.row, saveChanges.column);
        EXPECT_EQ(picked(value), value);
        click(discardChanges.row, discardChanges.column);
        EXPECT_EQ(picked(value), value);
    }
    struct Case {
        std::vector<Place> clicks;
        ItemId result;
    };
    // Once something is chosen the odd value is replaced: by -1 through the line or the Nothing
    // button, by 0 through Food.
    const Case chosen[] = {
        {{{firstWindowRow, textColumn}, saveChanges}, -1},
        {{{categoryRow, button(-1).column}, saveChanges}, -1},
        {{{categoryRow, button(1).column}, saveChanges}, 0},
    };
    for (const Case& c : chosen) {
        for (const Place& place : c.clicks)
            click(place.row, place.column);
        EXPECT_EQ(picked(1234), c.result);
    }
}

TEST_F(ItemPickerTest, BuildCategoryListHoldsTheNamesOfTheCategory) {
    struct Case {
        ItemCategory category;
        int16_t lines;
        int16_t width;
    };
    // The six lists of items have 25 + 28 + 15 + 13 + 50 + 45 = 176 lines together, as many as
    // there are ids from 0 to 175.
    const Case cases[] = {{-1, 1, 16}, {1, 25, 25}, {2, 28, 30}, {3, 15, 26},
                          {4, 13, 23}, {5, 50, 21}, {6, 45, 32}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        ListBox* list = buildCategoryList(c.category);
        EXPECT_EQ(list->lineCount, c.lines);
        EXPECT_EQ(list->width, c.width);
        EXPECT_EQ(list->selection, 1);
        EXPECT_EQ(list->row, 3);
        EXPECT_EQ(list->column, 10);
        EXPECT_EQ(list->height, 18);
        // The line feed is compared too, so a longer name that merely begins the same way does not
        // match.
        EXPECT_EQ(std::string(list->text).substr(0, lineName(c.category, 1).size() + 1),
                  lineName(c.category, 1) + "\n");
        destroyCategoryList(list);
    }
}

} // namespace
