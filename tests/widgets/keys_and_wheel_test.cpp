// SPDX-License-Identifier: GPL-2.0-or-later
#include "widget_fixture.h"
#include "widgets/button.h"
#include "widgets/keystroke.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <string>

namespace {

using platform::keystroke;

// Checks how list boxes, buttons and text panels answer keystrokes, wheel turns and presses, and
// how a keystroke is told apart by character or by scan code. The widget tests queue scripted
// mouse steps, call the widget, then read its fields and the cells and attributes of the scripted
// display. Keys go straight to takeKey or press, while wheel turns and clicks reach a widget only
// through poll, which consumes the queued steps. The queue and the call log outlast a single call,
// so the tests clear or drain them where leftovers would blur a count.
constexpr uint16_t up = keystroke(platform::scanUp, 0);
constexpr uint16_t down = keystroke(platform::scanDown, 0);
constexpr uint16_t greyDown = keystroke(platform::scanDown, platform::characterExtended);
constexpr uint16_t pageUp = keystroke(platform::scanPageUp, 0);
constexpr uint16_t pageDown = keystroke(platform::scanPageDown, 0);
constexpr uint16_t home = keystroke(platform::scanHome, 0);
constexpr uint16_t end = keystroke(platform::scanEnd, 0);
constexpr uint16_t enter = keystroke(platform::scanEnter, platform::characterEnter);
// It shares its scan code with the up key and differs only in the character, so a match by scan
// code alone would move the selection when a digit is typed.
constexpr uint16_t keypadEightWithNumLock = keystroke(platform::scanUp, '8');

// Each line ends in a line feed, the last one too, so the text holds exactly `count` lines
// numbered from 1; a count of 0 gives an empty text.
std::string numberedLines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "line " + std::to_string(n) + "\n";
    return text;
}

TEST(Keystroke, PrintableKeysMatchByCharacterAndTheOthersByScanCode) {
    // Every keystroke is tried against all four questions, so a row also proves which keys do not
    // match.
    struct Case {
        uint16_t keystroke;
        bool isUp, isEnter, isQ, isEight;
    };
    // The two eights have different scan codes and both match '8', since the character decides
    // there. 'Q' matches although the test asks for 'q'.
    const Case cases[] = {
        {up, true, false, false, false},
        {keystroke(platform::scanUp, platform::characterExtended), true, false, false, false},
        {keypadEightWithNumLock, false, false, false, true},
        {enter, false, true, false, false},
        {keystroke(0x10, 'q'), false, false, true, false},
        {keystroke(0x10, 'Q'), false, false, true, false},
        {keystroke(0x09, '8'), false, false, false, true},
        {noKeystroke, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.keystroke);
        EXPECT_EQ(typedKey(c.keystroke, platform::scanUp), c.isUp);
        EXPECT_EQ(typedKey(c.keystroke, platform::scanEnter), c.isEnter);
        EXPECT_EQ(typedCharacter(c.keystroke, 'q'), c.isQ);
        EXPECT_EQ(typedCharacter(c.keystroke, '8'), c.isEight);
    }
}

class KeysTest : public WidgetTest {};

