// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/glyph_codes.h"
#include "platform/terminal/frame_writer.h"
#include "tests/terminal/terminal_emulator.h"
#include "tests/terminal/text_frame_writer.h"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

using terminal::ColourDepth;
using FrameWriter = terminal_test::TextFrameWriter;
using terminal::GlyphEncoding;
using terminal::GlyphSet;
using terminal_test::Emulator;

namespace {

// What the window is to show for frame: each cell's glyph in its colours, a
// light shade drawn as the track where it stands below an up arrow of its
// colours with nothing but shades and blocks of them between, and blanks
// around the screen.
std::string mismatch(Emulator& terminal, const std::vector<Cell>& frame, GlyphSet set,
                     const terminal::ScreenPlacement& place, ColourDepth depth,
                     GlyphEncoding encoding) {
    // A fault the emulator recorded is reported before any cell is compared, since it names the
    // cause, where the cells after it would only show the consequences.
    if (!terminal.fault.empty())
        return terminal.fault;
    for (int r = 0; r < terminal.rows; ++r) {
        for (int c = 0; c < terminal.columns; ++c) {
            const Emulator::Shown& shown = terminal.at(r, c);
            // Window positions become screen positions, both counted from zero. With the screen
            // placed at top 7, left 10, window cell 7,10 is screen cell 0,0, and anything above or
            // left of it comes out negative and counts as outside.
            int row = r - place.top, column = c - place.left;
            std::string where = " at " + std::to_string(r) + "," + std::to_string(c);
            if (row < 0 || row >= place.rows || column < 0 || column >= screenColumns) {
                if (shown.text != " ")
                    return "outside the screen" + where;
                continue;
            }
            Cell cell = frame[static_cast<size_t>(row * screenColumns + column)];
            uint8_t attribute = terminal::shownAttribute(depth, static_cast<uint8_t>(cell >> 8));
            bool track = false;
            // Walks up the column over shades and blocks in this cell's colours; the first cell
            // that is neither decides. With an arrow on row 3, a shade on 4 and a block on 5, a
            // shade on row 6 passes 5 and 4 and stops at the arrow, so it is track. Reaching the
            // top of the screen without a stop leaves it background.
            for (int above = row - 1; set == GlyphSet::program && above >= 0; --above) {
                Cell up = frame[static_cast<size_t>(above * screenColumns + column)];
                uint8_t character = static_cast<uint8_t>(up);
                if (terminal::shownAttribute(depth, static_cast<uint8_t>(up >> 8)) != attribute ||
                    (character != glyphLightShade && character != glyphFullBlock)) {
                    // The colours are tested again because the walk may have stopped for them
                    // alone: an up arrow in other colours starts no track.
                    track =
                        character == glyphUpArrow &&
                        terminal::shownAttribute(depth, static_cast<uint8_t>(up >> 8)) == attribute;
                    break;
                }
            }
            std::string text = static_cast<uint8_t>(cell) == glyphLightShade && track
                                   ? terminal::scrollBarTrackText(encoding)
                                   : terminal::glyphText(static_cast<uint8_t>(cell), set, encoding);
            // A blank has no ink, so the writer may leave whatever foreground, bold or underline
            // it likes there. Its background and reverse video are visible and are compared for
            // each cell.
            bool inked = text != " ";
            if (shown.text != text)
                return "text " + shown.text + " instead of " + text + where;
            Emulator::Shown pen = terminal_test::penOf(depth, attribute);
            if (shown.background != pen.background || shown.reverse != pen.reverse)
                return "background" + where;
            if (inked && (shown.foreground != pen.foreground || shown.bold != pen.bold ||
                          shown.underline != pen.underline))
                return "foreground" + where;
        }
    }
    return "";
}

} // namespace

