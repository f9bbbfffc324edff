// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "gamedata/saved_game_files.h"
#include "key_support.h"
#include "platform/process.h"
#include "screen_files_fixture.h"

#include <cstring>

namespace {

// The chooser.
constexpr Place secondGame{4, 14};
constexpr Place editGame{4, 65};
constexpr Place quitEditor{9, 65};
constexpr Place answerYes{17, 37};
// The inventory editor.
constexpr Place fifthSlot{7, 14};
// Slot n stands on row n + 2: slot 1 on row 3, slot 5 on row 7.
constexpr Place firstSlot{3, 14};
// This is the same cell as editGame and pickerSave, just as editorSave shares one with quitEditor.
// A click's meaning depends on the screen that reads it, so the order of a script matters.
constexpr Place editItem{4, 65};
constexpr Place editorSave{9, 65};
constexpr Place editorDiscard{14, 65};
// The item picker.
constexpr Place food{23, 19};
constexpr Place cheese{9, 14}; // line 6 of Food
constexpr Place pickerSave{4, 65};

constexpr ItemId teddyBear = 98; // Misc
constexpr ItemId cheeseItem = 29;
constexpr uint8_t selectedAttr = 0x07;

// Slot 5 is the one the tests replace. Slot 6 holds 1234, which the editor shows as unknown, and
// slot 7 is empty. Slots past the eighth are filled with emptySlot.
const Inventory secondInventory = inventoryOf({0, 18, -1, 7, teddyBear, 1234, -1, 170});

class TypicalRunTest : public ScreenFilesTest {
  protected:
    void SetUp() override {
        ScreenFilesTest::SetUp();
        writeFile(saveName(1), saveBytes(1, "At the harbour", inventoryOf({5, 6}), 1500));
        writeFile(saveName(2), saveBytes(2, "Snow fields", secondInventory, 2300));
        // The baselines are read back from disk, so later comparisons are file against file.
        first = readFile(saveName(1));
        second = readFile(saveName(2));
    }

    // Needs game 2 saved with cheese in slot 5 and nothing else altered. A missing file reads as
    // empty and fails the size check, which also keeps second[i] within bounds.
    void expectOnlySlotFiveChanged() {
        EXPECT_EQ(readFile(saveName(1)), first);
        std::vector<uint8_t> now = readFile(saveName(2));
        ASSERT_EQ(now.size(), second.size());
        for (size_t i = 0; i < now.size(); ++i)
            if (i < 617 || i > 656) {
                ASSERT_EQ(now[i], second[i]) << "byte " << i;
            }
        // saveBytes gives the same filler for the same number and size, so rebuilding the file
        // with one slot replaced yields the exact bytes expected, the other slots included.
        Inventory expected = secondInventory;
        expected.slots[4] = cheeseItem;
        EXPECT_EQ(now, saveBytes(2, "Snow fields", expected, 2300));
        // Slot 5 has index 4, so its low byte is at 617 + 8 = 625 and its high byte at 626.
        // Cheese, 29, is stored as 29 then 0.
        EXPECT_EQ(now[617 + 8], cheeseItem);
        EXPECT_EQ(now[618 + 8], 0);
    }

