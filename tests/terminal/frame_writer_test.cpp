// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/frame_writer.h"
#include "tests/terminal/colour_contrast.h"
#include "tests/terminal/terminal_emulator.h"
#include "tests/terminal/text_frame_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using terminal::ColourDepth;
using FrameWriter = terminal_test::TextFrameWriter;
using terminal::GlyphEncoding;
using terminal::GlyphSet;
using terminal::ScreenPlacement;
using terminal_test::contrast;
using terminal_test::Emulator;
using terminal_test::Rgb;

namespace {

// A cell has its attribute in the high byte and its character in the low one: 0x0720 is a space in
// attribute 0x07. In the attribute the high four bits are the background and the low four the
// foreground.
constexpr Cell greyBlank = 0x0720;
constexpr Cell backgroundDot = 0x9FB0;
constexpr Cell pointerMask = 0x7700;

// The shift binds tighter than the bitwise or, so 'X' in 0x07 gives 0x0758.
Cell cell(uint8_t character, uint8_t attribute) {
    return static_cast<Cell>(attribute << 8 | character);
}

// A screen to hand to the writer, addressed from row 1, column 1 as the terminal's own sequences
// are, where the emulator's at() counts from zero. The changing methods return the frame itself,
// so that a table entry can build its picture in one expression.
struct Frame {
    std::vector<Cell> cells;
    explicit Frame(Cell fill = greyBlank) : cells(screenCells, fill) {}
    // Row 12, column 40 is index 11 * 80 + 39 = 919. The index is not checked, so callers keep to
    // rows 1 to 25 and columns 1 to 80.
    Cell& at(int row, int column) { return cells[(row - 1) * screenColumns + column - 1]; }
    Frame& set(int row, int column, Cell value) {
        at(row, column) = value;
        return *this;
    }
    // Changes the frame itself by exclusive or, so a second call on the same cell takes the
    // pointer away again. A test that moves the pointer draws it on a copy or on a new frame.
    Frame& pointer(int row, int column) {
        at(row, column) ^= pointerMask;
        return *this;
    }
    // Takes a number of rows and columns, not an end position: fill(2, 10, 20, 48, ...) covers
    // rows 2 to 21 and columns 10 to 57. Later fills overwrite earlier ones, which is how text is
    // laid on a box.
    Frame& fill(int row, int column, int rows, int columns, Cell value) {
        for (int r = row; r < row + rows; ++r)
            for (int c = column; c < column + columns; ++c)
                at(r, c) = value;
        return *this;
    }
};

// Every cell of the window as the frame has it, the window around the screen
// in the terminal's own colours. The frames checked hold no up arrow, so no
// light shade in them is a scroll bar's track.
void expectShows(Emulator& terminal, const Frame& frame, ScreenPlacement place, ColourDepth depth,
                 GlyphEncoding encoding, const std::string& what) {
    // A failed ASSERT leaves only this function. A caller that goes on writing frames has to look
    // at HasFatalFailure() itself, or one wrong cell is followed by failures for the later frames
    // too.
    ASSERT_EQ(terminal.fault, "") << what;
    for (int r = 0; r < terminal.rows; ++r) {
        for (int c = 0; c < terminal.columns; ++c) {
            const Emulator::Shown& shown = terminal.at(r, c);
            // Positions relative to the screen's corner, from zero; they are negative above or
            // left of a centred screen, and the test below takes such cells as the window's
            // margin.
            int screenRow = r - place.top;
            int screenColumn = c - place.left;
            std::string where = what + " at window row " + std::to_string(r + 1) + " column " +
                                std::to_string(c + 1);
            if (screenRow < 0 || screenRow >= place.rows || screenColumn < 0 ||
                screenColumn >= screenColumns) {
                ASSERT_EQ(shown.text, " ") << where;
                ASSERT_EQ(shown.background, "") << where;
                continue;
            }
            Cell wanted =
                frame.cells[static_cast<size_t>(screenRow * screenColumns + screenColumn)];
            // Brings the attribute down to what this depth can show before the expected pen is
            // worked out, so attributes that the depth draws alike are not held against the
            // writer.
            uint8_t attribute = terminal::shownAttribute(depth, static_cast<uint8_t>(wanted >> 8));
            std::string text =
                terminal::glyphText(static_cast<uint8_t>(wanted), GlyphSet::program, encoding);
            ASSERT_EQ(shown.text, text) << where;
            Emulator::Shown pen = terminal_test::penOf(depth, attribute);
            ASSERT_EQ(shown.background, pen.background) << where;
            ASSERT_EQ(shown.reverse, pen.reverse) << where;
            // Only a cell with ink is held to a foreground, bold and underline. The writer saves
            // bytes by leaving a blank with whatever of these is current, so comparing them here
            // would fail correct output.
            if (text != " ") {
                ASSERT_EQ(shown.foreground, pen.foreground) << where;
                ASSERT_EQ(shown.bold, pen.bold) << where;
                ASSERT_EQ(shown.underline, pen.underline) << where;
            }
        }
    }
}

// The chooser as it first shows: the background, a list, two buttons.
Frame chooserLike() {
    // The order of the fills matters: the list's box goes over the background and its line of text
    // over the box, then each button in the same way. No up arrow is drawn, as expectShows()
    // requires.
    Frame frame(backgroundDot);
    frame.fill(2, 10, 20, 48, cell(' ', 0x70));
    frame.fill(3, 12, 1, 30, cell('g', 0x70));
    frame.fill(3, 60, 3, 15, cell(' ', 0xF0));
    frame.fill(4, 62, 1, 9, cell('E', 0xF0));
    frame.fill(7, 60, 3, 15, cell(' ', 0xF0));
    frame.fill(8, 62, 1, 11, cell('Q', 0xF0));
    return frame;
}

// A writer that has shown a frame already, with whatever the first frame cost.
struct Shown {
    // Keeps its state from one write() to the next. The constructor drops the bytes of the first
    // frame, so a test sees only what a later frame costs on top of it.
    FrameWriter writer;
    explicit Shown(const Frame& first, ColourDepth depth = ColourDepth::ansi16)
        : writer(depth, GlyphEncoding::utf8) {
        write(first);
    }
    std::string write(const Frame& frame) {
        std::string out;
        writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
        return out;
    }
};

// Takes up the search one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

TEST(FrameWriter, WritesNothingForAnUnchangedFrame) {
    Shown shown(chooserLike());
    EXPECT_EQ(shown.write(chooserLike()), "");
    // The three cells are spaces of the list in 0x70. 0x7E and 0x71 change only the foreground
    // half of the attribute, and codes 0x00 and 0xFF are drawn as blanks, so the writer has to
    // compare what a cell looks like and not its value.
    Frame sameLooks = chooserLike();
    // A blank shows no foreground, and two codes may show the same glyph.
    sameLooks.set(2, 10, cell(' ', 0x7E)).set(2, 11, cell(0x00, 0x71)).set(2, 12, cell(0xFF, 0x70));
    EXPECT_EQ(shown.write(sameLooks), "");
}

// Compares exact bytes, so a change in how moves or colours are chosen fails here even where the
// screen comes out right. The cost of reaching a cell depends on where the frame before left the
// cursor and the colours.
TEST(FrameWriter, TakesTheShortestMoveAndOnlyTheColoursACellShows) {
    struct Case {
        const char* name;
        Frame before;
        Frame after;
        const char* bytes;
        // Shown ahead of the before frame. The pointer cases start from the dots, so that the
        // before frame writes just the pointer's cell and leaves the cursor next to it. The other
        // cases keep the blank default, which costs nothing after the clear.
        Frame first = Frame();
    } cases[] = {
        // The pointer has just been drawn on (12,40) and moves one cell: the
        // cell in the pointer's colours goes first, then the one left behind.
        {"pointer right", Frame(backgroundDot).pointer(12, 40),
         Frame(backgroundDot).pointer(12, 41), "\xc2\xb7\b\b\x1b[97;104m\xc2\xb7",
         Frame(backgroundDot)},
        {"pointer left", Frame(backgroundDot).pointer(12, 40), Frame(backgroundDot).pointer(12, 39),
         "\b\b\xc2\xb7\x1b[97;104m\xc2\xb7", Frame(backgroundDot)},
        {"pointer down", Frame(backgroundDot).pointer(12, 40), Frame(backgroundDot).pointer(13, 40),
         "\n\b\xc2\xb7\x1b[A\b\x1b[97;104m\xc2\xb7", Frame(backgroundDot)},
        {"pointer up", Frame(backgroundDot).pointer(12, 40), Frame(backgroundDot).pointer(11, 40),
         "\x1b[A\b\xc2\xb7\n\b\x1b[97;104m\xc2\xb7", Frame(backgroundDot)},
        {"absolute move", Frame(), Frame().set(5, 10, cell('X', 0x07)), "\x1b[5;10HX"},
        {"home", Frame(), Frame().set(1, 1, cell('X', 0x07)), "\x1b[HX"},
        {"the first row", Frame(), Frame().set(1, 30, cell('X', 0x07)), "\x1b[;30HX"},
        {"a run", Frame(), Frame().set(2, 4, cell('a', 0x07)).set(2, 5, cell('b', 0x07)),
         "\x1b[2;4Hab"},
        {"a short gap written again", Frame(),
         Frame().set(2, 4, cell('a', 0x07)).set(2, 8, cell('b', 0x07)), "\x1b[2;4Ha   b"},
        {"a gap of blanks needs only their background", Frame().fill(2, 1, 1, 80, cell(' ', 0x1E)),
         Frame()
             .fill(2, 1, 1, 80, cell(' ', 0x1E))
             .set(2, 4, cell('a', 0x1F))
             .set(2, 8, cell('b', 0x1F)),
         "\x1b[4G\x1b[97ma   b"},
        {"a gap in other colours is skipped", Frame(),
         Frame().set(2, 4, cell('a', 0x1F)).set(2, 6, cell('b', 0x1F)),
         "\x1b[2;4H\x1b[97;44ma\x1b[Cb"},
        {"a long gap along the row", Frame(),
         Frame().set(2, 4, cell('a', 0x07)).set(2, 20, cell('b', 0x07)), "\x1b[2;4Ha\x1b[20Gb"},
        {"back along the row", Frame(),
         Frame().set(6, 70, cell('a', 0x07)).set(6, 72, cell('b', 0x1F)).set(6, 2, cell('c', 0x1F)),
         "\x1b[6;70Ha \x1b[97;44mb\x1b[2Gc"},
        {"down and along", Frame(), Frame().set(3, 5, cell('a', 0x07)).set(4, 5, cell('b', 0x07)),
         "\x1b[3;5Ha\n\bb"},
        {"a line feed to the start of the next row", Frame(),
         Frame().set(3, 5, cell('a', 0x07)).set(4, 1, cell('b', 0x07)), "\x1b[3;5Ha\n\rb"},
        {"two rows down to the start", Frame(),
         Frame().set(3, 5, cell('a', 0x07)).set(5, 1, cell('b', 0x07)), "\x1b[3;5Ha\n\n\rb"},
        {"three rows down to the start", Frame(),
         Frame().set(3, 5, cell('a', 0x07)).set(6, 1, cell('b', 0x07)), "\x1b[3;5Ha\x1b[6Hb"},
        {"up to a row keeping the column", Frame(),
         Frame().set(20, 60, cell('a', 0x0E)).set(3, 61, cell('b', 0x1E)),
         "\x1b[20;60H\x1b[93ma\x1b[3d\x1b[44mb"},
        {"the last column, then the next row", Frame(),
         Frame().set(6, 80, cell('a', 0x07)).set(7, 1, cell('b', 0x07)), "\x1b[6;80Ha\n\rb"},
        // After the last column the cursor may stand anywhere on the row.
        {"the last column, then along the next row", Frame(),
         Frame().set(6, 80, cell('a', 0x07)).set(7, 78, cell('b', 0x07)), "\x1b[6;80Ha\n\x1b[78Gb"},
        {"down to the bottom row by line feed", Frame(),
         Frame().set(24, 1, cell('a', 0x07)).set(25, 1, cell('b', 0x07)), "\x1b[24Ha\n\bb"},
        {"foreground only", Frame(), Frame().set(9, 9, cell('X', 0x0E)), "\x1b[9;9H\x1b[93mX"},
        {"background only", Frame(), Frame().set(9, 9, cell('X', 0x47)), "\x1b[9;9H\x1b[41mX"},
        {"a blank takes the next cell's foreground", Frame(),
         Frame().set(9, 9, cell(' ', 0x1F)).set(9, 10, cell('X', 0x1E)), "\x1b[9;9H\x1b[93;44m X"},
        {"a blank alone sets no foreground", Frame(), Frame().set(9, 9, cell(' ', 0x1F)),
         "\x1b[9;9H\x1b[44m "},
    };
    for (Case& c : cases) {
        // A new writer for each case, cleared first, starts from a known cursor, known colours and
        // a blank screen, so no case depends on the one before it.
        FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
        std::string out;
        writer.clearScreen(greyBlank, out);
        writer.writeFrame(c.first.cells.data(), GlyphSet::program, out);
        writer.writeFrame(c.before.cells.data(), GlyphSet::program, out);
        // The terminal gets the clear and both earlier frames in one go. The string is emptied
        // only after that, so that the comparison below sees the bytes of the last frame alone.
        Emulator terminal(screenColumns, screenRows);
        terminal.feed(out);
        out.clear();
        // In "pointer right" the cursor stands on column 41 in the pointer's colours. Writing
        // column 41 first needs no colour change; two backspaces then go from 42 to 40, and a
        // single change serves the dot left behind. The other order would change colours twice.
        writer.writeFrame(c.after.cells.data(), GlyphSet::program, out);
        EXPECT_EQ(out, c.bytes) << c.name;
        terminal.feed(out);
        // The expected bytes could themselves be wrong, so the emulator shows that they really
        // turn the before frame into the after frame.
        expectShows(terminal, c.after, {0, 0, screenRows}, ColourDepth::ansi16, GlyphEncoding::utf8,
                    c.name);
    }
}

// Where the terminal's output turns a line feed into two bytes that end at the
// start of the next row, a line feed costs two and moves there.
TEST(FrameWriter, LineFeedsReturnWhereTheTerminalMakesThemSo) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    // Must agree with the emulator's third argument below. If the two differed, a line feed would
    // end in column 1 for one of them and keep its column for the other.
    writer.setLineFeedReturns(true);
    std::string out;
    writer.clearScreen(greyBlank, out);
    // The clear is left out of the expected bytes and so of what the terminal is fed. Its screen
    // therefore never gets the clear's colours, and only the text of two cells is checked.
    out.clear();
    Frame frame;
    frame.set(3, 5, cell('a', 0x07)).set(4, 1, cell('b', 0x07)).set(5, 2, cell('c', 0x07));
    frame.set(6, 80, cell('d', 0x07)).set(7, 1, cell('e', 0x07));
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    // After 'a' one line feed reaches row 4, column 1 for 'b'. The cursor is then in column 2,
    // where 'c' is wanted a row lower: a line feed would go back to column 1, so the move down
    // that keeps the column is used.
    EXPECT_EQ(out, "\x1b[3;5Ha\nb\x1b[Bc\x1b[6;80Hd\ne");
    Emulator terminal(screenColumns, screenRows, true);
    terminal.feed(out);
    EXPECT_EQ(terminal.fault, "");
    // Counted from zero: 4,1 is the frame's row 5, column 2, and 6,0 its row 7, column 1.
    EXPECT_EQ(terminal.at(4, 1).text, "c");
    EXPECT_EQ(terminal.at(6, 0).text, "e");
}

