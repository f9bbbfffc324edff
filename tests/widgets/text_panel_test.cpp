// SPDX-License-Identifier: GPL-2.0-or-later
#include "widget_fixture.h"
#include "widgets/text_panel.h"

#include <string>
#include <vector>

namespace {

// These tests drive a TextPanel over a scripted display and mouse and compare the cells it leaves
// on the screen. Mouse readings are queued first, poll then uses them up, and the checks look at
// characters, attributes, window fields and the count of screen copies. Screen, mouse and call log
// come from the base fixture. A second fixture adds a ten-line panel, already drawn, for the
// scrolling tests.
constexpr int16_t normal = 0x1F;
constexpr int16_t alternate = 0x1E;

class TextPanelTest : public WidgetTest {
  protected:
    // Queues one reading with no button down in a cell outside the panels used here, so poll draws
    // what is pending and returns without taking a press.
    static void settle(TextPanel& panel) {
        scripted::queueMouseAtCell(25, 80, 0);
        panel.poll();
    }

    // Window row i from the first text column to the last, and its colours
    // spelled 'n' (normal) and 'a' (alternate).
    static std::string windowText(const TextPanel& panel, int i) {
        // The 4 leaves out the frame and one space on both sides: a panel at row 3, column 10, 12
        // wide, has window row 0 in the 8 cells from (4, 12).
        return scripted::textAt(panel.row + 1 + i, panel.column + 2, panel.width - 4);
    }
    static std::string windowColours(const TextPanel& panel, int i) {
        std::string colours;
        for (char attr : attributesAt(panel.row + 1 + i, panel.column + 2, panel.width - 4))
            colours += attr == char{normal} ? 'n' : attr == char{alternate} ? 'a' : '?';
        return colours;
    }

    static std::string padded(std::string text, int length) {
        text.resize(static_cast<size_t>(length), ' ');
        return text;
    }
};

TEST_F(TextPanelTest, RaisesASideBelowFiveToFive) {
    struct Case {
        int16_t width, height;
        int16_t raisedWidth, raisedHeight;
    };
    constexpr Case cases[] = {
        {3, 2, 5, 5}, {4, 7, 5, 7}, {10, 3, 10, 5}, {5, 5, 5, 5}, {-1, 0, 5, 5}, {31, 10, 31, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " by " << c.height);
        TextPanel panel(normal, alternate, *mouse, *screen, 2, 2, c.width, c.height, "x\n");
        EXPECT_EQ(panel.width, c.raisedWidth);
        EXPECT_EQ(panel.height, c.raisedHeight);
        EXPECT_EQ(panel.lineCount, 1);
        EXPECT_EQ(panel.maxTop, 1);
        EXPECT_EQ(panel.topLine, 1);
        EXPECT_EQ(panel.shownTop, 1);
        EXPECT_EQ(panel.topLineText, panel.text);
        EXPECT_EQ(panel.needsRedraw, 1);
    }
    EXPECT_EQ(presents(), 0) << "constructing draws nothing";

    // Raised to 5 by 5, the panel has 3 window rows and one text column. Four lines give a largest
    // top line of 4 - 3 + 1 = 2, "abc" is cut to "a", and the right side becomes arrows with a
    // thumb between them.
    TextPanel smallest(normal, alternate, *mouse, *screen, 2, 2, 3, 2, "abc\nd\ne\nf\n");
    EXPECT_EQ(smallest.maxTop, 2);
    settle(smallest);
    const char* rows[] = {"\xDA\xC4\xC4\xC4\xBF", "\xB3 a \x18", "\xB3 d \xDB", "\xB3 e \x19",
                          "\xC0\xC4\xC4\xC4\xD9"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(scripted::textAt(2 + i, 2, 5), rows[i]) << "row " << i;
        EXPECT_EQ(attributesAt(2 + i, 2, 5), std::string(5, char{normal}));
    }
}

TEST_F(TextPanelTest, ShowsTheQuitQuestion) {
    // The width of 31 less 4 leaves 27 text columns, exactly the length of the question; the
    // leading line feed makes an empty first line.
    TextPanel panel(normal, alternate, *mouse, *screen, 12, 24, 31, 10,
                    "\nDo you really want to quit?\n");
    EXPECT_EQ(panel.lineCount, 2);
    EXPECT_EQ(panel.maxTop, 1);
    settle(panel);
    const std::string line(29, '\xC4');
    const std::string blank(29, ' ');
    std::vector<std::string> rows = {"\xDA" + line + "\xBF", "\xB3" + blank + "\xB3",
                                     "\xB3 Do you really want to quit? \xB3"};
    for (int i = 0; i < 6; ++i)
        rows.push_back("\xB3" + blank + "\xB3");
    rows.push_back("\xC0" + line + "\xD9");
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(testing::Message() << "screen row " << 12 + i);
        EXPECT_EQ(scripted::textAt(12 + i, 23, 33), " " + rows[static_cast<size_t>(i)] + " ");
        EXPECT_EQ(attributesAt(12 + i, 24, 31), std::string(31, char{normal}));
    }
    EXPECT_EQ(scripted::textAt(14, 26, 27), "Do you really want to quit?");
    EXPECT_EQ(presents(), 1);
}

