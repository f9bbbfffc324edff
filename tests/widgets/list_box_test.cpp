// SPDX-License-Identifier: GPL-2.0-or-later
#include "widget_fixture.h"
#include "widgets/list_box.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks a list box from construction to dragging: its derived size, the cells and attributes it
// draws, how its window follows the selection, and what presses, held arrows and drags do. Tests
// set the public fields or queue mouse steps, call poll, and compare the fields and the scripted
// display with expectations built separately from the list. A test that writes the selection of a
// list already drawn sets needsRedraw as well, then polls with no button held so that the window
// settles before anything is compared.
constexpr int16_t normal = 0x70;
constexpr int16_t selected = 0x07;

// The line feed after the last line ends it and starts no further one, so the list counts exactly
// `count` lines.
std::string numberedLines(int count) {
    std::string text;
    for (int n = 1; n <= count; ++n)
        text += "line " + std::to_string(n) + "\n";
    return text;
}

// Holds the helpers that translate between a list's own rows and screen cells. They work from the
// list's current row, column, width and height, so they also fit a list whose width was changed
// after construction.
class ListBoxTest : public WidgetTest {
  protected:
    // Lets the list draw what it must, then return: no mouse button is held.
    static void settle(ListBox& list) {
        // The far corner lies outside the lists of these tests, so this one reading can start
        // neither a press nor a drag.
        scripted::queueMouseAtCell(25, 80, 0);
        list.poll();
    }

    // The inside of window row i, between the frame and the scroll bar.
    static std::string windowRow(const ListBox& list, int i) {
        // `i` counts from 0 at the first row under the frame. The width less 2 leaves out the left
        // frame and the scroll bar.
        return scripted::textAt(list.row + 1 + i, list.column + 1, list.width - 2);
    }

    // How a line shows inside a window row of the list.
    static std::string shownLine(const ListBox& list, std::string line) {
        // resize both pads a short line and cuts a long one. The 4 columns taken off are the left
        // frame, the scroll bar and a blank on each side: in a list 8 wide "Yes" becomes " Yes  ".
        line.resize(static_cast<size_t>(list.width - 4), ' ');
        return " " + line + " ";
    }

    // Reads the rightmost column from the up arrow to the down arrow, without the corners of the
    // frame.
    static std::string scrollBar(const ListBox& list) {
        std::string cells;
        for (int i = 0; i < list.height - 2; ++i)
            cells += static_cast<char>(
                scripted::characterAt(list.row + 1 + i, list.column + list.width - 1));
        return cells;
    }

    // The window shows `lines` from line `topLine` on, the selected one (if
    // shown) highlighted across the inside, everything else in `normal`.
    static void expectWindow(const ListBox& list, const std::vector<std::string>& lines,
                             int topLine) {
        // After a settled poll the two must agree.
        EXPECT_EQ(list.topLine, topLine);
        EXPECT_EQ(list.shownTop, topLine);
        for (int i = 0; i < list.height - 2; ++i) {
            // Lines are numbered from 1 while `lines` is indexed from 0, so `topLine` must be at
            // least 1. Rows past the last line are expected blank.
            int n = topLine + i;
            SCOPED_TRACE(testing::Message() << "window row " << i << ", line " << n);
            std::string line = n <= static_cast<int>(lines.size()) ? lines[n - 1] : "";
            EXPECT_EQ(windowRow(list, i), shownLine(list, line));
            // A selection beyond the text must light nothing, even where its number falls on a
            // blank row of the window.
            bool lit = n == list.selection && n <= static_cast<int>(lines.size());
            std::string inside(static_cast<size_t>(list.width - 2), lit ? selected : normal);
            // One character per cell holds the attribute. The frame and the scroll bar keep
            // `normal` on the selected row too. The braces compile without a narrowing error
            // because `normal` is a constant that fits a char.
            EXPECT_EQ(attributesAt(list.row + 1 + i, list.column, list.width),
                      char{normal} + inside + char{normal});
        }
    }

    // The same lines as numberedLines gives, but without line feeds, so the expected window does
    // not depend on how the list splits its text.
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> lines;
        for (int n = 1; n <= count; ++n)
            lines.push_back("line " + std::to_string(n));
        return lines;
    }
};