TEST(FrameWriter, ClearsFirstInTheColoursThatMakeTheFrameShortest) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    Frame frame = chooserLike();
    std::string out;
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    // The list's spaces are left to the clear, then the background's dots are
    // written in their colours.
    EXPECT_EQ(out.substr(0, 14), "\x1b[0;30;47m\x1b[2J");
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    Emulator terminal(screenColumns, screenRows);
    terminal.feed(out);
    expectShows(terminal, frame, {0, 0, screenRows}, ColourDepth::ansi16, GlyphEncoding::utf8,
                "first frame");
    // An upper limit for the whole first frame. A change that still draws the right screen but
    // spends more bytes on it fails here.
    EXPECT_LT(out.size(), 3069u);
}

TEST(FrameWriter, ClearsTheWindowAroundASmallerScreenInTheTerminalsColours) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    writer.setWindow(100, 40);
    // Half of what is left over on each side: (40 - 25) / 2 is 7 after rounding down, and (100 -
    // 80) / 2 is 10.
    EXPECT_EQ(writer.placement().top, 7);
    EXPECT_EQ(writer.placement().left, 10);
    Frame frame = chooserLike();
    std::string out;
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    // A reset stands before the clear in place of the list's colours, because a clear fills the
    // whole window and would otherwise colour the margin around the screen as well.
    EXPECT_EQ(out.substr(0, 8), "\x1b[0m\x1b[2J");
    Emulator terminal(100, 40);
    terminal.feed(out);
    expectShows(terminal, frame, writer.placement(), ColourDepth::ansi16, GlyphEncoding::utf8,
                "centred");
}