    std::vector<uint8_t> first;
    std::vector<uint8_t> second;
};

TEST_F(TypicalRunTest, ScreenByScreen) {
    // Input is queued before the screen function runs, which then consumes it. The display keeps
    // the last drawn screen after the return, so it can be checked then.
    clickAll({secondGame, editGame});
    ASSERT_EQ(chooseSavedGame(), 2);
    EXPECT_EQ(scripted::textAt(3, 12, 14), "At the harbour");
    EXPECT_EQ(scripted::textAt(4, 12, 11), "Snow fields");
    EXPECT_EQ(scripted::attributeAt(4, 12), selectedAttr);
    EXPECT_EQ(scripted::textAt(4, 62, 9), "Edit game");
    EXPECT_EQ(scripted::textAt(9, 62, 11), "Quit editor");

    Inventory inventory;
    loadInventory(2, inventory);
    clickAll({fifthSlot, editItem});
    // A positive result is the slot to edit, counted from 1; 0 means the editor was left by its
    // save button.
    ASSERT_EQ(editInventory(inventory), 5);
    EXPECT_EQ(scripted::textAt(7, 12, 10), "teddy bear");
    EXPECT_EQ(scripted::attributeAt(7, 12), selectedAttr);
    EXPECT_EQ(scripted::textAt(8, 12, 21), "* UNKNOWN ITEM 1234 *");
    EXPECT_EQ(scripted::textAt(9, 12, 11), "* NOTHING *");

    // What the picker shows before the user does anything.
    ItemId untouched = inventory.slots[4];
    // With no click queued the picker can't finish, so the script runs out while its first display
    // stands. It works on a copy, leaving the inventory alone.
    ASSERT_TRUE(runsOutOfScript([&] { pickItem(untouched); }));
    EXPECT_EQ(scripted::textAt(2, 10, 4), "Misc");
    // Line 23 of 50: the window follows it to its last row.
    ASSERT_EQ(rankInCategory(teddyBear), 23);
    EXPECT_EQ(scripted::textAt(4 + 15, 12, 10), "teddy bear");
    EXPECT_EQ(scripted::attributeAt(4 + 15, 12), selectedAttr);
    ItemId topItem = 0;
    ASSERT_TRUE(itemAtRank(5, 8, topItem));
    EXPECT_EQ(scripted::textAt(4, 12, static_cast<int>(strlen(itemName(topItem)))),
              itemName(topItem));

    clickAll({food, cheese, pickerSave});
    pickItem(inventory.slots[4]);
    EXPECT_EQ(inventory.slots[4], cheeseItem);
    EXPECT_EQ(scripted::textAt(2, 10, 5), "Food\xB0");
    EXPECT_EQ(scripted::textAt(9, 12, 6), "cheese");
    EXPECT_EQ(scripted::attributeAt(9, 12), selectedAttr);

    clickAll({editorSave});
    ASSERT_EQ(editInventory(inventory), 0);
    // The trailing blank matters: a leftover of the longer "teddy bear" would show a letter there.
    EXPECT_EQ(scripted::textAt(7, 12, 7), "cheese ");
    EXPECT_EQ(scripted::attributeAt(3, 12), selectedAttr); // the list starts again at slot 1
    // Called by hand here, since this test plays the main loop's part between screens.
    storeInventory(2, inventory);
    expectOnlySlotFiveChanged();

    clickAll({quitEditor, answerYes});
    EXPECT_EQ(chooseSavedGame(), 0);
    EXPECT_EQ(scripted::textAt(14, 26, 27), "Do you really want to quit?");
    EXPECT_EQ(scripted::attributeAt(17, 37), 0x0F);
}

TEST_F(TypicalRunTest, ThroughTheMainLoopToTheExitStatus) {
    // The child process queues its own script and ends with status 1 once the main loop returns.
    // Its writes reach the shared directory, so the parent can check the files afterwards.
    EXPECT_EXIT(
        {
            clickAll({secondGame, editGame, fifthSlot, editItem, food, cheese, pickerSave,
                      editorSave, quitEditor, answerYes});
            runMainLoop();
            platform::endProcess(1);
        },
        testing::ExitedWithCode(1), "");
    expectOnlySlotFiveChanged();
}

TEST_F(TypicalRunTest, LeavingTheEditorWithoutAChangeOnDiskLeavesTheFileAsItWas) {
    struct Case {
        const char* what;
        std::vector<Place> clicks;
    };
    // In the last case row 8 is slot 6, holding 1234; saving in the picker without choosing a line
    // must keep that value.
    const Case cases[] = {
        {"discard after a pick",
         {secondGame, editGame, firstSlot, editItem, food, cheese, pickerSave, editorDiscard,
          quitEditor, answerYes}},
        {"save with an unknown item, its slot not picked",
         {secondGame, editGame, editorSave, quitEditor, answerYes}},
        {"save after the unknown item's slot was opened and left with save",
         {secondGame, editGame, {8, 14}, editItem, pickerSave, editorSave, quitEditor, answerYes}},
    };
    // The cases share one directory, each starting from the files the previous one left, so both
    // are compared after every case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(
            {
                for (const Place& place : c.clicks)
                    click(place.row, place.column);
                runMainLoop();
                platform::endProcess(1);
            },
            testing::ExitedWithCode(1), "");
        EXPECT_EQ(readFile(saveName(1)), first);
        EXPECT_EQ(readFile(saveName(2)), second);
    }
}

// Game 2, slot 5, Food, cheese, save, quit, with no mouse button ever pressed.
TEST_F(TypicalRunTest, ByKeysAlone) {
    using namespace keys;
    EXPECT_EXIT(
        {
            type({down, enter, down, down, down, down, enter, character('1'), down, down, down,
                  down, down, enter, f2, escape, character('y')});
            runMainLoop();
            platform::endProcess(1);
        },
        testing::ExitedWithCode(1), "");
    expectOnlySlotFiveChanged();
}

TEST_F(TypicalRunTest, ByKeysAndMouseMixed) {
    using namespace keys;
    // End then home returns the selection to slot 1, so the four downs again land on slot 5.
    EXPECT_EXIT(
        {
            click(secondGame.row, secondGame.column);
            type({enter, end, home, down, down, down, down});
            click(editItem.row, editItem.column);
            click(food.row, food.column);
            type({down, down, down, down, down, enter});
            type({f2});
            click(quitEditor.row, quitEditor.column);
            type({character('y')});
            runMainLoop();
            platform::endProcess(1);
        },
        testing::ExitedWithCode(1), "");
    expectOnlySlotFiveChanged();
}

} // namespace