TEST_F(ListBoxTest, TakesItsSizeFromTheText) {
    // `raisedHeight` is the height after construction: 1 becomes 4, which leaves two window rows,
    // enough for both arrows.
    struct Case {
        std::string text;
        int16_t height;
        int16_t lineCount, width, raisedHeight, maxTop;
    };
    const Case cases[] = {
        {"Yes\nNo\n", 4, 2, 8, 4, 1},
        {"Yes\nNo\n", 1, 2, 8, 4, 1},
        {numberedLines(40), 18, 40, 12, 18, 25},
        {"\n\nabc\n", 4, 3, 8, 4, 2},
        {"a\n", 10, 1, 6, 10, 1},
        {"", 4, 0, 4, 4, 1},
        {"abc\nd\n", 5, 2, 8, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lineCount << " lines, height " << c.height);
        ListBox list(normal, selected, *mouse, *screen, 2, 2, c.height, c.text.c_str());
        EXPECT_EQ(list.lineCount, c.lineCount);
        EXPECT_EQ(list.width, c.width);
        EXPECT_EQ(list.height, c.raisedHeight);
        EXPECT_EQ(list.maxTop, c.maxTop);
        EXPECT_EQ(list.selection, 1);
        EXPECT_EQ(list.topLine, 1);
        EXPECT_EQ(list.shownTop, 1);
        // Compares pointers: the top line starts at the very beginning of the list's own text.
        EXPECT_EQ(list.topLineText, list.text);
        EXPECT_EQ(list.needsRedraw, 1);
    }
    EXPECT_EQ(presents(), 0) << "constructing draws nothing";
}

TEST_F(ListBoxTest, DrawsTheFrameTheLinesAndTheSelectedRow) {
    struct Case {
        const char* name;
        const char* text;
        int16_t height, selection, width; // width 0: as derived
        std::vector<std::string> rows;
        std::vector<std::string> attributes;
    };
    // Gives the attributes of `length` cells as a string, to compare with what attributesAt
    // returns.
    auto run = [](int length, int16_t attr) {
        return std::string(static_cast<size_t>(length), static_cast<char>(attr));
    };
    // The selected row: highlighted across the inside, with the frame and the scroll bar at its
    // ends left in `normal`.
    auto lit = [&](int width) {
        return run(1, normal) + run(width - 2, selected) + run(1, normal);
    };
    const Case cases[] = {
        {"Yes/No",
         "Yes\nNo\n",
         4,
         1,
         0,
         {"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 Yes  \xB3", "\xB3 No   \xB3",
          "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9"},
         {run(8, normal), lit(8), run(8, normal), run(8, normal)}},
        {"a selected empty line, a row below the last line",
         "ab\n\n",
         5,
         2,
         0,
         {"\xDA\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 ab  \xB3", "\xB3     \xB3", "\xB3     \xB3",
          "\xC0\xC4\xC4\xC4\xC4\xC4\xD9"},
         {run(7, normal), run(7, normal), lit(7), run(7, normal), run(7, normal)}},
        {"bytes 1 and 2 are glyphs",
         "\x01\x02\n",
         4,
         1,
         0,
         {"\xDA\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 \x01\x02  \xB3", "\xB3     \xB3",
          "\xC0\xC4\xC4\xC4\xC4\xC4\xD9"},
         {run(7, normal), lit(7), run(7, normal)}},
        {"lines longer than the window are cut",
         "abcdefgh\nxy\n",
         4,
         1,
         7,
         {"\xDA\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 abc \xB3", "\xB3 xy  \xB3",
          "\xC0\xC4\xC4\xC4\xC4\xC4\xD9"},
         {run(7, normal), lit(7), run(7, normal)}},
    };
    // The lists share one screen, each placed below the one before with a free row between: tops
    // at 1, 6, 12 and 17.
    int16_t top = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListBox list(normal, selected, *mouse, *screen, top, 10, c.height, c.text);
        // Narrowed after construction and before the first drawing, so the lines no longer fit. A
        // width of 7 leaves three text columns, and "abcdefgh" shows as "abc".
        if (c.width != 0)
            list.width = c.width;
        list.selection = c.selection;
        settle(list);
        // Reads one column more on either side and expects blanks there, so a row drawn too wide
        // or shifted is noticed.
        for (size_t i = 0; i < c.rows.size(); ++i) {
            int row = top + static_cast<int>(i);
            EXPECT_EQ(scripted::textAt(row, 9, static_cast<int>(c.rows[i].size()) + 2),
                      " " + c.rows[i] + " ")
                << "row " << i;
        }
        for (size_t i = 0; i < c.attributes.size(); ++i)
            EXPECT_EQ(attributesAt(top + static_cast<int>(i), 10,
                                   static_cast<int>(c.attributes[i].size())),
                      c.attributes[i])
                << "row " << i;
        top = static_cast<int16_t>(top + c.height + 1);
    }
}