TEST(FrameWriter, PlacesTheScreenInTheWindow) {
    // An odd space left over is rounded down, so 81 by 26 still puts the screen at 0,0 and 200 by
    // 60 gives top 17. A window of 24 rows is enough, with the screen's last row left out; 79
    // columns or 23 rows are not.
    struct Case {
        int columns, rows;
        bool shows;
        int top, left, shownRows;
    } cases[] = {
        {80, 25, true, 0, 0, 25},  {80, 24, true, 0, 0, 24},    {100, 40, true, 7, 10, 25},
        {81, 26, true, 0, 0, 25},  {120, 24, true, 0, 20, 24},  {79, 25, false, 0, 0, 24},
        {80, 23, false, 0, 0, 24}, {200, 60, true, 17, 60, 25},
    };
    for (const Case& c : cases) {
        ScreenPlacement place = terminal::placeScreen(c.columns, c.rows);
        std::string name = std::to_string(c.columns) + "x" + std::to_string(c.rows);
        EXPECT_EQ(terminal::windowShowsScreen(c.columns, c.rows), c.shows) << name;
        // For a window that is too small only the refusal is checked, and the placement in those
        // table entries is not compared.
        if (!c.shows)
            continue;
        EXPECT_EQ(place.top, c.top) << name;
        EXPECT_EQ(place.left, c.left) << name;
        EXPECT_EQ(place.rows, c.shownRows) << name;
    }
}