// 40 lines in a window of 16 rows: the window follows the selection the least
// way, as a drag moves it.
TEST_F(KeysTest, ListKeysMoveTheSelectionAndTheWindowFollows) {
    struct Case {
        const char* what;
        int16_t height;
        int16_t selection;
        uint16_t keystroke;
        bool taken;
        int16_t selectionAfter, topLineAfter;
    };
    const Case cases[] = {
        {"down a line", 18, 1, down, true, 2, 1},
        {"the grey down key", 18, 1, greyDown, true, 2, 1},
        {"down past the window's last row", 18, 16, down, true, 17, 2},
        {"up at the first line", 18, 1, up, true, 1, 1},
        {"down at the last line", 18, 40, down, true, 40, 25},
        {"up from the window's last row", 18, 17, up, true, 16, 2},
        {"up from the window's first row", 18, 2, up, true, 1, 1},
        {"page down", 18, 1, pageDown, true, 17, 2},
        {"page down near the end", 18, 30, pageDown, true, 40, 25},
        {"page up", 18, 30, pageUp, true, 14, 14},
        {"page up near the start", 18, 10, pageUp, true, 1, 1},
        {"home", 18, 30, home, true, 1, 1},
        {"end", 18, 3, end, true, 40, 25},
        {"the keypad's 8 with Num Lock is a digit", 18, 5, keypadEightWithNumLock, false, 5, 1},
        {"enter is not the list's", 18, 5, enter, false, 5, 1},
        {"no key", 18, 5, noKeystroke, false, 5, 1},
    };
    std::string text = numberedLines(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBox list(0x70, 0x07, *mouse, *screen, 2, 10, c.height, text.c_str());
        list.selection = c.selection;
        scripted::queueMouseAtCell(25, 80, 0);
        list.poll();
        int16_t topBefore = list.topLine;
        scripted::clearCallLog();

        EXPECT_EQ(list.takeKey(c.keystroke), c.taken);
        EXPECT_EQ(list.selection, c.selectionAfter);
        // A key that is taken without moving the selection must not present anything.
        bool moved = c.selectionAfter != c.selection;
        EXPECT_EQ(presents(), moved ? 1 : 0) << "a move is on the display at once";
        EXPECT_EQ(list.topLine, moved ? c.topLineAfter : topBefore);
        if (moved) {
            // Counted from 0. The list's frame is on screen row 2, so window row 0 is on row 3,
            // and the text starts in column 12, after the frame and one blank.
            int windowRow = list.selection - list.topLine;
            EXPECT_EQ(scripted::attributeAt(3 + windowRow, 12), 0x07);
            // Eight cells are the whole text field of a list 12 wide, so the padding also shows
            // that no characters of a longer line remain.
            EXPECT_EQ(scripted::textAt(3 + windowRow, 12, 8),
                      ("line " + std::to_string(list.selection) + "   ").substr(0, 8));
        }
    }
}

TEST_F(KeysTest, UpOrDownWithNoLineSelectedSelectsTheFirst) {
    for (uint16_t key : {up, down, home, pageUp}) {
        ListBox answers(0xF0, 0x0F, *mouse, *screen, 16, 35, 4, "Yes\nNo\n");
        answers.selection = 0;
        EXPECT_TRUE(answers.takeKey(key));
        EXPECT_EQ(answers.selection, 1);
    }
}

TEST_F(KeysTest, APressByKeyShowsThePressedLookForAMomentThenReportsAClick) {
    Button button(0xF0, 0x8F, *mouse, *screen, 10, 30, "Edit item");
    scripted::queueMouseAtCell(1, 1, 0);
    button.poll();
    scripted::clearCallLog();
    // Taken after the first poll, so the difference measures press() alone.
    uint32_t before = scripted::currentTick();

    button.press();
    EXPECT_EQ(button.pressed, 1);
    EXPECT_EQ(presents(), 1);
    EXPECT_EQ(scripted::attributeAt(11, 32), 0x8F);
    EXPECT_EQ(scripted::currentTick() - before, 3u) << "the moment, in tick changes";
    EXPECT_EQ(scripted::mouseReadCount(), 1u) << "the mouse is not read meanwhile";

    // `pressed` stays 1 after press() returns, which lets the caller see the click. The next poll,
    // with the pointer elsewhere and no button held, resets it and restores the normal attribute.
    scripted::queueMouseAtCell(1, 1, 0);
    button.poll();
    EXPECT_EQ(button.pressed, 0);
    EXPECT_EQ(scripted::attributeAt(11, 32), 0xF0);
}

TEST_F(KeysTest, TheWheelStepsTheListUnderThePointerAsItsArrowsDo) {
    struct Case {
        const char* what;
        int16_t selection;
        int row, column;
        int8_t notches;
        int16_t selectionAfter;
    };
    // The list spans rows 2 to 19 and columns 10 to 21, scroll bar included.
    const Case cases[] = {
        {"down two on a line", 5, 8, 14, 2, 7},
        {"up one on the frame", 5, 2, 10, -1, 4},
        {"down on the scroll bar", 5, 12, 21, 1, 6},
        {"up past the first line", 2, 8, 14, -3, 1},
        {"down past the last line", 39, 8, 14, 5, 40},
        {"beside the list", 5, 8, 22, 2, 5},
        {"below the list", 5, 20, 14, 2, 5},
        {"up with no line selected", 0, 8, 14, -1, 0},
        {"down with no line selected", 0, 8, 14, 1, 1},
    };
    std::string text = numberedLines(40);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBox list(0x70, 0x07, *mouse, *screen, 2, 10, 18, text.c_str());
        list.selection = c.selection;
        // The turn is followed by a still reading at the same cell. Whether that second step is
        // consumed tells if the poll read on after the turn.
        scripted::turnWheelAtCell(c.row, c.column, c.notches);
        scripted::queueMouseAtCell(c.row, c.column, 0);
        list.poll();
        EXPECT_EQ(list.selection, c.selectionAfter);
        EXPECT_FALSE(list.pressChoseLine) << "a turn is no choice";
        // Comparing the far edges is enough, because no case lies above or to the left of the
        // list.
        bool overTheList = c.row <= 19 && c.column <= 21;
        EXPECT_EQ(scripted::pendingMouseSteps(), overTheList ? 0u : 1u)
            << "over the list the poll shows the turn and reads on; elsewhere it returns";
        // The mouse is shared by all cases, so the unread step and any notches not taken are
        // removed before the next list is built.
        while (scripted::pendingMouseSteps() > 0)
            mouse->poll();
        mouse->takeWheel();
    }
}

