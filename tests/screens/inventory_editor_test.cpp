// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "screen_files_fixture.h"

#include <cstring>

namespace {

constexpr Place editItem{4, 65};
constexpr Place saveChanges{9, 65};
constexpr Place discardChanges{14, 65};
constexpr int textColumn = 12;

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
        std::string name = slot <= 10 ? expected[slot - 1] : "* NOTHING *";
        EXPECT_EQ(scripted::textAt(2 + slot, textColumn, static_cast<int>(name.size()) + 1),
                  name + " ")
            << "slot " << slot;
    }
    EXPECT_EQ(scripted::characterAt(2, 41), 0xBF);
    EXPECT_EQ(scripted::characterAt(2, 42), 0xB0);
    EXPECT_EQ(scripted::characterAt(23, 41), 0xD9);
}

TEST_F(InventoryEditorTest, TwentyEmptySlotsMakeTheNarrowestList) {
    click(editItem.row, editItem.column);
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
        EXPECT_EQ(memcmp(&seen, &inventory, sizeof inventory), 0);
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
    }
}

} // namespace