// Row 25 is the one a window of 24 rows drops. It may go when it holds just the background's dots
// or blanks of any kind, and a single different cell is enough to keep it: 0xB0 in 0x70 counts,
// although the character is the background's own.
TEST(FrameWriter, KnowsWhenTheLastRowMayBeLeftOut) {
    struct Case {
        const char* name;
        Frame frame;
        bool losesNothing;
    } cases[] = {
        {"texture", Frame(backgroundDot), true},
        {"texture, a list above", Frame(backgroundDot).fill(2, 10, 23, 30, cell(' ', 0x70)), true},
        {"cleared for a message", Frame(), true},
        {"blanks of all kinds", Frame().set(25, 1, cell(0x00, 0x1F)).set(25, 2, cell(0xFF, 0x70)),
         true},
        {"a button on it", Frame(backgroundDot).fill(25, 60, 1, 10, cell('S', 0xF0)), false},
        {"one cell", Frame(backgroundDot).set(25, 80, cell(0xB0, 0x70)), false},
        {"text on a cleared screen", Frame().set(25, 1, cell('P', 0x07)), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal::lastRowLosesNothing(c.frame.cells.data()), c.losesNothing) << c.name;
}

// Frames after frames, each checked on an emulated terminal: the chooser, the
// pointer moving, boxes and cells of every kind coming and going, the cursor
// and colours upset by other output, in every window shape and colour depth.
TEST(FrameWriter, EveryFrameShowsOnTheTerminalAsItIs) {
    const uint8_t characters[] = {' ', 'a', 'B', 0xB0, 0xDB, 0xC4, 0x00, 0xFF, 0x7F, 0xB3, 0xBA};
    struct Window {
        int columns, rows;
    } windows[] = {{80, 25}, {80, 24}, {100, 40}, {81, 25}, {80, 30}};
    // One generator runs through the whole test, so adding a depth, a window or a draw shifts the
    // random frames of everything after it. The remainder in place of a library distribution keeps
    // the sequence the same wherever the test is built.
    std::mt19937 random(1234);
    auto pick = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    for (ColourDepth depth : {ColourDepth::ansi16, ColourDepth::xterm256, ColourDepth::trueColour,
                              ColourDepth::monochrome}) {
        for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
            for (const Window& window : windows) {
                for (bool returns : {true, false}) {
                    FrameWriter writer(depth, encoding);
                    writer.setWindow(window.columns, window.rows);
                    writer.setLineFeedReturns(returns);
                    Emulator terminal(window.columns, window.rows, returns);
                    Frame frame = chooserLike();
                    int pointerRow = 12, pointerColumn = 40;
                    for (int step = 0; step < 60; ++step) {
                        // The pointer is put on a copy. On the frame itself it would stay behind
                        // as a recoloured cell at each place it had been.
                        Frame shown = frame;
                        shown.pointer(pointerRow, pointerColumn);
                        std::string out;
                        writer.writeFrame(shown.cells.data(), GlyphSet::program, out);
                        terminal.feed(out);
                        std::string what = std::to_string(window.columns) + "x" +
                                           std::to_string(window.rows) + " step " +
                                           std::to_string(step);
                        expectShows(terminal, shown, writer.placement(), depth, encoding, what);
                        // Ends the test at the first wrong frame. The assertion inside
                        // expectShows() returned only from there, and the steps after it would
                        // build on a screen already known to be wrong.
                        if (HasFatalFailure())
                            return;
                        int kind = pick(10);
                        if (kind < 5) {
                            // The pointer stops at the edges instead of wrapping: on row 1 a draw
                            // of -1 leaves it on row 1.
                            pointerRow = std::min(std::max(pointerRow + pick(3) - 1, 1), 25);
                            pointerColumn = std::min(std::max(pointerColumn + pick(3) - 1, 1), 80);
                        } else if (kind < 7) {
                            int row = 1 + pick(25), column = 1 + pick(80);
                            // The sizes depend on the corner, so the box stays on the screen: from
                            // row 25 it is one row high, and from column 80 one column wide.
                            frame.fill(row, column, 1 + pick(26 - row), 1 + pick(81 - column),
                                       cell(characters[pick(11)], static_cast<uint8_t>(pick(256))));
                        } else if (kind < 9) {
                            for (int n = 0; n < 1 + pick(40); ++n)
                                frame.set(
                                    1 + pick(25), 1 + pick(80),
                                    cell(characters[pick(11)], static_cast<uint8_t>(pick(256))));
                        } else if (pick(2) == 0) {
                            // Another writer moved the cursor and changed the colours.
                            writer.forgetCursor();
                            terminal.feed("\x1b[" + std::to_string(1 + pick(window.rows)) + ";" +
                                          std::to_string(1 + pick(window.columns)) +
                                          "H\x1b[1;31;42m");
                        } else {
                            // Here text was written over cells too, so forgetting the cursor would
                            // not do. The writer has to give up what it believes the window shows
                            // and draw the next frame whole.
                            writer.forgetScreen();
                            terminal.feed("\x1b[1;33;45mjunk\x1b[10;10Hmore");
                        }
                    }
                }
            }
        }
    }
}

