// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "key_support.h"
#include "screen_files_fixture.h"

#include <algorithm>

#include <cstring>

namespace {

// Drives editInventory with scripted clicks and keys, then checks the number it returns, the cells
// left on the screen and the EditorSetting it updates. Input is queued before the call, because
// editInventory runs its own loop and returns once a choice is made. The places are the row and
// column of a cell inside a button, and slotLine gives the same for a line of the list. Where a
// run is meant to stop with a question open, runsOutOfScript ends it when the queued input is used
// up, and the screen can then be read.
constexpr Place editItem{4, 65};
constexpr Place saveChanges{9, 65};
constexpr Place discardChanges{14, 65};
constexpr int textColumn = 12;

// Slots count from 1 and the list starts on row 3, so slot 1 is clicked at row 3 and slot 20 at
// row 22.
Place slotLine(int slot) {
    return {2 + slot, textColumn + 1};
}

using InventoryEditorTest = GlobalScreenTest;

TEST_F(InventoryEditorTest, ShowsEverySlotByNameOnItsOwnLine) {
    // 146 has the longest name, 27 characters.
    const Inventory inventory = inventoryOf({0, -1, 175, 146, 15, 1234, -2, 176, -32768, 14});
    click(saveChanges.row, saveChanges.column);
    EXPECT_EQ(editInventory(inventory), 0);

    const char* expected[] = {"onion",
                              "* NOTHING *",
                              "blue potion",
                              "(abomitable snowman potion)",
                              "letter",
                              "* UNKNOWN ITEM 1234 *",
                              "* UNKNOWN ITEM -2 *",
                              "* UNKNOWN ITEM 176 *",
                              "* UNKNOWN ITEM -32768 *",
                              "letter"};
    for (int slot = 1; slot <= 20; ++slot) {
        // Only ten items are given, so slots 11 to 20 must read as empty. The space added to the
        // name makes the match fail if a longer text stands on the line.
        std::string name = slot <= 10 ? expected[slot - 1] : "* NOTHING *";
        EXPECT_EQ(scripted::textAt(2 + slot, textColumn, static_cast<int>(name.size()) + 1),
                  name + " ")
            << "slot " << slot;
    }
    // The list is five columns wider than its longest name: 27 + 5 = 32, which is columns 10 to
    // 41. Column 42 is background again, and row 23 closes the frame below slot 20 on row 22.
    EXPECT_EQ(scripted::characterAt(2, 41), 0xBF);
    EXPECT_EQ(scripted::characterAt(2, 42), 0xB0);
    EXPECT_EQ(scripted::characterAt(23, 41), 0xD9);
}

TEST_F(InventoryEditorTest, TwentyEmptySlotsMakeTheNarrowestList) {
    click(editItem.row, editItem.column);
    // No line is clicked first, so the result 1 also shows that the editor opens on slot 1.
    EXPECT_EQ(editInventory(inventoryOf({})), 1);
    EXPECT_EQ(scripted::characterAt(2, 25), 0xBF);
    EXPECT_EQ(scripted::characterAt(2, 26), 0xB0);
    EXPECT_EQ(scripted::characterAt(22, 25), 0xB3); // all 20 fit: no scroll arrows
}

TEST_F(InventoryEditorTest, ReportsTheButtonAndLeavesTheInventoryAsItWas) {
    struct Case {
        std::vector<Place> clicks;
        int16_t result;
    };
    // Edit item returns the number of the selected slot. Save changes and Discard changes return 0
    // and -1 even when slot 7 is selected.
    const Case cases[] = {
        {{editItem}, 1},
        {{slotLine(20), editItem}, 20},
        {{slotLine(5), editItem}, 5},
        {{slotLine(7), saveChanges}, 0},
        {{slotLine(7), discardChanges}, -1},
    };
    const Inventory inventory = inventoryOf({29, -1, 1234, 7, 15, 15, 170});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected " << c.result);
        for (const Place& place : c.clicks)
            click(place.row, place.column);
        Inventory seen = inventory;
        EXPECT_EQ(editInventory(seen), c.result);
        // A comparison of all bytes catches a write to any slot. No click may be left over either,
        // or it would act in the next case.
        EXPECT_EQ(memcmp(&seen, &inventory, sizeof inventory), 0);
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
    }
}