// A panel 12 wide (8 text columns) and 6 high (4 window rows).
TEST_F(TextPanelTest, SwitchCodesTakeNoCellAndHoldAcrossLinesOfOneDraw) {
    struct Case {
        const char* name;
        const char* text;
        int16_t topLine;
        std::vector<std::string> rows, colours;
    };
    // Code 2 switches to the alternate colour and code 1 back to normal. A literal must be split
    // after a code where the next letter is a hex digit, since "\x02cd" would be read as one long
    // escape.
    const Case cases[] = {
        {"a switch there and back",
         "ab\x02"
         "cd\x01"
         "ef\n",
         1,
         {"abcdef"},
         {"nnaannnn"}},
        {"a colour carried to later lines",
         "ab\x02"
         "cd\nef\ngh\x01"
         "ij\nkl\n",
         1,
         {"abcd", "ef", "ghij", "kl"},
         {"nnaannnn", "aannnnnn", "aannnnnn", "nnnnnnnn"}},
        {"a space takes the current colour", "a\x02 b\n", 1, {"a b"}, {"naannnnn"}},
        {"a line cut at the width, its cut switch obeyed",
         "abcdefghij\x02kl\nmn\n",
         1,
         {"abcdefgh", "mn"},
         {"nnnnnnnn", "aannnnnn"}},
        {"switches in the cut part, last one counts",
         "abcdefgh\x02xy\x01\nmn\n",
         1,
         {"abcdefgh", "mn"},
         {"nnnnnnnn", "nnnnnnnn"}},
        {"a line of codes only",
         "\x02\x01\x02\n\nzz\n",
         1,
         {"", "", "zz"},
         {"nnnnnnnn", "nnnnnnnn", "aannnnnn"}},
        {"each draw starts in normal",
         "a\x02\nb\nc\nd\ne\n",
         2,
         {"b", "c", "d", "e"},
         {"nnnnnnnn", "nnnnnnnn", "nnnnnnnn", "nnnnnnnn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPanel panel(normal, alternate, *mouse, *screen, 3, 10, 12, 6, c.text);
        panel.topLine = c.topLine;
        settle(panel);
        for (size_t i = 0; i < c.rows.size(); ++i) {
            int row = static_cast<int>(i);
            EXPECT_EQ(windowText(panel, row), padded(c.rows[i], 8)) << "window row " << i;
            EXPECT_EQ(windowColours(panel, row), c.colours[i]) << "window row " << i;
            EXPECT_EQ(scripted::textAt(4 + row, 10, 2), "\xB3 ");
            EXPECT_EQ(scripted::characterAt(4 + row, 20), ' ') << "nothing past the width";
        }
    }
}

// Ten lines in a panel 12 wide and 5 high at row 4, column 10: window rows on
// screen rows 5 to 7, the arrows at (5, 21) and (7, 21).
class TenLinesTest : public TextPanelTest {
  protected:
    // The base runs first because the panel refers to the screen and mouse it creates. Ten lines
    // in 3 window rows give a largest top line of 8.
    void SetUp() override {
        TextPanelTest::SetUp();
        for (int n = 1; n <= 10; ++n)
            text += "line " + std::to_string(n) + "\n";
        panel.emplace(normal, alternate, *mouse, *screen, 4, 10, 12, 5, text.c_str());
        settle(*panel);
    }
    // The panel goes before the screen and mouse it refers to.
    void TearDown() override {
        panel.reset();
        TextPanelTest::TearDown();
    }

    void expectWindowFrom(int topLine) {
        EXPECT_EQ(panel->topLine, topLine);
        EXPECT_EQ(panel->shownTop, topLine);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(windowText(*panel, i), padded("line " + std::to_string(topLine + i), 8));
    }

    std::string text;
    std::optional<TextPanel> panel;
};

TEST_F(TenLinesTest, ArrowsScrollAtOnceThenOncePerFourTickChanges) {
    struct Case {
        const char* name;
        int row;
        int16_t from;
        uint32_t reads, ticksPerRead;
        int to;
    };
    constexpr Case cases[] = {
        {"down, one read", 7, 1, 1, 1, 2},      {"down, four ticks", 7, 1, 4, 1, 2},
        {"down, five ticks", 7, 1, 5, 1, 3},    {"down, clock standing", 7, 1, 30, 0, 2},
        {"down, ticks jumping", 7, 1, 9, 7, 4}, {"down to the end and held there", 7, 1, 40, 1, 8},
        {"up, nine ticks", 5, 8, 9, 1, 5},      {"up at the top", 5, 1, 20, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel->topLine = c.from;
        panel->needsRedraw = 1;
        settle(*panel);
        // Drops the copies made while placing the window, so that presents counts just those of
        // the hold.
        scripted::clearCallLog();
        scripted::queueMouseAtCell(c.row, 21, 4, c.reads, c.ticksPerRead);
        scripted::queueMouseAtCell(c.row, 21, 0);
        panel->poll();
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
        expectWindowFrom(c.to);
        // One copy for each line moved; readings that move nothing must not copy the screen.
        EXPECT_EQ(presents(), c.from > c.to ? c.from - c.to : c.to - c.from);
    }
    EXPECT_EQ(windowText(*panel, 2), padded("line 3", 8));
}

TEST_F(TenLinesTest, APressAnywhereButTheArrowsReturnsAtOnce) {
    const int cells[][2] = {{6, 21}, {5, 13}, {6, 15}, {4, 21}, {8, 21}, {6, 10}, {6, 22}, {1, 1}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(testing::Message() << "row " << cell[0] << ", column " << cell[1]);
        // With a single reading queued, a poll that kept control would ask for another and run out
        // of script.
        scripted::queueMouseAtCell(cell[0], cell[1], 1);
        EXPECT_FALSE(runsOutOfScript([&] { panel->poll(); }));
    }
    expectWindowFrom(1);
}

// A written window place outside the text is brought back inside it.
TEST_F(TenLinesTest, KeepsAWrittenTopLineWithinTheText) {
    struct Case {
        int16_t topLine;
        int shown;
    };
    // The cases run on one panel, so each later one starts where the one before ended: 1000 moves
    // forward from 5 to 8, and 2 then walks back from 8.
    constexpr Case cases[] = {{5, 5}, {1000, 8}, {2, 2}, {-5, 1}, {32767, 8}, {0, 1}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "top line " << c.topLine);
        panel->topLine = c.topLine;
        panel->needsRedraw = 1;
        settle(*panel);
        expectWindowFrom(c.shown);
    }
}

TEST_F(TextPanelTest, ArrowsOfAPanelWhoseLinesFitChangeNothing) {
    TextPanel panel(normal, alternate, *mouse, *screen, 4, 10, 12, 5, "one\ntwo\n");
    settle(panel);
    for (int row : {5, 7}) {
        // Two lines fit in three rows, so the plain frame side stands where the arrows would be,
        // yet a hold there is still kept until release.
        EXPECT_EQ(scripted::characterAt(row, 21), 0xB3);
        scripted::clearCallLog();
        scripted::holdAtCell(row, 21, 1, 12);
        scripted::queueMouseAtCell(row, 21, 0);
        panel.poll();
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
        EXPECT_EQ(panel.topLine, 1);
        EXPECT_EQ(presents(), 0);
    }
}

TEST_F(TextPanelTest, AnEmptyTextShowsTheFrameAndAnEmptyWindow) {
    TextPanel panel(normal, alternate, *mouse, *screen, 4, 10, 7, 5, "");
    EXPECT_EQ(panel.lineCount, 0);
    EXPECT_EQ(panel.maxTop, 1);
    // With no lines the top line has to stay 1: 3 and -2 are both pulled back, and the start
    // pointer with them.
    for (int16_t topLine : {int16_t{1}, int16_t{3}, int16_t{-2}}) {
        panel.topLine = topLine;
        panel.needsRedraw = 1;
        settle(panel);
        EXPECT_EQ(panel.topLine, 1);
        EXPECT_EQ(panel.topLineText, panel.text);
        EXPECT_EQ(scripted::textAt(4, 10, 7), "\xDA\xC4\xC4\xC4\xC4\xC4\xBF");
        for (int row = 5; row <= 7; ++row)
            EXPECT_EQ(scripted::textAt(row, 10, 7), "\xB3     \xB3");
        EXPECT_EQ(scripted::textAt(8, 10, 7), "\xC0\xC4\xC4\xC4\xC4\xC4\xD9");
    }
    for (int row : {5, 7}) {
        scripted::holdAtCell(row, 16, 1, 9);
        scripted::queueMouseAtCell(row, 16, 0);
        panel.poll();
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
        EXPECT_EQ(panel.topLine, 1);
    }
}

TEST_F(TextPanelTest, KeepsItsOwnCopyOfTheText) {
    char callersText[] = "first\n";
    TextPanel panel(normal, alternate, *mouse, *screen, 4, 10, 12, 5, callersText);
    // Changing the caller's array after construction would show up as "xirst" if the panel kept
    // the pointer.
    callersText[0] = 'x';
    settle(panel);
    EXPECT_EQ(windowText(panel, 0), "first   ");
}

} // namespace