TEST(FrameWriter, MapsTheVgaColoursToTheAnsiOnes) {
    // VGA numbers have blue in the lowest bit and red in the third, ANSI the other way round: VGA
    // 1 is 34 and VGA 4 is 31, while 0, 2, 5 and 7 keep their places. The bright half adds 60.
    const int foregrounds[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int backgrounds[16] = {40,  44,  42,  46,  41,  45,  43,  47,
                                 100, 104, 102, 106, 101, 105, 103, 107};
    for (int colour = 0; colour < 16; ++colour) {
        FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
        std::string out;
        // The same colour goes into both halves of the attribute, so colour 1 is 0x11 and gives 34
        // and 44. The writer is new for each colour because its first colour sequence is the one
        // that begins with a reset and names both colours.
        writer.setColours(static_cast<uint8_t>(colour << 4 | colour), out);
        EXPECT_EQ(out, "\x1b[0;" + std::to_string(foregrounds[colour]) + ";" +
                           std::to_string(backgrounds[colour]) + "m")
            << "colour " << colour;
    }
}

// What each cell of a frame holding a letter in every one of the 256
// attributes shows, read back from the writer's output.
std::vector<Emulator::Shown> everyAttributeShown(ColourDepth depth, GlyphEncoding encoding) {
    // The attribute is the cell's index, so the 256 cells fill three rows of 80 and 16 cells of
    // the fourth. A letter is used because a blank would not reveal its foreground, bold or
    // underline.
    Frame frame;
    for (int attribute = 0; attribute < 256; ++attribute)
        frame.cells[static_cast<size_t>(attribute)] = cell('x', static_cast<uint8_t>(attribute));
    FrameWriter writer(depth, encoding);
    std::string out;
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    Emulator terminal(screenColumns, screenRows);
    terminal.feed(out);
    // An ASSERT cannot stand in a function that returns a value, so a fault is recorded here and
    // the test goes on.
    EXPECT_EQ(terminal.fault, "");
    // The terminal is as wide as the screen, so its cells come in the same order as the frame's,
    // and callers index the result by attribute.
    return {terminal.cells.begin(), terminal.cells.begin() + 256};
}

// xterm's default palette (its XTerm-color resources) by SGR colour number,
// with its bold colours: bold turns the eight dark ones bright.
const Rgb xtermPalette[16] = {{0, 0, 0},       {205, 0, 0},   {0, 205, 0},   {205, 205, 0},
                              {0, 0, 238},     {205, 0, 205}, {0, 205, 205}, {229, 229, 229},
                              {127, 127, 127}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                              {92, 92, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// Takes one SGR number from 30 to 37, 40 to 47, 90 to 97 or 100 to 107, as the 16-colour depth
// uses; std::stoi throws on text that holds no number.
Rgb xtermColour(const std::string& parameter, bool bold) {
    int code = std::stoi(parameter);
    int index = code >= 90 ? code - 90 + 8 : code >= 40 ? code - 40 : code - 30;
    // The codes from 100 need their own step, since the line above takes them for bright
    // foregrounds: 104 would give 22 there, beyond the palette, and becomes 12 here.
    if (code >= 100)
        index = code - 100 + 8;
    // Bold brightens only the eight dark foregrounds, so bold 31 becomes entry 9, and 91 stays
    // where it is.
    if (bold && code >= 30 && code <= 37)
        index += 8;
    return xtermPalette[index];
}

// xterm and many others draw bold black as a grey. The dark text on the
// program's light backgrounds, the lists' and the buttons', reads at 7:1 or
// more in xterm's palette, and the two are told apart by more than their
// backgrounds, which many palettes make nearly alike.
TEST(FrameWriter, SixteenColoursShowNoBoldBlackAndDarkTextOnLightReadably) {
    std::vector<Emulator::Shown> shown =
        everyAttributeShown(ColourDepth::ansi16, GlyphEncoding::utf8);
    for (int attribute = 0; attribute < 256; ++attribute) {
        const Emulator::Shown& look = shown[static_cast<size_t>(attribute)];
        // Both ways of asking for black with bold are refused: plain black, 30, and bright black,
        // 90.
        EXPECT_FALSE(look.bold && (look.foreground == "30" || look.foreground == "90"))
            << "attribute " << attribute << ": bold " << look.foreground;
    }
    struct Case {
        const char* what;
        uint8_t attribute;
    } cases[] = {{"list", 0x70}, {"button", 0xF0}};
    for (const Case& c : cases) {
        const Emulator::Shown& look = shown[c.attribute];
        // Bold is passed for the foreground alone, as it does not change a background. Black on
        // background 47, which is 229 in each channel, comes to about 16.7, well over the limit.
        double ratio =
            contrast(xtermColour(look.foreground, look.bold), xtermColour(look.background, false));
        EXPECT_GE(ratio, 7.0) << c.what << ": " << look.foreground << " on " << look.background;
    }
    EXPECT_NE(shown[0x70].foreground, shown[0xF0].foreground);
}

// Without colours the screens' parts are told apart by reverse video, bold
// and underline:
// a list from its selected line, from the buttons and from the background, a
// button from its pressed look, the answers from the selected one, and the
// pointer from what it stands on.
// Without colours no blank under reverse video is bold or underlined, which
// some terminals draw as a bright or marked patch: a button's blanks beside
// its marked label, a list's beside the selected line, in any order.
TEST(FrameWriter, MonochromeMarksNoBlankUnderReverseVideo) {
    // Puts the difficult neighbours side by side: an unmarked button, a selected answer with
    // blanks around its label, and a selected line that covers only part of the list's width.
    Frame frame = chooserLike();
    frame.fill(12, 60, 3, 15, cell(' ', 0xF0)).fill(13, 62, 1, 4, cell('N', 0xF0));
    frame.fill(13, 66, 1, 3, cell(' ', 0x0F)).fill(13, 69, 1, 2, cell('Y', 0x0F));
    frame.fill(5, 12, 1, 20, cell(' ', 0x07)).fill(5, 13, 1, 5, cell('s', 0x07));
    for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
        FrameWriter writer(ColourDepth::monochrome, encoding);
        std::string out;
        writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
        // The second frame is a small update on top of the first, so blanks are checked after both
        // kinds of writing. pointer() changes the frame itself, so the second encoding begins with
        // the pointer drawn and its second frame takes it away.
        writer.writeFrame(frame.pointer(13, 64).cells.data(), GlyphSet::program, out);
        Emulator terminal(screenColumns, screenRows);
        terminal.feed(out);
        ASSERT_EQ(terminal.fault, "");
        for (int i = 0; i < screenCells; ++i) {
            const Emulator::Shown& shown = terminal.cells[static_cast<size_t>(i)];
            // Only what the two frames leave on the screen is looked at. Blanks outside reverse
            // video may carry bold or underline, as neither the test nor the rule above covers
            // them.
            if (shown.text == " " && shown.reverse) {
                EXPECT_FALSE(shown.bold || shown.underline)
                    << "row " << i / screenColumns + 1 << " column " << i % screenColumns + 1;
            }
        }
    }
}

TEST(FrameWriter, MonochromeTellsThePartsApartByReverseVideoBoldAndUnderline) {
    // The pointer's look is the attribute with 0x77 flipped: on the list 0x70 becomes 0x07, the
    // same as a selected line, on a button 0xF0 becomes 0x87, and on the background 0x9F becomes
    // 0xE8.
    struct Pair {
        const char* what;
        uint8_t one, other;
    } pairs[] = {{"list and selected line", 0x70, 0x07},
                 {"list and button", 0x70, 0xF0},
                 {"list and background", 0x70, 0x9F},
                 {"button and pressed button", 0xF0, 0x8F},
                 {"button and background", 0xF0, 0x9F},
                 {"answer and selected answer", 0xF0, 0x0F},
                 {"selected line and background", 0x07, 0x9F},
                 {"list and pointer on it", 0x70, 0x70 ^ 0x77},
                 {"button and pointer on it", 0xF0, 0xF0 ^ 0x77},
                 {"background and pointer on it", 0x9F, 0x9F ^ 0x77}};
    for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
        std::vector<Emulator::Shown> shown = everyAttributeShown(ColourDepth::monochrome, encoding);
        for (const Emulator::Shown& look : shown) {
            // No colour may be set at this depth, so bold, reverse video and underline are all
            // that can tell two attributes apart.
            ASSERT_EQ(look.foreground, "");
            ASSERT_EQ(look.background, "");
        }
        for (const Pair& pair : pairs) {
            const Emulator::Shown& one = shown[pair.one];
            const Emulator::Shown& other = shown[pair.other];
            // One difference among the three is enough for a pair. Which one it is stays open,
            // except that the check after the loop wants the list reversed and the selected line
            // plain.
            EXPECT_TRUE(one.bold != other.bold || one.reverse != other.reverse ||
                        one.underline != other.underline)
                << pair.what;
        }
        EXPECT_TRUE(shown[0x70].reverse && !shown[0x07].reverse);
    }
}

TEST(FrameWriter, UsesTheVgaPaletteInTrueColour) {
    FrameWriter writer(ColourDepth::trueColour, GlyphEncoding::utf8);
    std::string out;
    // The low half of the attribute, 0xE, gives the foreground 255, 255, 85, and the high half, 6,
    // the background 170, 85, 0, which is the VGA's brown and not a dark yellow.
    writer.setColours(0x6E, out);
    EXPECT_EQ(out, "\x1b[0;38;2;255;255;85;48;2;170;85;0m");
    out.clear();
    // The background is still 6, so only the new foreground is sent, without a reset.
    writer.setColours(0x61, out);
    EXPECT_EQ(out, "\x1b[38;2;0;0;170m");
}

TEST(FrameWriter, UsesTheNearestFixedXtermColoursInTwoHundredFiftySix) {
    // Entries 16 to 231 are a cube, 16 + 36 * red + 6 * green + blue with steps of 0 to 5, and the
    // greys follow. Brown, 170, 85, 0, has steps 3, 1, 0 and gives 130; light grey, 170 in each
    // channel, is nearer to grey 248, which is 168. The first 16 entries are not used, as
    // terminals let their users change them.
    const int entries[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
    for (int colour = 0; colour < 16; ++colour)
        EXPECT_EQ(terminal::xterm256Entry(colour), entries[colour]) << "colour " << colour;
    FrameWriter writer(ColourDepth::xterm256, GlyphEncoding::utf8);
    std::string out;
    writer.setColours(0x7F, out);
    EXPECT_EQ(out, "\x1b[0;38;5;231;48;5;248m");
}

// The depth from NO_COLOR, COLORTERM, TMUX and what TERM's terminfo entry
// says (none: not found).
TEST(FrameWriter, ChoosesTheColourDepthFromTheEnvironment) {
    using terminal::TerminfoColours;
    // The three values are whether an entry was found, its number of colours, with -1 for none,
    // and whether erasing fills with the current background.
    const TerminfoColours none{};
    const TerminfoColours fullWithErase{true, 256, true};
    const TerminfoColours full{true, 256, false};
    const TerminfoColours eightWithErase{true, 8, true};
    const TerminfoColours eight{true, 8, false};
    const TerminfoColours rxvt{true, 88, true};
    const TerminfoColours noColours{true, -1, false};
    // The five strings are NO_COLOR, COLORTERM, TERM, TMUX and STY, with a null pointer for one
    // that is not set. Unset and empty are separate cases: an empty NO_COLOR leaves the colours
    // on, while "0" turns them off like any other text.
    struct Case {
        const char* noColor;
        const char* colorTerm;
        const char* term;
        const char* tmux;
        const char* sty;
        TerminfoColours entry;
        ColourDepth depth;
        bool backColourErase;
    } cases[] = {
        {nullptr, "truecolor", "xterm-256color", nullptr, nullptr, fullWithErase,
         ColourDepth::trueColour, true},
        {nullptr, "24bit", "xterm", nullptr, nullptr, eightWithErase, ColourDepth::trueColour,
         true},
        {nullptr, "TrueColor", nullptr, nullptr, nullptr, none, ColourDepth::trueColour, false},
        {nullptr, nullptr, "xterm-256color", nullptr, nullptr, fullWithErase, ColourDepth::xterm256,
         true},
        {nullptr, "", "screen-256color", nullptr, nullptr, full, ColourDepth::xterm256, false},
        {nullptr, "rxvt-xpm", "rxvt-unicode-256color", nullptr, nullptr, fullWithErase,
         ColourDepth::xterm256, true},
        {nullptr, "rxvt-xpm", "rxvt-unicode", nullptr, nullptr, rxvt, ColourDepth::ansi16, true},
        {nullptr, "yes", "tmux-256color", nullptr, nullptr, full, ColourDepth::xterm256, false},
        {nullptr, nullptr, "xterm", nullptr, nullptr, eightWithErase, ColourDepth::ansi8, true},
        {nullptr, nullptr, "xterm-256colour-ish", nullptr, nullptr, none, ColourDepth::ansi8,
         false},
        {nullptr, nullptr, "linux", nullptr, nullptr, eightWithErase, ColourDepth::ansi8, true},
        {nullptr, nullptr, nullptr, nullptr, nullptr, none, ColourDepth::ansi8, false},
        {nullptr, "truecolour", "xterm", nullptr, nullptr, eightWithErase, ColourDepth::ansi8,
         true},
        {"1", "truecolor", "xterm-256color", nullptr, nullptr, fullWithErase,
         ColourDepth::monochrome, true},
        {"yes", nullptr, "xterm-256color", nullptr, nullptr, fullWithErase, ColourDepth::monochrome,
         true},
        {"0", nullptr, "xterm", nullptr, nullptr, eightWithErase, ColourDepth::monochrome, true},
        {"1", nullptr, "linux", nullptr, nullptr, eightWithErase, ColourDepth::monochrome, true},
        {"", "truecolor", "xterm", nullptr, nullptr, eightWithErase, ColourDepth::trueColour, true},
        {"", nullptr, "xterm", nullptr, nullptr, eightWithErase, ColourDepth::ansi8, true},
        // GNU screen drops 24-bit colours, also inside tmux; tmux, which may
        // call itself screen, keeps them, also inside screen.
        {nullptr, "truecolor", "screen", nullptr, nullptr, eight, ColourDepth::ansi8, false},
        {nullptr, "truecolor", "screen.xterm-256color", "", nullptr, full, ColourDepth::xterm256,
         false},
        {nullptr, "truecolor", "screen-256color", "/tmp/tmux-0/default,1,0", nullptr, full,
         ColourDepth::trueColour, false},
        {nullptr, "truecolor", "tmux-256color", nullptr, nullptr, full, ColourDepth::trueColour,
         false},
        {nullptr, "truecolor", "screen", "/tmp/tmux-0/default,1,0", "1.pts-0.host", eight,
         ColourDepth::ansi8, false},
        {nullptr, "truecolor", "tmux-256color", "/tmp/tmux-0/default,1,0", "1.pts-0.host", full,
         ColourDepth::trueColour, false},
        {nullptr, nullptr, "alacritty", nullptr, nullptr, fullWithErase, ColourDepth::xterm256,
         true},
        {nullptr, nullptr, "alacritty", nullptr, nullptr, none, ColourDepth::xterm256, true},
        {nullptr, nullptr, "xterm-kitty", nullptr, nullptr, none, ColourDepth::xterm256, true},
        {nullptr, nullptr, "foot-256color", nullptr, nullptr, none, ColourDepth::xterm256, false},
        {nullptr, nullptr, "vt100", nullptr, nullptr, noColours, ColourDepth::monochrome, false},
    };
    for (const Case& c : cases) {
        // COLORTERM counts only as "truecolor" or "24bit", in either case of letters, so
        // "truecolour" falls back to the entry. There 256 colours give xterm256, 88 give ansi16, 8
        // give ansi8 and -1 gives monochrome. With no entry found, the name in TERM can still
        // decide, as for alacritty.
        terminal::TerminalColours colours =
            terminal::terminalColoursOf({c.noColor, c.colorTerm, c.term, c.tmux, c.sty}, c.entry);
        // A std::string must not be built from a null pointer, so an unset variable gets a text of
        // its own, which also keeps it apart from an empty one in a failure message.
        std::string what = std::string(c.noColor ? c.noColor : "(unset)") + " " +
                           (c.colorTerm ? c.colorTerm : "(unset)") + " " +
                           (c.term ? c.term : "(unset)") + " " + (c.tmux ? c.tmux : "(unset)") +
                           " " + (c.sty ? c.sty : "(unset)");
        EXPECT_EQ(colours.depth, c.depth) << what;
        // Without colours there is no background for an erase to fill with, so at that depth the
        // table's last value is not compared.
        if (c.depth != ColourDepth::monochrome) {
            EXPECT_EQ(colours.backColourErase, c.backColourErase) << what;
        }
    }
}

TEST(FrameWriter, DrawsTheProgramsGlyphsInUtf8AndAscii) {
    // Several codes may share a glyph, such as 0xD8 and 0xB5, and the ASCII form is coarser still:
    // the four corners and the crossing are one plus sign there.
    struct Case {
        uint8_t character;
        const char* utf8;
        const char* ascii;
    } cases[] = {
        {0xC9, "\u256d", "+"},
        {0xBB, "\u256e", "+"},
        {0xC8, "\u2570", "+"},
        {0xBC, "\u256f", "+"},
        {0xBA, "\u2502", "|"},
        {0xCD, "\u2500", "-"},
        {0xCE, "\u253c", "+"},
        {0xD8, "\u2573", "X"},
        {0xB5, "\u2573", "X"},
        {0xB0, "\u00b7", "."},
        {0xDB, "\u2588", "#"},
        {0x18, "\u2191", "^"},
        {0x01, "\u263a", "o"},
        {0x82, "\u00e9", "e"},
        {'q', "q", "q"},
        {0x7F, "\u22a0", "X"},
        // The mark of a line feed in a description: without UTF-8 a
        // character that a description hardly holds, not a letter.
        {0x14, "\u00b6", "~"},
    };
    for (const Case& c : cases) {
        for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
            FrameWriter writer(ColourDepth::ansi16, encoding);
            std::string out;
            // After the clear the screen is blank in 0x07, the attribute of the cell under test,
            // so the frame costs only the move to the corner and the glyph, with no colour
            // sequence in between.
            writer.clearScreen(greyBlank, out);
            out.clear();
            Frame frame;
            frame.at(1, 1) = cell(c.character, 0x07);
            writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
            EXPECT_EQ(out,
                      std::string("\x1b[H") + (encoding == GlyphEncoding::utf8 ? c.utf8 : c.ascii))
                << "character " << int(c.character);
        }
    }
}

// Down a scroll bar the light shade between the arrows is the track, drawn so
// that the bar reads as the list's right side; elsewhere it is the background.
TEST(FrameWriter, DrawsAScrollBarsTrackApartFromTheBackground) {
    Frame frame(backgroundDot);
    // Rows 3 to 9 of column 50: the up arrow on 3, a shade on 4, the thumb on 5 and 6, shades on 7
    // and 8, and the other arrow on 9.
    const uint8_t bar[] = {0x18, 0xB0, 0xDB, 0xDB, 0xB0, 0xB0, 0x19};
    for (int i = 0; i < 7; ++i)
        frame.set(3 + i, 50, cell(bar[i], 0x70));
    // Going up from row 11 the search meets row 10, a background cell in other colours, and ends
    // before it gets to the bar.
    frame.set(11, 50, cell(0xB0, 0x70));                             // below the bar: no track
    frame.set(2, 51, cell(0x18, 0x70)).set(3, 51, cell(0xB0, 0x9F)); // other colours: no track
    for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
        FrameWriter writer(ColourDepth::ansi16, encoding);
        std::string out;
        writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
        Emulator terminal(screenColumns, screenRows);
        terminal.feed(out);
        std::string track = encoding == GlyphEncoding::utf8 ? "\u2591" : ":";
        std::string dot = encoding == GlyphEncoding::utf8 ? "\u00b7" : ".";
        // Zero-based positions: the first three are the frame's rows 4, 7 and 8 in column 50, so
        // track is found both above and below the thumb. The next two are the shades on row 11 and
        // in column 51.
        EXPECT_EQ(terminal.at(3, 49).text, track);
        EXPECT_EQ(terminal.at(6, 49).text, track);
        EXPECT_EQ(terminal.at(7, 49).text, track);
        EXPECT_EQ(terminal.at(10, 49).text, dot);
        EXPECT_EQ(terminal.at(2, 50).text, dot);
        EXPECT_EQ(terminal.at(0, 0).text, dot);
        // The track keeps the bar's own background, 47 from attribute 0x70, and differs from the
        // dots by its glyph as well.
        EXPECT_EQ(terminal.at(3, 49).background, "47");
    }
}