// A changed slot has a mark beside the list; its line is still the item's name.
TEST_F(InventoryEditorTest, MarksTheSlotsThatDifferFromTheFileAndTheReadOnlyGame) {
    const Inventory loaded = inventoryOf({29, -1, 1234, 7});
    Inventory edited = loaded;
    // The array counts from 0 and the screen from 1, so these are slots 2 and 20 in the "changed"
    // case below.
    edited.slots[1] = 15;
    edited.slots[19] = 0;
    struct Case {
        const char* what;
        const Inventory& shown;
        bool readOnly;
        std::vector<int> marked;
    };
    const Case cases[] = {
        {"as loaded", loaded, false, {}},
        {"changed", edited, false, {2, 20}},
        {"read-only", loaded, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        click(saveChanges.row, saveChanges.column);
        EditorSetting setting;
        // The setting holds a pointer, so the loaded inventory has to outlive the call.
        setting.asLoaded = &loaded;
        setting.readOnly = c.readOnly;
        EXPECT_EQ(editInventory(c.shown, setting), 0);
        for (int slot = 1; slot <= 20; ++slot) {
            bool marked = std::find(c.marked.begin(), c.marked.end(), slot) != c.marked.end();
            EXPECT_EQ(scripted::characterAt(2 + slot, 8), marked ? '*' : 0xB0) << slot;
        }
        EXPECT_EQ(scripted::textAt(3, textColumn, 7), "cheese ");
        EXPECT_EQ(scripted::textAt(18, 60, 16) == " Read-only file ", c.readOnly);
    }
}

// After the picker the editor comes back on the slot just edited, and after
// a failed save on the slot selected when it was saved.
TEST_F(InventoryEditorTest, OpensWithTheGivenSlotSelectedAndLeavesTheOneSelected) {
    using namespace keys;
    keys::type({enter});
    EditorSetting setting;
    setting.selectedSlot = 17;
    // One setting serves all three calls, and each opens where the one before ended: 17, two lines
    // down to 19, then one up to 18.
    EXPECT_EQ(editInventory(inventoryOf({}), setting), 17);
    EXPECT_EQ(scripted::attributeAt(2 + 17, textColumn), 0x07);
    EXPECT_EQ(scripted::attributeAt(3, textColumn), 0x70);
    EXPECT_EQ(setting.selectedSlot, 17);

    keys::type({down, down, f2});
    EXPECT_EQ(editInventory(inventoryOf({}), setting), editorChoiceSave);
    EXPECT_EQ(setting.selectedSlot, 19);
    keys::type({up, escape});
    EXPECT_EQ(editInventory(inventoryOf({}), setting), editorChoiceDiscard);
    EXPECT_EQ(setting.selectedSlot, 18);
}

// Esc discards at once where nothing differs from the file, and asks first
// where something does; the mouse's Discard changes never asks.
TEST_F(InventoryEditorTest, EscapeAsksBeforeItDiscardsAChange) {
    using namespace keys;
    const Inventory loaded = inventoryOf({29});
    const Inventory edited = inventoryOf({30});
    struct Case {
        const char* what;
        const Inventory& shown;
        std::vector<uint16_t> keystrokes;
        int16_t result;
    };
    const Case cases[] = {
        {"no change: at once", loaded, {escape}, editorChoiceDiscard},
        {"a change: y discards", edited, {escape, character('y')}, editorChoiceDiscard},
        {"a change: n stays", edited, {escape, character('n'), f2}, editorChoiceSave},
        {"a change: Esc stays", edited, {escape, escape, enter}, 1},
        {"a change: Enter on Yes", edited, {escape, down, enter}, editorChoiceDiscard},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::reset();
        theMouse.show();
        type(c.keystrokes);
        EditorSetting setting;
        setting.asLoaded = &loaded;
        // No case expects 99, so a run that stopped without a choice can't pass for one that
        // returned.
        int16_t result = 99;
        EXPECT_FALSE(runsOutOfScript([&] { result = editInventory(c.shown, setting); }));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(scripted::pendingKeystrokes(), 0u);
    }
    // The question as it stands, in the quit question's form.
    type({escape});
    EditorSetting setting;
    setting.asLoaded = &loaded;
    EXPECT_TRUE(runsOutOfScript([&] { editInventory(edited, setting); }));
    EXPECT_EQ(scripted::textAt(14, 18, 43), "Do you really want to discard your changes?");
    EXPECT_EQ(scripted::textAt(17, 37, 3), "Yes");
    EXPECT_EQ(scripted::textAt(18, 37, 2), "No");

    click(discardChanges.row, discardChanges.column);
    // The inventory still differs from the loaded one here, so a question would leave the click
    // without effect and the call without a result.
    EXPECT_EQ(editInventory(edited, setting), editorChoiceDiscard);
}

} // namespace
