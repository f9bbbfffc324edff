// SPDX-License-Identifier: GPL-2.0-or-later
#include "mouse/mouse.h"
#include "support/scripted_fixture.h"

#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// Checks Mouse against a scripted driver that logs the calls it gets. Tests queue readings or set
// whether a driver answers, build a Mouse, then compare its fields and the log with what is
// expected. Construction and destruction call the driver too, so tests of later calls clear the
// log first. The refusal tests run the constructor in a child process, since it ends the program
// there.
class MouseTest : public ScriptedTest {};

TEST_F(MouseTest, ConstructionResetsTheDriverAndShowsThePointer) {
    Mouse mouse;
    EXPECT_EQ(scripted::callLog(),
              (Log{"readMouseInterruptVector", "resetMouseDriver", "showMousePointer"}));
    EXPECT_EQ(mouse.visible, 1);
    EXPECT_TRUE(scripted::pointerShown());
}

// Built over leftover bytes, so that only the constructor can have set them.
TEST_F(MouseTest, FieldsAreZeroBeforeTheFirstPoll) {
    alignas(Mouse) unsigned char storage[sizeof(Mouse)];
    // A field the constructor left alone would read as A5h bytes, not pass as 0 by luck.
    memset(storage, 0xA5, sizeof storage);
    Mouse* mouse = new (storage) Mouse;
    EXPECT_EQ(mouse->row, 0);
    EXPECT_EQ(mouse->column, 0);
    EXPECT_EQ(mouse->buttons, 0);
    // Placement new allocated nothing, so the destructor is called by hand without a delete.
    mouse->~Mouse();
}

TEST_F(MouseTest, PollGivesTheTextCellAndTheThreeButtons) {
    struct Case {
        uint16_t x, y, driverButtons;
        int16_t row, column;
        uint16_t buttons;
    };
    // Cells are 8 pixels wide and high and count from 1: x 320 gives 320 / 8 + 1 = 41. Only the
    // low three button bits are kept, so FFF9h gives 1 and 0008h gives 0.
    constexpr Case cases[] = {
        {0, 0, 0, 1, 1, 0},
        {7, 7, 1, 1, 1, 1},
        {632, 192, 2, 25, 80, 2},
        {639, 199, 4, 25, 80, 4},
        {15, 8, 7, 2, 2, 7},
        {8, 15, 0x0008, 2, 2, 0},
        {320, 100, 0xFFFF, 13, 41, 7},
        {100, 50, 0xFFF9, 7, 13, 1},
    };
    Mouse mouse;
    for (const Case& c : cases)
        scripted::queueMouse(c.x, c.y, c.driverButtons);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << ", y " << c.y);
        mouse.poll();
        EXPECT_EQ(mouse.row, c.row);
        EXPECT_EQ(mouse.column, c.column);
        EXPECT_EQ(mouse.buttons, c.buttons);
        EXPECT_EQ(mouse.visible, 1);
    }
}

TEST_F(MouseTest, ShowAndHideReachTheDriverOnlyOnAChange) {
    {
        Mouse mouse;
        scripted::clearCallLog();
        // The constructor has already shown the pointer, so this makes no call.
        mouse.show();
        mouse.hide();
        mouse.hide();
        mouse.show();
        mouse.show();
        mouse.hide();
        EXPECT_EQ(scripted::callLog(),
                  (Log{"hideMousePointer", "showMousePointer", "hideMousePointer"}));
        EXPECT_EQ(mouse.visible, 0);
        scripted::clearCallLog();
    }
    EXPECT_TRUE(scripted::callLog().empty()) << "destroying a hidden pointer hid it again";
    {
        Mouse mouse;
        scripted::clearCallLog();
    }
    EXPECT_EQ(scripted::callLog(), Log{"hideMousePointer"});
    EXPECT_FALSE(scripted::pointerShown());
}

TEST_F(MouseTest, PointerOperationsGiveTheDriverVirtualPixels) {
    Mouse mouse;
    scripted::clearCallLog();
    // Rows come before columns here, while the driver gets pixels: column 3 becomes (3 - 1) * 8 =
    // 16.
    mouse.setRange(2, 3, 24, 79);
    mouse.moveTo(25, 80);
    mouse.moveTo(1, 1);
    // Two zeros together are replaced by FFFFh and 7F00h; a single zero goes through unchanged.
    mouse.setTextPointer(0, 0);
    mouse.setTextPointer(0x77FF, 0x0800);
    mouse.setTextPointer(0, 0x7700);
    EXPECT_EQ(
        scripted::callLog(),
        (Log{"setMouseHorizontalRange 16 624", "setMouseVerticalRange 8 184",
             "setMousePosition 632 192", "setMousePosition 0 0", "defineTextPointer FFFF 7F00",
             "defineTextPointer 77FF 0800", "defineTextPointer 0000 7700"}));
}

void constructMouseWatchingTheLog() {
    // EXPECT_EXIT matches stderr only, so stdout is joined to it, after a flush that keeps earlier
    // output out of the match.
    fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    atexit([] {
        // Puts the refusal message ahead of the marker, the order the pattern requires.
        fflush(stdout);
        if (scripted::callLog().back() == "endProcess 1" && !scripted::pointerShown())
            fputs("[driver untouched]\n", stderr);
    });
    Mouse mouse;
}

TEST_F(MouseTest, RefusesToRunWithoutADriver) {
    scripted::setMouseInstalled(false);
    EXPECT_EXIT(constructMouseWatchingTheLog(), testing::ExitedWithCode(1),
                "^This program requires a mouse to be installed in the system\\.\n"
                "\\[driver untouched\\]\n$");
}

// A set vector that leads to no driver: the reset does not answer FFFFh.
TEST_F(MouseTest, RefusesToRunWhenTheResetFindsNoDriver) {
    scripted::setMouseDriverAnswersReset(false);
    EXPECT_EXIT(constructMouseWatchingTheLog(), testing::ExitedWithCode(1),
                "^This program requires a mouse to be installed in the system\\.\n"
                "\\[driver untouched\\]\n$");
}

} // namespace