TEST(FrameWriter, AsciiStandInsArePrintableForEveryCode) {
    for (int code = 0; code < 256; ++code) {
        for (GlyphSet set : {GlyphSet::program, GlyphSet::standard}) {
            std::string text =
                terminal::glyphText(static_cast<uint8_t>(code), set, GlyphEncoding::ascii);
            // One byte for each code keeps one cell to one column, and the range from space to
            // tilde shuts out control characters, which would move the cursor or start a sequence
            // in the middle of a row.
            ASSERT_EQ(text.size(), 1u) << code;
            EXPECT_GE(text[0], ' ') << code;
            EXPECT_LE(text[0], '~') << code;
        }
    }
}

TEST(FrameWriter, ClearingMakesABlankFrameFree) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    std::string out;
    writer.clearScreen(greyBlank, out);
    // Attribute 0x07 is foreground 37 on background 40. The colours are set before the clear
    // because the clear fills the window with the current background.
    EXPECT_EQ(out, "\x1b[0;37;40m\x1b[2J");
    Frame frame;
    out.clear();
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    // The clear counts as a frame already shown: the writer knows that each cell is a blank in
    // 0x07 and finds nothing to change.
    EXPECT_EQ(out, "");
}

TEST(FrameWriter, ForgettingTheScreenClearsAndWritesTheNextFrameWhole) {
    Shown shown(chooserLike());
    // Without this call the same frame again would cost no bytes, as the first test shows.
    shown.writer.forgetScreen();
    std::string out = shown.write(chooserLike());
    EXPECT_EQ(count(out, "\x1b[2J"), 1u);
    Emulator terminal(screenColumns, screenRows);
    // This terminal never saw the first frame and holds text in other colours instead, so the
    // check passes only if the output clears the window and sets its own colours without relying
    // on what was there.
    terminal.feed("\x1b[1;33;45mjunk");
    terminal.feed(out);
    expectShows(terminal, chooserLike(), {0, 0, screenRows}, ColourDepth::ansi16,
                GlyphEncoding::utf8, "after forgetting");
}