// Frames like the program's with scroll bars whose thumbs move, the pointer
// moving, lists scrolling, boxes and cells of every kind, the glyph set
// switched, the cursor and the whole screen upset by other output, the
// window resized: after every frame each cell of the window shows what the
// frame has there, at every colour depth and in both encodings.
TEST(FrameWriter, RandomFramesShowOnTheTerminalAsTheyAre) {
    const uint8_t characters[] = {' ',  'a',  'Z',  0xB0, 0xB0, 0xDB, glyphUpArrow, 0x19,
                                  0xC4, 0x00, 0xFF, 0xBA, 0x7F, 0x82, 0x10};
    const uint8_t attributes[] = {0x9F, 0x70, 0x07, 0xF0, 0x1E, 0x3B, 0x0F, 0xE8};
    struct Window {
        int columns, rows;
    } windows[] = {{80, 25}, {80, 24}, {100, 40}, {132, 50}, {81, 24}};
    for (ColourDepth depth : {ColourDepth::ansi16, ColourDepth::xterm256, ColourDepth::trueColour,
                              ColourDepth::monochrome, ColourDepth::ansi8}) {
        for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
            // The seed depends on depth and encoding alone, so a failing step comes back on the
            // next run. The numbers are taken by remainder because std::mt19937 gives the same
            // sequence with any library, while the standard distributions may not.
            std::mt19937 random(
                static_cast<unsigned>(31 * static_cast<int>(depth) + static_cast<int>(encoding)));
            auto pick = [&random](int below) {
                return static_cast<int>(random() % static_cast<unsigned>(below));
            };
            auto anyAttribute = [&]() {
                return pick(3) == 0 ? static_cast<uint8_t>(pick(256)) : attributes[pick(8)];
            };
            for (bool returns : {false, true}) {
                Window window = windows[pick(5)];
                FrameWriter writer(depth, encoding);
                writer.setWindow(window.columns, window.rows);
                writer.setLineFeedReturns(returns);
                Emulator terminal(window.columns, window.rows, returns);
                // Holds the picture without the pointer, starting as light shades in 0x9F. Each
                // step changes this vector, and only the copy made for writing gets the pointer.
                std::vector<Cell> frame(screenCells, 0x9FB0);
                // Scroll bars: an up arrow, a track of light shades, a thumb.
                struct Bar {
                    int column, top, length, thumb;
                    uint8_t attribute;
                } bars[3];
                // Top is at most 7 and length at most 16, so a bar ends on row 23 at the latest,
                // inside the 25 rows. The thumb counts from the first track cell, 0 to length - 1.
                // Braces evaluate from left to right, which keeps the order of the random draws
                // settled.
                for (Bar& bar : bars)
                    bar = {pick(80), pick(8), 5 + pick(12), 0, anyAttribute()};
                int pointer = 12 * screenColumns + 40;
                GlyphSet set = GlyphSet::program;
                for (int step = 0; step < 150; ++step) {
                    // The bars are drawn again at each step, as the changes below may have
                    // overwritten them. A bar that was replaced leaves its old cells behind, which
                    // adds stray arrows, shades and blocks to the frame.
                    for (Bar& bar : bars) {
                        auto at = [&](int row) {
                            return static_cast<size_t>(row * screenColumns + bar.column);
                        };
                        frame[at(bar.top)] = static_cast<Cell>(bar.attribute << 8 | glyphUpArrow);
                        for (int row = bar.top + 1; row <= bar.top + bar.length; ++row)
                            frame[at(row)] = static_cast<Cell>(bar.attribute << 8 |
                                                               (row == bar.top + 1 + bar.thumb
                                                                    ? glyphFullBlock
                                                                    : glyphLightShade));
                    }
                    std::vector<Cell> shown = frame;
                    // Flips three bits of each colour, 0x9F becoming 0xE8. A pointer on a scroll
                    // bar also cuts the track: shades below it no longer reach the arrow through
                    // cells of their own colours, so one move can change cells far from the
                    // pointer.
                    shown[static_cast<size_t>(pointer)] ^= 0x7700;
                    std::string out;
                    writer.writeFrame(shown.data(), set, out);
                    terminal.feed(out);
                    std::string fault =
                        mismatch(terminal, shown, set, writer.placement(), depth, encoding);
                    ASSERT_EQ(fault, "")
                        << "depth " << static_cast<int>(depth) << " encoding "
                        << static_cast<int>(encoding) << " window " << window.columns << "x"
                        << window.rows << " step " << step;
                    // Of 20 equal chances the pointer gets 6, a thumb 3, scrolling 2, boxes 3,
                    // scattered cells 2, and a new bar, an upset cursor and a glyph set 1 each;
                    // the last is shared by clearing and resizing.
                    int kind = pick(20);
                    if (kind < 6) {
                        pointer += (pick(3) - 1) * screenColumns + pick(3) - 1;
                        // Adding the cell count first keeps the remainder from being negative: up
                        // and left from cell 0 gives -81, then 1919, which is row 23, column 79.
                        pointer = (pointer + screenCells) % screenCells;
                    } else if (kind < 9) {
                        Bar& bar = bars[pick(3)];
                        // Moves the thumb by -1, 0 or 1 and wraps it: with length 5, thumb 0 and a
                        // draw of 0, the result is 4, the bottom of the track.
                        bar.thumb = (bar.thumb + pick(3) + bar.length - 1) % bar.length;
                    } else if (kind < 11) {
                        // The largest values read row 22 and column 77, so the copy stays on the
                        // screen. Going from the top down, each row is read before it is
                        // overwritten.
                        int top = pick(8), left = pick(30), width = 10 + pick(40);
                        for (int row = top; row < top + 15; ++row)
                            for (int column = left; column < left + width; ++column)
                                frame[static_cast<size_t>(row * screenColumns + column)] =
                                    frame[static_cast<size_t>((row + 1) * screenColumns + column)];
                    } else if (kind < 14) {
                        int row = pick(25), column = pick(80);
                        int rows = 1 + pick(25 - row), columns = 1 + pick(80 - column);
                        Cell fill = static_cast<Cell>(anyAttribute() << 8 | characters[pick(15)]);
                        for (int r = row; r < row + rows; ++r)
                            for (int c = column; c < column + columns; ++c)
                                frame[static_cast<size_t>(r * screenColumns + c)] = fill;
                    } else if (kind < 16) {
                        for (int n = 1 + pick(12); n > 0; --n)
                            frame[static_cast<size_t>(pick(screenCells))] =
                                static_cast<Cell>(anyAttribute() << 8 | characters[pick(15)]);
                    } else if (kind < 17) {
                        bars[pick(3)] = {pick(80), pick(8), 5 + pick(12), 0, anyAttribute()};
                    } else if (kind < 18) {
                        // Moves the cursor and changes the colours but writes no text, so the
                        // writer's idea of the cells still holds and only its cursor and colours
                        // have to be forgotten.
                        writer.forgetCursor();
                        terminal.feed("\x1b[" + std::to_string(1 + pick(window.rows)) + ";" +
                                      std::to_string(1 + pick(window.columns)) + "H\x1b[1;31;42m");
                    } else if (kind < 19) {
                        set = pick(4) == 0 ? GlyphSet::standard : GlyphSet::program;
                    } else if (pick(2) == 0) {
                        out.clear();
                        writer.clearScreen(static_cast<Cell>(anyAttribute() << 8 | ' '), out);
                        terminal.feed(out);
                    } else {
                        // The new terminal starts with junk on it and forgetScreen() is not
                        // called, so setWindow() alone has to make the next frame replace whatever
                        // the window holds.
                        window = windows[pick(5)];
                        writer.setWindow(window.columns, window.rows);
                        terminal = Emulator(window.columns, window.rows, returns);
                        terminal.feed("\x1b[1;33;45mjunk\x1b[10;10Hmore");
                    }
                }
            }
        }
    }
}
