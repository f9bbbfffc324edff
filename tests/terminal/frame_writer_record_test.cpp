// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/frame_writer.h"
#include "tests/terminal/terminal_emulator.h"
#include "tests/terminal/text_frame_writer.h"

#include <gtest/gtest.h>
#include <ios>
#include <random>
#include <string>
#include <vector>

using terminal::ColourDepth;
using FrameWriter = terminal_test::TextFrameWriter;
using terminal::GlyphEncoding;
using terminal::GlyphSet;
using terminal_test::Emulator;

namespace {

uint64_t mix(uint64_t hash, const std::string& text) {
    for (char byte : text)
        hash = (hash ^ static_cast<uint8_t>(byte)) * 0x100000001B3u;
    return (hash ^ 0xFF) * 0x100000001B3u;
}

// Everything the terminal shows, window and cursor aside, as the writer sees
// it: a blank shows no foreground.
uint64_t screenHash(uint64_t hash, const Emulator& terminal) {
    for (const Emulator::Shown& shown : terminal.cells) {
        bool inked = shown.text != " ";
        hash =
            mix(hash, shown.text + '|' + (inked ? shown.foreground : "") + '|' + shown.background +
                          '|' + (shown.bold && inked ? "b" : "") + (shown.reverse ? "r" : ""));
    }
    return hash;
}

struct Record {
    ColourDepth depth;
    GlyphEncoding encoding;
    uint64_t screens; // the hash of every screen in turn, as the earlier writer made them
    size_t bytes;     // what the earlier writer wrote for them all
};

} // namespace

// Frames like the program's, changed at random (the pointer moving, lists
// scrolling, boxes, scroll bars, every attribute), in three window shapes with
// and without line feeds that return. The screens are those that the writer
// made before its write orders were costed without building their bytes,
// recorded as one hash for each colour depth and encoding, with the bytes it
// took; the writer may take at most 1.05 times as many. A change of what the
// terminal is to show for a cell (the colour mapping, a glyph) changes the
// screens: record them again from a writer whose output the emulator tests
// above accept.
TEST(FrameWriter, MakesTheRecordedScreens) {
    const Record records[] = {
        {ColourDepth::ansi16, GlyphEncoding::utf8, 0xe6fee2f21d3d5e45u, 91063},
        {ColourDepth::ansi16, GlyphEncoding::ascii, 0xdce047a8227b52b0u, 61881},
        {ColourDepth::xterm256, GlyphEncoding::utf8, 0x688141bc695961b8u, 104730},
        {ColourDepth::xterm256, GlyphEncoding::ascii, 0x2278c18f2328b16du, 75594},
        {ColourDepth::trueColour, GlyphEncoding::utf8, 0x1fa140b84f1d2a01u, 120196},
        {ColourDepth::trueColour, GlyphEncoding::ascii, 0x6efb7869d5722f12u, 91031},
        {ColourDepth::monochrome, GlyphEncoding::utf8, 0x9db85457308086c8u, 80036},
        {ColourDepth::monochrome, GlyphEncoding::ascii, 0xcf433bb204aa8b7fu, 50996},
    };
    const uint8_t characters[] = {' ',  'a',  'Z',  '7',  0xB0, 0xDB, 0x18, 0x19,
                                  0xC4, 0x00, 0xFF, 0xBA, 0xC9, 0x82, 0x10};
    const uint8_t attributes[] = {0x9F, 0x70, 0x07, 0xF0, 0x1E, 0x4F, 0x0F, 0xE8};
    struct Window {
        int columns, rows;
    } windows[] = {{80, 25}, {80, 24}, {100, 40}};
    for (const Record& record : records) {
        std::mt19937 random(2718);
        auto pick = [&random](int below) {
            return static_cast<int>(random() % static_cast<unsigned>(below));
        };
        auto anyCell = [&]() {
            uint8_t attribute =
                pick(3) == 0 ? static_cast<uint8_t>(pick(256)) : attributes[pick(8)];
            return static_cast<Cell>(attribute << 8 | characters[pick(15)]);
        };
        uint64_t screens = 0xCBF29CE484222325u;
        size_t bytes = 0;
        for (const Window& window : windows) {
            for (bool returns : {false, true}) {
                FrameWriter writer(record.depth, record.encoding);
                writer.setWindow(window.columns, window.rows);
                writer.setLineFeedReturns(returns);
                Emulator terminal(window.columns, window.rows, returns);
                std::vector<Cell> frame(screenCells, 0x9FB0);
                int pointer = 12 * screenColumns + 40;
                for (int step = 0; step < 80; ++step) {
                    std::vector<Cell> shown = frame;
                    shown[static_cast<size_t>(pointer)] ^= 0x7700;
                    std::string out;
                    writer.writeFrame(shown.data(), GlyphSet::program, out);
                    terminal.feed(out);
                    ASSERT_EQ(terminal.fault, "") << "step " << step;
                    screens = screenHash(screens, terminal);
                    bytes += out.size();
                    int kind = pick(10);
                    if (kind < 4) {
                        pointer += (pick(3) - 1) * screenColumns + pick(3) - 1;
                        pointer = (pointer + screenCells) % screenCells;
                    } else if (kind < 6) {
                        // A list scrolls: the same lines one row up, in a box.
                        int top = 1 + pick(5), left = pick(30), width = 10 + pick(40);
                        for (int row = top; row < top + 15; ++row)
                            for (int column = left; column < left + width; ++column)
                                frame[static_cast<size_t>(row * screenColumns + column)] =
                                    frame[static_cast<size_t>((row + 1) * screenColumns + column)];
                    } else if (kind < 8) {
                        int row = pick(25), column = pick(80);
                        int rows = 1 + pick(25 - row), columns = 1 + pick(80 - column);
                        Cell fill = anyCell();
                        for (int r = row; r < row + rows; ++r)
                            for (int c = column; c < column + columns; ++c)
                                frame[static_cast<size_t>(r * screenColumns + c)] = fill;
                    } else if (kind < 9) {
                        for (int n = 1 + pick(40); n > 0; --n)
                            frame[static_cast<size_t>(pick(screenCells))] = anyCell();
                    } else {
                        writer.forgetCursor();
                        terminal.feed("\x1b[" + std::to_string(1 + pick(window.rows)) +
                                      "H\x1b[1;31;42m");
                    }
                }
            }
        }
        EXPECT_EQ(screens, record.screens)
            << "depth " << int(record.depth) << " encoding " << int(record.encoding) << ": {0x"
            << std::hex << screens << "u, " << std::dec << bytes << "}";
        EXPECT_LE(bytes, record.bytes + record.bytes / 20) << "depth " << int(record.depth);
    }
}