TEST(FrameWriter, WritesLinesForTheNormalScreenInTheStandardGlyphs) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    Frame frame;
    for (int column = 1; column <= screenColumns; ++column) {
        frame.at(1, column) = cell(0xB0, 0x3B);
        // Three shades in 0x3B, then 77 line characters in 0x19, so the second row changes colours
        // once along the way.
        frame.at(2, column) = cell(column <= 3 ? 0xB0 : 0xC4, column <= 3 ? 0x3B : 0x19);
    }
    std::string out;
    // Writes the first 2 rows for a window 100 columns wide; the rows still end at column 80, with
    // no padding. In the standard set 0xB0 is a real shade and not the program's dot.
    writer.writeLines(frame.cells.data(), 2, 100, GlyphSet::standard, out);
    std::string shade;
    for (int i = 0; i < 80; ++i)
        shade += "\u2591";
    std::string rule;
    for (int i = 0; i < 77; ++i)
        rule += "\u2500";
    // Each line sets its colours afresh and ends with a reset before the line break, so the
    // colours cannot run on into the next line or the prompt. The change inside the second line
    // needs no reset.
    EXPECT_EQ(out, "\x1b[0;96;46m" + shade + "\x1b[0m\r\n" + "\x1b[0;96;46m\u2591\u2591\u2591" +
                       "\x1b[94;44m" + rule + "\x1b[0m\r\n");
}

TEST(FrameWriter, CutsTheLinesToANarrowerWindow) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::ascii);
    Frame frame;
    for (int column = 1; column <= screenColumns; ++column)
        frame.at(1, column) = cell(static_cast<uint8_t>('0' + column % 10), 0x07);
    std::string out;
    writer.writeLines(frame.cells.data(), 1, 12, GlyphSet::standard, out);
    EXPECT_EQ(out, "\x1b[0;37;40m123456789012\x1b[0m\r\n");
}