// 40 lines in a list 18 rows high at row 2, column 3: window rows on screen
// rows 3 to 18, the text from column 5, the scroll bar in column 14.
class FortyLinesTest : public ListBoxTest {
  protected:
    // The base goes first because the list is built from its mouse and screen. `text` is ready by
    // then, since members are initialised before SetUp runs.
    void SetUp() override {
        ListBoxTest::SetUp();
        list.emplace(normal, selected, *mouse, *screen, 2, 3, 18, text.c_str());
    }
    // The reverse order of SetUp: the list goes before the mouse and screen it was built with.
    void TearDown() override {
        list.reset();
        ListBoxTest::TearDown();
    }

    // The arrows take the first and the last window row of the scroll bar, so only the 14 cells
    // between them can show the thumb.
    static constexpr int upArrowRow = 3;
    static constexpr int downArrowRow = 18;
    static constexpr int scrollBarColumn = 14;
    // Takes a window row counted from 0; row 0 is screen row 3, just under the frame.
    static int screenRowOf(int windowRow) { return 3 + windowRow; }

    std::string text = numberedLines(40);
    std::vector<std::string> lines = numbered(40);
    // Optional so that it can be built in SetUp rather than together with the fixture.
    std::optional<ListBox> list;
};

// The expected 16 cells: up arrow, a track of 14, down arrow. The thumb covers track cells `first`
// to `last`, counted from 1; (1, 6) gives six thumb cells and then eight of plain track.
std::string scrollBarWithThumb(int first, int last) {
    std::string cells = "\x18";
    for (int i = 1; i <= 14; ++i)
        cells += first <= i && i <= last ? '\xDB' : '\xB0';
    return cells + "\x19";
}

// The window follows a selection that the caller writes, and stays within the
// text whatever the value.
TEST_F(FortyLinesTest, BringsAWrittenSelectionIntoViewWithTheThumbWhereTheWindowIs) {
    struct Case {
        int16_t selection;
        int topLine;
        int thumbFirst, thumbLast;
    };
    constexpr Case cases[] = {
        {1, 1, 1, 6},      {40, 25, 9, 14}, {3, 3, 1, 6},    {28, 13, 5, 10},    {20, 13, 5, 10},
        {12, 12, 4, 9},    {0, 1, 1, 6},    {41, 25, 9, 14}, {32767, 25, 9, 14}, {2, 2, 1, 6},
        {-32768, 1, 1, 6}, {24, 9, 3, 8},   {16, 9, 3, 8},   {17, 9, 3, 8},
    };
    settle(*list);
    EXPECT_EQ(scrollBar(*list), scrollBarWithThumb(1, 6));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.selection);
        list->selection = c.selection;
        // The selection was written from outside, so the list is told to draw again.
        list->needsRedraw = 1;
        settle(*list);
        // A value outside the text limits only the window; the field itself keeps what the caller
        // wrote.
        EXPECT_EQ(list->selection, c.selection);
        expectWindow(*list, lines, c.topLine);
        EXPECT_EQ(scrollBar(*list), scrollBarWithThumb(c.thumbFirst, c.thumbLast));
    }
}

