// SPDX-License-Identifier: GPL-2.0-or-later
#include "widget_fixture.h"
#include "widgets/button.h"

#include <string>
#include <vector>

namespace {

// Distinct attributes, so a cell's attribute shows which look it was last drawn in.
constexpr int16_t normal = 0xF0;
constexpr int16_t pressedLook = 0x8F;

// "Edit item" at row 10, column 30: rows 10 to 12, columns 30 to 42.
constexpr int16_t top = 10;
constexpr int16_t left = 30;
constexpr const char* label = "Edit item";
// Nine characters of text plus a space and a frame cell on each side: 9 + 4 = 13, which puts the
// right edge at 30 + 13 - 1 = 42.
constexpr int labelWidth = 13;
constexpr int right = left + labelWidth - 1;

class ButtonTest : public WidgetTest {
  protected:
    Button makeButton() { return Button(normal, pressedLook, *mouse, *screen, top, left, label); }
};

// Checks the displayed cells against a double-line frame in code page 437 characters. For "Edit
// item" the width is 13, so the top and bottom rows hold 11 line characters between their corners.
void expectButtonShown(int row, int column, const std::string& text, uint8_t attr) {
    int width = static_cast<int>(text.size()) + 4;
    std::string line(static_cast<size_t>(width - 2), '\xCD');
    EXPECT_EQ(scripted::textAt(row, column, width), "\xC9" + line + "\xBB");
    EXPECT_EQ(scripted::textAt(row + 1, column, width), "\xBA " + text + " \xBA");
    EXPECT_EQ(scripted::textAt(row + 2, column, width), "\xC8" + line + "\xBC");
    // One attribute must cover the whole three-row box, frame and padding included.
    for (int r = row; r < row + 3; ++r)
        for (int c = column; c < column + width; ++c)
            EXPECT_EQ(scripted::attributeAt(r, c), attr) << "row " << r << ", column " << c;
}

TEST_F(ButtonTest, DrawsTheFramedLabelInEitherLook) {
    struct Case {
        const char* label;
        int16_t row, column;
        int16_t width;
    };
    // The empty label leaves only frame and padding, 4 cells wide. The last button ends at row 23
    // + 2 = 25 and column 65 + 16 - 1 = 80.
    const Case cases[] = {{"Edit item", 10, 30, 13}, {"", 1, 1, 4}, {"Save changes", 23, 65, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        scripted::clearCallLog();
        Button button(normal, pressedLook, *mouse, *screen, c.row, c.column, c.label);
        EXPECT_EQ(button.width, c.width);
        EXPECT_EQ(presents(), 0) << "the constructor draws nothing";

        // Cell (12, 12) lies outside all three buttons, so this poll only draws the normal look.
        scripted::queueMouseAtCell(12, 12, 0);
        button.poll();
        expectButtonShown(c.row, c.column, c.label, normal);

        scripted::clickCell(c.row, c.column);
        button.poll();
        EXPECT_EQ(button.pressed, 1);
        expectButtonShown(c.row, c.column, c.label, pressedLook);
    }
    // The cells on either side of the first button's middle row, columns 29 and 43, must still be
    // blank.
    EXPECT_EQ(scripted::textAt(11, 29, 1) + scripted::textAt(11, 43, 1), "  ");
}

TEST_F(ButtonTest, KeepsItsOwnCopyOfTheLabel) {
    char callersLabel[] = "Yes";
    Button button(normal, pressedLook, *mouse, *screen, 5, 5, callersLabel);
    // A button that kept the caller's pointer would now draw "Nes".
    callersLabel[0] = 'N';
    button.draw();
    screen->present(*mouse);
    // The text starts one row down and two columns in, after the frame and the space.
    EXPECT_EQ(scripted::textAt(6, 7, 3), "Yes");
    EXPECT_EQ(button.needsRedraw, 0);
}

// Every cell of the button, frame included, takes a click of any mouse button.
TEST_F(ButtonTest, AClickAnywhereOnTheButtonWithAnyMouseButtonCounts) {
    // The four corners, both side edges, the top and bottom edges, a padding space and the first
    // letter.
    const int cells[][2] = {{top, left},        {top, right},        {top + 2, left},
                            {top + 2, right},   {top + 1, left},     {top + 1, right},
                            {top, left + 6},    {top + 2, left + 6}, {top + 1, left + 1},
                            {top + 1, left + 2}};
    Button button = makeButton();
    // Button masks: three single bits, then all three held together.
    for (int mouseButton : {1, 2, 4, 7}) {
        for (const auto& cell : cells) {
            SCOPED_TRACE(testing::Message() << "row " << cell[0] << ", column " << cell[1]
                                            << ", buttons " << mouseButton);
            scripted::clickCell(cell[0], cell[1], static_cast<uint16_t>(mouseButton));
            button.poll();
            EXPECT_EQ(button.pressed, 1);
            // Nothing left over means the poll read through to the release, so the next click
            // starts with an empty queue.
            EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
        }
    }
}

TEST_F(ButtonTest, APressJustOutsideReturnsAtOnceWithoutAClick) {
    // One cell beyond each side: rows 9 and 13, columns 29 and 43.
    const int cells[][2] = {
        {top - 1, left}, {top + 3, left}, {top + 1, left - 1}, {top + 1, right + 1}};
    Button button = makeButton();
    // Drawing up front uses up the initial redraw. Otherwise the first poll would present the
    // button and the count at the end would not be 0.
    button.draw();
    for (const auto& cell : cells) {
        SCOPED_TRACE(testing::Message() << "row " << cell[0] << ", column " << cell[1]);
        // Only a held step is queued, with no release, so a poll that waited for one would run
        // past the script.
        scripted::queueMouseAtCell(cell[0], cell[1], 1);
        button.poll();
        EXPECT_EQ(button.pressed, 0);
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
    }
    EXPECT_EQ(presents(), 0);
}

struct At {
    int row, column;
    uint16_t buttons;
};
constexpr At onIdle{top + 1, left + 4, 0};
constexpr At onHeld{top + 1, left + 4, 1};
constexpr At offIdle{top - 1, left + 4, 0};
constexpr At offHeld{top - 1, left + 4, 1};
// Leaves by the right edge with a different button mask, so the drag stays held although the
// button changes.
constexpr At offRightHeld{top + 1, right + 1, 2};

struct Poll {
    std::vector<At> steps; // all read by this poll, no more
    int16_t pressed;
};

// One button's life over several polls. The present count is the total for all of them, and the
// look is the one left after the last poll.
struct Session {
    const char* name;
    std::vector<Poll> polls;
    int presents;
    uint8_t finalLook;
};

// A new button's first poll presents the normal look, and each later change of look adds one
// present. A click leaves the pressed look up until the next poll restores it, so two clicks take
// 4 presents: normal, pressed, normal, pressed. Dragging off restores the normal look at once. If
// the next step is back on the button the same poll carries on; if it is still off, the poll ends
// without a click, even with the mouse button held.
TEST_F(ButtonTest, ReportsAClickOnlyForAPressReleasedOnTheButton) {
    const Session sessions[] = {
        {"no button held on it", {{{onIdle}, 0}}, 1, normal},
        {"no button held elsewhere", {{{offIdle}, 0}}, 1, normal},
        {"press and release", {{{onHeld, onHeld, onIdle}, 1}}, 2, pressedLook},
        {"drag off and release elsewhere", {{{onHeld, offHeld, offIdle}, 0}}, 3, normal},
        {"drag off, back on and release there",
         {{{onHeld, offRightHeld, onHeld, onIdle}, 1}},
         4,
         pressedLook},
        {"drag off, then back on in a later poll",
         {{{onHeld, offHeld, offHeld}, 0}, {{onHeld, onIdle}, 1}},
         4,
         pressedLook},
        {"press begun elsewhere, dragged on",
         {{{offHeld}, 0}, {{onHeld, onIdle}, 1}},
         2,
         pressedLook},
        {"a second click", {{{onHeld, onIdle}, 1}, {{onHeld, onIdle}, 1}}, 4, pressedLook},
        {"the next poll restores the normal look first",
         {{{onHeld, onIdle}, 1}, {{onIdle}, 0}},
         3,
         normal},
        {"a poll without change presents nothing",
         {{{onHeld, onIdle}, 1}, {{offIdle}, 0}, {{onIdle}, 0}, {{offHeld}, 0}},
         3,
         normal},
    };
    for (const Session& session : sessions) {
        SCOPED_TRACE(session.name);
        Button button = makeButton();
        scripted::clearCallLog();
        for (const Poll& poll : session.polls) {
            // Queued one poll at a time, so the empty queue afterwards shows that this poll read
            // all its own steps.
            for (const At& at : poll.steps)
                scripted::queueMouseAtCell(at.row, at.column, at.buttons);
            button.poll();
            EXPECT_EQ(button.pressed, poll.pressed);
            EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
        }
        EXPECT_EQ(presents(), session.presents);
        expectButtonShown(top, left, label, session.finalLook);
    }
}

// While the button is held, polling keeps control, so only the end of the
// script ends it.
TEST_F(ButtonTest, KeepsControlWhileHeldOnTheButton) {
    Button button = makeButton();
    // The same held step 50 times, with no release to end the poll.
    scripted::queueMouseAtCell(top + 1, left + 4, 1, 50);
    EXPECT_TRUE(runsOutOfScript([&] { button.poll(); }));
    EXPECT_EQ(scripted::mouseReadCount(), 50u);
    // The initial normal look and one change to pressed; the remaining held reads present nothing.
    EXPECT_EQ(presents(), 2);
    expectButtonShown(top, left, label, pressedLook);
}

} // namespace
