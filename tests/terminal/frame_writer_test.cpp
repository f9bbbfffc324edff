#include "platform/terminal/frame_writer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using terminal::ColourDepth;
using terminal::FrameWriter;
using terminal::GlyphEncoding;
using terminal::GlyphSet;

namespace {

constexpr Cell greyBlank = 0x0720;

Cell cell(uint8_t character, uint8_t attribute) {
    return static_cast<Cell>(attribute << 8 | character);
}

struct Frame {
    std::vector<Cell> cells = std::vector<Cell>(screenCells, greyBlank);
    Cell& at(int row, int column) { return cells[(row - 1) * screenColumns + column - 1]; }
};

// A writer that has shown a blank grey screen already.
struct ShownBlank {
    FrameWriter writer{ColourDepth::ansi16, GlyphEncoding::utf8};
    ShownBlank() {
        std::string ignored;
        writer.clearScreen(greyBlank, ignored);
    }
    std::string write(const Frame& frame) {
        std::string out;
        writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
        return out;
    }
};

size_t count(const std::string& text, const std::string& part) {
    size_t found = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++found;
    return found;
}

} // namespace

TEST(FrameWriter, WritesTheFirstFrameWholeWithOneMovePerRow) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    Frame frame;
    for (Cell& c : frame.cells)
        c = cell('A', 0x1F);
    std::string out;
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    EXPECT_EQ(out.substr(0, 13), "\x1b[H\x1b[0;97;44m");
    EXPECT_EQ(count(out, "A"), 2000u);
    EXPECT_EQ(count(out, "m"), 1u);
    EXPECT_EQ(count(out, "H"), 25u);
    EXPECT_NE(out.find("\x1b[25H"), std::string::npos);
}

TEST(FrameWriter, WritesNothingForAnUnchangedFrame) {
    ShownBlank shown;
    Frame frame;
    frame.at(3, 3) = cell('x', 0x1F);
    shown.write(frame);
    EXPECT_EQ(shown.write(frame), "");
}

TEST(FrameWriter, WritesOnlyTheChangedCellsWithTheShortestMoves) {
    struct Change {
        int row, column;
        Cell value;
    };
    struct Case {
        const char* name;
        std::vector<Change> changes;
        const char* bytes;
    } cases[] = {
        {"one cell", {{5, 10, cell('X', 0x07)}}, "\x1b[5;10HX"},
        {"home cell", {{1, 1, cell('X', 0x07)}}, "\x1b[HX"},
        {"first column", {{7, 1, cell('X', 0x07)}}, "\x1b[7HX"},
        {"a run", {{2, 4, cell('a', 0x07)}, {2, 5, cell('b', 0x07)}}, "\x1b[2;4Hab"},
        {"a short gap is written again",
         {{2, 4, cell('a', 0x07)}, {2, 8, cell('b', 0x07)}},
         "\x1b[2;4Ha   b"},
        {"a long gap is skipped",
         {{2, 4, cell('a', 0x07)}, {2, 20, cell('b', 0x07)}},
         "\x1b[2;4Ha\x1b[15Cb"},
        {"a gap in other colours is skipped",
         {{2, 4, cell('a', 0x1F)}, {2, 6, cell('b', 0x1F)}},
         "\x1b[2;4H\x1b[97;44ma\x1b[Cb"},
        {"foreground only", {{9, 9, cell('X', 0x0E)}}, "\x1b[9;9H\x1b[93mX"},
        {"background only", {{9, 9, cell('X', 0x47)}}, "\x1b[9;9H\x1b[41mX"},
        {"two rows", {{3, 5, cell('a', 0x07)}, {4, 5, cell('b', 0x07)}}, "\x1b[3;5Ha\x1b[4;5Hb"},
        {"far along a row",
         {{6, 1, cell('a', 0x07)}, {6, 80, cell('b', 0x07)}},
         "\x1b[6Ha\x1b[78Cb"},
        {"the last column, then the next row",
         {{6, 80, cell('a', 0x07)}, {7, 1, cell('b', 0x07)}},
         "\x1b[6;80Ha\x1b[7Hb"},
    };
    for (const Case& c : cases) {
        ShownBlank shown;
        Frame frame;
        for (const Change& change : c.changes)
            frame.at(change.row, change.column) = change.value;
        EXPECT_EQ(shown.write(frame), c.bytes) << c.name;
    }
}

