// SPDX-License-Identifier: GPL-2.0-or-later
// Every screen's loop, and every panel a screen opens, waits for input in each
// round that finds nothing new: a loop that forgot would keep a processor busy
// while the user does nothing.
#include "app/screens.h"
#include "key_support.h"

#include <functional>

namespace {

using namespace keys;
using platform::Wake;

constexpr uint16_t f1 = keystroke(platform::scanF1, 0);

class IdleTest : public ScreenFilesTest {};

TEST_F(IdleTest, EveryScreenWaitsForInputWhileNothingHappens) {
    writeSave(1, "first");
    writeSave(2, "second");
    Inventory inventory = inventoryOf({0, 1, 2});
    ItemId slot = 98;
    struct Case {
        const char* what;
        std::function<void()> run;
        std::vector<uint16_t> before; // keys that bring the screen up
    };
    const Case cases[] = {
        {"chooser", [] { chooseSavedGame(); }, {}},
        {"quit question", [] { chooseSavedGame(); }, {escape}},
        {"editor", [&] { editInventory(inventory); }, {}},
        {"picker", [&] { pickItem(slot); }, {}},
        {"keys panel", [] { chooseSavedGame(); }, {f1}},
    };
    // More than any screen has widgets, so that most rounds find nothing new.
    constexpr uint32_t restingReads = 400;
    constexpr uint32_t mostWidgets = 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::reset();
        theMouse.show();
        type(c.before);
        scripted::queueMouseAtCell(1, 1, 0, restingReads);
        uint32_t before = scripted::inputWaits(Wake::onInput);
        ASSERT_TRUE(runsOutOfScript(c.run));
        EXPECT_GE(scripted::inputWaits(Wake::onInput) - before, restingReads / mostWidgets);
        EXPECT_EQ(scripted::inputWaits(Wake::onInputOrTick), 0u);
    }
}

} // namespace