TEST_F(KeysTest, ATurnCountsOnlyWhereItWasMade) {
    std::string text = numberedLines(40);
    ListBox list(0x70, 0x07, *mouse, *screen, 2, 10, 18, text.c_str());
    // Turned over the background and read there by some other widget.
    scripted::turnWheelAtCell(8, 40, 3);
    // The pointer is in column 40 here and the list ends in column 21. The notches are still
    // untaken when the list polls with the pointer over it, and must not move its selection.
    mouse->poll();
    scripted::queueMouseAtCell(8, 14, 0);
    list.poll();
    EXPECT_EQ(list.selection, 1);
}

TEST_F(KeysTest, ADriverWithoutAWheelScrollsNothing) {
    // The wheel is switched off while no mouse object exists, so the new one meets a driver
    // without a wheel from its construction on.
    mouse.reset();
    scripted::setMouseWheelPresent(false);
    mouse.emplace();
    EXPECT_FALSE(scripted::mouseWheelEnabled());
    std::string text = numberedLines(40);
    ListBox list(0x70, 0x07, *mouse, *screen, 2, 10, 18, text.c_str());
    scripted::turnWheelAtCell(8, 14, 2);
    list.poll();
    EXPECT_EQ(list.selection, 1);
    EXPECT_EQ(mouse->buttons, 0) << "the wheel's byte is no button";
}

TEST_F(KeysTest, TheWheelScrollsThePanelUnderThePointer) {
    std::string text = numberedLines(20); // 8 window rows: the window tops out at line 13
    TextPanel panel(0x1F, 0x1E, *mouse, *screen, 5, 20, 30, 10, text.c_str());
    struct Step {
        int8_t notches;
        int16_t topLine;
    };
    // The steps act on one panel and build on each other: 1 + 3 = 4, 4 + 20 is held at 13, 13 - 2
    // = 11, and 11 - 20 is held at 1.
    for (Step step : {Step{3, 4}, Step{20, 13}, Step{-2, 11}, Step{-20, 1}}) {
        scripted::turnWheelAtCell(9, 30, step.notches);
        scripted::queueMouseAtCell(9, 30, 0);
        panel.poll();
        EXPECT_EQ(panel.topLine, step.topLine);
        // Row 6 is the first window row, so the text drawn there must agree with `topLine`.
        EXPECT_EQ(scripted::textAt(6, 22, 8),
                  ("line " + std::to_string(step.topLine) + "   ").substr(0, 8));
    }
}

TEST_F(KeysTest, APressOnALineIsAChoiceEvenOnTheSelectedOne) {
    struct Case {
        const char* what;
        int row, column;
        bool chose;
    };
    // The list covers columns 35 to 42, with the lines on rows 17 and 18 and the arrows in column
    // 42. An arrow counts as a choice when it moves the selection: down goes from Yes to No, while
    // up at the first line changes nothing.
    const Case cases[] = {
        {"the selected line", 17, 37, true},
        {"the other line", 18, 37, true},
        {"the frame", 16, 37, false},
        {"the up arrow, the first line selected", 17, 42, false},
        {"the down arrow", 18, 42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListBox answers(0xF0, 0x0F, *mouse, *screen, 16, 35, 4, "Yes\nNo\n");
        scripted::clickCell(c.row, c.column);
        answers.poll();
        EXPECT_EQ(answers.pressChoseLine, c.chose);
        // A press that makes the poll return at once leaves steps of the click in the queue, which
        // the next case would otherwise read.
        while (scripted::pendingMouseSteps() > 0)
            mouse->poll();
    }
}

} // namespace
