// SPDX-License-Identifier: GPL-2.0-or-later
// Where the program waits for input: at the end of a round that found nothing
// new, and with the next tick as a limit only where a repeat follows the clock.
#include "widget_fixture.h"
#include "widgets/button.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <functional>

namespace {

using platform::Wake;

constexpr uint16_t leftButton = 1;

class InputWaitTest : public WidgetTest {
  protected:
    static uint32_t waits(Wake wake) { return scripted::inputWaits(wake); }
};

// Rounds of one read each: a round waits unless its reading differs from the
// one before it, something was presented, or the round itself says it has
// something pending.
TEST_F(InputWaitTest, ARoundWaitsOnlyWhenItFoundNothingNew) {
    struct Round {
        const char* name;
        int row, column;
        uint16_t buttons;
        bool present, pending;
        bool waits;
    };
    const Round rounds[] = {
        {"the first reading", 5, 5, 0, false, false, false},
        {"the same reading", 5, 5, 0, false, false, true},
        {"and again", 5, 5, 0, false, false, true},
        {"the pointer moved", 5, 6, 0, false, false, false},
        {"at rest", 5, 6, 0, false, false, true},
        {"a button pressed", 5, 6, leftButton, false, false, false},
        {"held", 5, 6, leftButton, false, false, true},
        {"something presented", 5, 6, leftButton, true, false, false},
        {"a keystroke in the round", 5, 6, leftButton, false, true, false},
        {"released", 5, 6, 0, false, false, false},
        {"at rest again", 5, 6, 0, false, false, true},
    };
    mouse->waitIfIdle(Wake::onInput); // the show of the constructor
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.name);
        uint32_t before = waits(Wake::onInput);
        scripted::queueMouseAtCell(r.row, r.column, r.buttons);
        mouse->poll();
        if (r.present)
            screen->present(*mouse);
        mouse->waitIfIdle(Wake::onInput, r.pending);
        EXPECT_EQ(waits(Wake::onInput) - before, r.waits ? 1u : 0u);
    }
    EXPECT_EQ(waits(Wake::onInputOrTick), 0u);
}

// A widget that keeps control while a button is held waits in every round
// that brings nothing, for input alone unless an arrow's repeat needs the tick.
TEST_F(InputWaitTest, AHeldButtonWaitsForTheTickOnlyOnAnArrow) {
    std::string lines;
    for (int i = 1; i <= 40; ++i)
        lines += "line " + std::to_string(i) + "\n";
    struct Case {
        const char* name;
        std::function<void()> poll;
        int row, column;
        bool tickNeeded;
    };
    Button button(0x70, 0x07, *mouse, *screen, 2, 40, "Press");
    ListBox list(0x70, 0x07, *mouse, *screen, 2, 3, 18, lines.c_str());
    TextPanel panel(0x70, 0x07, *mouse, *screen, 2, 50, 12, 8, lines.c_str());
    const Case cases[] = {
        {"on a button", [&] { button.poll(); }, 3, 42, false},
        {"on a list's line", [&] { list.poll(); }, 5, 6, false},
        {"on a list's down arrow", [&] { list.poll(); }, 18, 14, true},
        {"on a list's up arrow", [&] { list.poll(); }, 3, 14, true},
        {"on a panel's down arrow", [&] { panel.poll(); }, 8, 61, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scripted::queueMouseAtCell(25, 80, 0);
        c.poll();
        uint32_t input = waits(Wake::onInput);
        uint32_t inputOrTick = waits(Wake::onInputOrTick);
        constexpr uint32_t heldReads = 40;
        scripted::holdAtCell(c.row, c.column, leftButton, heldReads);
        scripted::queueMouseAtCell(c.row, c.column, 0);
        c.poll();
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
        uint32_t tickWaits = waits(Wake::onInputOrTick) - inputOrTick;
        uint32_t inputWaits = waits(Wake::onInput) - input;
        EXPECT_GE(tickWaits + inputWaits, heldReads / 2) << "the held rounds waited";
        if (c.tickNeeded)
            EXPECT_EQ(inputWaits, 0u);
        else
            EXPECT_EQ(tickWaits, 0u);
    }
}

} // namespace