TEST(FrameWriter, MapsTheVgaColoursToTheAnsiOnes) {
    const int foregrounds[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
    const int backgrounds[16] = {40,  44,  42,  46,  41,  45,  43,  47,
                                 100, 104, 102, 106, 101, 105, 103, 107};
    for (int colour = 0; colour < 16; ++colour) {
        FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
        std::string out;
        writer.setColours(static_cast<uint8_t>(colour << 4 | colour), out);
        EXPECT_EQ(out, "\x1b[0;" + std::to_string(foregrounds[colour]) + ";" +
                           std::to_string(backgrounds[colour]) + "m")
            << "colour " << colour;
    }
}

TEST(FrameWriter, UsesTheVgaPaletteInTrueColour) {
    FrameWriter writer(ColourDepth::trueColour, GlyphEncoding::utf8);
    std::string out;
    writer.setColours(0x6E, out);
    EXPECT_EQ(out, "\x1b[0;38;2;255;255;85;48;2;170;85;0m");
    out.clear();
    writer.setColours(0x61, out);
    EXPECT_EQ(out, "\x1b[38;2;0;0;170m");
}

TEST(FrameWriter, DrawsTheProgramsGlyphsInUtf8AndAscii) {
    struct Case {
        uint8_t character;
        const char* utf8;
        const char* ascii;
    } cases[] = {
        {0xC9, "\u256d", "+"}, {0xBB, "\u256e", "+"}, {0xC8, "\u2570", "+"}, {0xBC, "\u256f", "+"},
        {0xBA, "\u2502", "|"}, {0xCD, "\u2500", "-"}, {0xCE, "\u253c", "+"}, {0xD8, "\u2573", "X"},
        {0xB5, "\u2573", "X"}, {0xB0, "\u00b7", "."}, {0xDB, "\u2588", "#"}, {0x18, "\u2191", "^"},
        {0x01, "\u263a", "o"}, {0x00, " ", " "},      {0x82, "\u00e9", "e"}, {'q', "q", "q"},
    };
    for (const Case& c : cases) {
        for (GlyphEncoding encoding : {GlyphEncoding::utf8, GlyphEncoding::ascii}) {
            FrameWriter writer(ColourDepth::ansi16, encoding);
            std::string out;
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

TEST(FrameWriter, AsciiStandInsArePrintableForEveryCode) {
    for (int code = 0; code < 256; ++code) {
        for (GlyphSet set : {GlyphSet::program, GlyphSet::standard}) {
            std::string text =
                terminal::glyphText(static_cast<uint8_t>(code), set, GlyphEncoding::ascii);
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
    EXPECT_EQ(out, "\x1b[0;37;40m\x1b[2J");
    Frame frame;
    out.clear();
    writer.writeFrame(frame.cells.data(), GlyphSet::program, out);
    EXPECT_EQ(out, "");
}

TEST(FrameWriter, ForgettingTheScreenWritesTheNextFrameWhole) {
    ShownBlank shown;
    Frame frame;
    shown.write(frame);
    shown.writer.forgetScreen();
    std::string out = shown.write(frame);
    EXPECT_EQ(count(out, " "), 2000u);
}

TEST(FrameWriter, WritesLinesForTheNormalScreenInTheStandardGlyphs) {
    FrameWriter writer(ColourDepth::ansi16, GlyphEncoding::utf8);
    Frame frame;
    for (int column = 1; column <= screenColumns; ++column) {
        frame.at(1, column) = cell(0xB0, 0x3B);
        frame.at(2, column) = cell(column <= 3 ? 0xB0 : 0xC4, column <= 3 ? 0x3B : 0x19);
    }
    std::string out;
    writer.writeLines(frame.cells.data(), 2, 100, GlyphSet::standard, out);
    std::string shade;
    for (int i = 0; i < 80; ++i)
        shade += "\u2591";
    std::string rule;
    for (int i = 0; i < 77; ++i)
        rule += "\u2500";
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