TEST_F(ListBoxTest, TheThumbSpansTheWindowsShareOfTheText) {
    struct Case {
        int lines;
        int16_t height, selection;
        int topLine, thumbFirst, thumbLast;
    };
    // The thumb's length is the track times the window rows over the line count, rounded up: 14 *
    // 16 / 20 = 11.2 gives 12 cells. The last case has a track of two cells and a thumb of one,
    // which reaches the end when the last line is shown.
    constexpr Case cases[] = {
        {40, 18, 1, 1, 1, 6},   {40, 18, 40, 25, 9, 14}, {20, 18, 1, 1, 1, 12},
        {20, 18, 18, 3, 2, 13}, {20, 18, 20, 5, 3, 14},  {10, 6, 10, 7, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.lines << " lines, height " << c.height << ", selection " << c.selection);
        std::string text = numberedLines(c.lines);
        ListBox list(normal, selected, *mouse, *screen, 2, 3, c.height, text.c_str());
        list.selection = c.selection;
        settle(list);
        EXPECT_EQ(list.topLine, c.topLine);
        std::string expected = "\x18";
        // The track has height - 4 cells: the frame takes two rows and the arrows two more.
        for (int i = 1; i < c.height - 3; ++i)
            expected += c.thumbFirst <= i && i <= c.thumbLast ? '\xDB' : '\xB0';
        EXPECT_EQ(scrollBar(list), expected + "\x19");
    }
}

TEST_F(FortyLinesTest, ArrowsStepAtOnceThenOncePerFourTickChanges) {
    // `reads` is how often the held button is read, and `ticksPerRead` how far the clock moves
    // with each reading.
    struct Case {
        const char* name;
        int row;
        int16_t from;
        uint32_t reads, ticksPerRead;
        int16_t to;
    };
    // The first reading steps at once, and each further step takes four changes of the tick. Five
    // readings bring four changes after the first, so 1 becomes 3; nine bring eight, so 1 becomes
    // 4. A jump of 10 ticks counts as one change, and a standing clock gives no repeat.
    constexpr Case cases[] = {
        {"down, one read", downArrowRow, 1, 1, 1, 2},
        {"down, four ticks", downArrowRow, 1, 4, 1, 2},
        {"down, five ticks", downArrowRow, 1, 5, 1, 3},
        {"down, nine ticks", downArrowRow, 1, 9, 1, 4},
        {"down, clock standing", downArrowRow, 1, 50, 0, 2},
        {"down, ticks jumping", downArrowRow, 1, 9, 10, 4},
        {"down on the last line", downArrowRow, 40, 20, 1, 40},
        {"up, five ticks", upArrowRow, 10, 5, 1, 8},
        {"up on the first line", upArrowRow, 1, 20, 1, 1},
        {"up from no selection", upArrowRow, 0, 9, 1, 0},
        {"down from no selection", downArrowRow, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->selection = c.from;
        list->needsRedraw = 1;
        settle(*list);
        // Cleared after settling, so that the presents counted below belong to the steps.
        scripted::clearCallLog();
        scripted::queueMouseAtCell(c.row, scrollBarColumn, 1, c.reads, c.ticksPerRead);
        scripted::queueMouseAtCell(c.row, scrollBarColumn, 0);
        list->poll();
        EXPECT_EQ(list->selection, c.to);
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
        // One present for each line moved, and none at either end of the text, where the arrow has
        // nothing left to step to.
        EXPECT_EQ(presents(), c.from > c.to ? c.from - c.to : c.to - c.from);
    }
}

TEST_F(FortyLinesTest, HoldingTheDownArrowScrollsTheWindowWithTheSelection) {
    settle(*list);
    scripted::holdAtCell(downArrowRow, scrollBarColumn, 4, 1 + 18 * 4);
    scripted::queueMouseAtCell(downArrowRow, scrollBarColumn, 0);
    list->poll();
    EXPECT_EQ(list->selection, 20);
    expectWindow(*list, lines, 5);
}

TEST_F(FortyLinesTest, ADragMovesTheSelectionAndBeyondTheWindowScrollsIt) {
    struct Move {
        int row, column;
        uint32_t reads;
    };
    struct Case {
        const char* name;
        std::vector<Move> moves; // held; the last one returns
        int16_t selection;
        int topLine;
    };
    const Case cases[] = {
        {"line to line at once", {{4, 6, 1}, {5, 6, 1}, {6, 12, 1}, {7, 4, 1}, {7, 3, 1}}, 5, 1},
        {"below the window, then above",
         {{17, 6, 1}, {18, 8, 1}, {19, 6, 9}, {2, 40, 8}, {10, 2, 1}},
         17,
         4},
        {"far below, any column", {{17, 6, 1}, {25, 80, 5}, {10, 15, 1}}, 17, 2},
        {"off the right of the window rows", {{5, 6, 1}, {10, 14, 1}}, 3, 1},
        {"the selected line starts no drag", {{3, 6, 1}, {19, 6, 1}}, 1, 1},
        {"a press on the frame returns at once", {{2, 6, 1}}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->selection = 1;
        list->needsRedraw = 1;
        settle(*list);
        // The steps are queued in pixels, 8 to a cell, at the middle of the cell: column 6 is (6 -
        // 1) * 8 + 4 = 44. The tick advances with each reading, which lets a drag outside the
        // window repeat.
        for (const Move& m : c.moves)
            scripted::queueMouse(static_cast<uint16_t>((m.column - 1) * 8 + 4),
                                 static_cast<uint16_t>((m.row - 1) * 8 + 4), 1, m.reads, 1);
        list->poll();
        EXPECT_EQ(scripted::pendingMouseSteps(), 0u);
        EXPECT_EQ(list->selection, c.selection);
        expectWindow(*list, lines, c.topLine);
    }
}

// Empty lines at the top put line feeds right before the start of a line,
// where a backward walk must not take the ending line feed for a start.
TEST_F(ListBoxTest, WalksTheWindowLineByLineInBothDirectionsNearTheTop) {
    const std::vector<std::string> lines = {"", "", "ab", "", "cde", "f", "", "", "g", "hij"};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    // Each line starts after the one before and its line feed, so the first offsets are 0, 1, 2, 5
    // and 6.
    std::vector<size_t> lineStarts;
    for (size_t i = 0, start = 0; i < lines.size(); start += lines[i].size() + 1, ++i)
        lineStarts.push_back(start);

    struct Case {
        int16_t selection;
        int topLine;
    };
    // The window has two rows. Going down, the selection sits on the lower one, so line n puts n -
    // 1 on top. Coming back up it sits on the upper one, except that 10 and 9 both leave the
    // window at 9, the last possible top line. The jumps then cross several lines in one move.
    std::vector<Case> cases;
    for (int16_t n = 1; n <= 10; ++n)
        cases.push_back({n, n > 1 ? n - 1 : 1});
    for (int16_t n = 10; n >= 1; --n)
        cases.push_back({n, n < 9 ? n : 9});
    for (Case jump : {Case{10, 9}, Case{2, 2}, Case{9, 8}, Case{3, 3}, Case{1, 1}, Case{10, 9},
                      Case{3, 3}, Case{2, 2}})
        cases.push_back(jump);

    ListBox list(normal, selected, *mouse, *screen, 4, 20, 4, text.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "selection " << c.selection);
        list.selection = c.selection;
        list.needsRedraw = 1;
        settle(list);
        expectWindow(list, lines, c.topLine);
        // A pointer comparison: the right line number with a text position off by one line feed
        // would still fail here.
        EXPECT_EQ(list.topLineText, list.text + lineStarts[static_cast<size_t>(c.topLine - 1)]);
    }
}

// "one", "two", "three" in a list 6 rows high at row 4, column 20: window rows
// on screen rows 5 to 8 (row 8 below the last line), inside columns 21 to 28,
// the scroll bar in column 29 with nothing to scroll.
TEST_F(ListBoxTest, APressSelectsTheLineUnderThePointer) {
    struct Case {
        const char* name;
        int row, column;
        int16_t selection;
        bool returnsAtThePress;
    };
    constexpr Case cases[] = {
        {"line 2", 6, 23, 2, false},
        {"line 3 next to the frame", 7, 21, 3, false},
        {"line 2 next to the scroll bar", 6, 28, 2, false},
        {"the selected line", 5, 22, 1, false},
        {"a row below the last line", 8, 23, 1, false},
        {"the down arrow with every line shown", 8, 29, 2, false},
        {"the up arrow on line 1", 5, 29, 1, false},
        {"the scroll bar between the arrows", 6, 29, 1, true},
        {"the top frame", 4, 23, 1, true},
        {"the bottom frame", 9, 23, 1, true},
        {"the left frame", 6, 20, 1, true},
        {"right of the list", 6, 30, 1, true},
        {"far off", 20, 60, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListBox list(normal, selected, *mouse, *screen, 4, 20, 6, "one\ntwo\nthree\n");
        settle(list);
        // Only the press is queued, so a list that kept reading would run out of script.
        if (c.returnsAtThePress) {
            scripted::queueMouseAtCell(c.row, c.column, 1);
            EXPECT_FALSE(runsOutOfScript([&] { list.poll(); }));
        } else {
            // The list must read all the held steps and the release before it returns, even where
            // the press changes nothing, as on the selected line or a row below the text.
            scripted::queueMouseAtCell(c.row, c.column, 1, 6);
            scripted::queueMouseAtCell(c.row, c.column, 0);
            list.poll();
            EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
        }
        EXPECT_EQ(list.selection, c.selection);
        expectWindow(list, {"one", "two", "three"}, 1);
    }
}

TEST_F(ListBoxTest, SelectionZeroHighlightsNothingUntilAPressOrTheDownArrow) {
    struct Case {
        const char* name;
        int row, column;
        int16_t selection;
    };
    constexpr Case cases[] = {
        {"line 3", 7, 23, 3},
        {"down arrow", 8, 29, 1},
        {"up arrow", 5, 29, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListBox list(normal, selected, *mouse, *screen, 4, 20, 6, "one\ntwo\nthree\n");
        list.selection = 0;
        settle(list);
        expectWindow(list, {"one", "two", "three"}, 1);
        scripted::clickCell(c.row, c.column);
        list.poll();
        EXPECT_EQ(list.selection, c.selection);
        expectWindow(list, {"one", "two", "three"}, 1);
    }
}

// Nothing to show: the frame and a blank window, whatever the selection, and
// every press lands on an empty row.
TEST_F(ListBoxTest, AnEmptyTextShowsTheFrameAndAnEmptyWindow) {
    // The list is 4 columns wide: the frame in column 20, two blank cells, and the scroll bar in
    // column 23.
    ListBox list(normal, selected, *mouse, *screen, 4, 20, 6, "");
    // Includes values far outside the text; each must be kept as written while the window stays at
    // the top.
    for (int16_t selection : {int16_t{1}, int16_t{0}, int16_t{5}, int16_t{-3}, int16_t{32767}}) {
        SCOPED_TRACE(testing::Message() << "selection " << selection);
        list.selection = selection;
        list.needsRedraw = 1;
        settle(list);
        EXPECT_EQ(scripted::textAt(4, 20, 4), "\xDA\xC4\xC4\xBF");
        for (int row = 5; row <= 8; ++row) {
            EXPECT_EQ(scripted::textAt(row, 20, 4), "\xB3  \xB3");
            EXPECT_EQ(attributesAt(row, 20, 4), std::string(4, char{normal}));
        }
        EXPECT_EQ(scripted::textAt(9, 20, 4), "\xC0\xC4\xC4\xD9");
        EXPECT_EQ(list.topLine, 1);
        EXPECT_EQ(list.topLineText, list.text);

        // Cells on the first, a middle and the last window row, in both inside columns.
        const int windowCells[][2] = {{5, 21}, {6, 22}, {8, 21}, {8, 22}};
        for (const auto& cell : windowCells) {
            // Leaves out the drawing done by settle, so the count of 0 speaks for the press alone.
            scripted::clearCallLog();
            scripted::holdAtCell(cell[0], cell[1], 1, 9);
            scripted::queueMouseAtCell(cell[0], cell[1], 0);
            list.poll();
            EXPECT_EQ(scripted::pendingMouseSteps(), 0u) << "kept control while held";
            EXPECT_EQ(list.selection, selection);
            EXPECT_EQ(presents(), 0);
        }
    }
    // The loop ended with 32767, so the arrows get the constructor's value instead. With no lines
    // at all, neither arrow may move it.
    list.selection = 1;
    for (int arrowRow : {5, 8}) {
        scripted::holdAtCell(arrowRow, 23, 1, 9);
        scripted::queueMouseAtCell(arrowRow, 23, 0);
        list.poll();
        EXPECT_EQ(list.selection, 1);
    }
}

TEST_F(ListBoxTest, KeepsItsOwnCopyOfTheText) {
    char callersText[] = "first\nsecond\n";
    ListBox list(normal, selected, *mouse, *screen, 4, 20, 4, callersText);
    // Overwritten before the first drawing, so a list that still read the caller's array would
    // show x's. The terminating zero is kept.
    memset(callersText, 'x', sizeof callersText - 1);
    settle(list);
    EXPECT_EQ(windowRow(list, 1), shownLine(list, "second"));
}

} // namespace
