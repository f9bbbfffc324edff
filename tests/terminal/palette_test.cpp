// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/attributes.h"
#include "tests/terminal/colour_contrast.h"
#include "tests/terminal/terminal_emulator.h"
#include "tests/terminal/text_frame_writer.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using terminal::ColourDepth;
using terminal_test::contrast;
using terminal_test::Emulator;
using terminal_test::Rgb;
using terminal_test::TextFrameWriter;

namespace {

// A terminal's default palette, its sixteen colours in ANSI's order, the
// colours it has of its own, and what its bold does.
struct Palette {
    const char* terminal;
    const char* term; // what it sets TERM to
    Rgb colours[16];
    Rgb foreground;
    Rgb background;
    bool boldBrightens; // bold turns the eight dark colours set into the bright ones
    // The Linux console: SGR 90 to 97 set bold, 100 to 107 the dark backgrounds,
    // underline draws in cyan, and bold brightens the foreground after reverse
    // video has swapped the two.
    bool linuxConsole;
};

const Palette palettes[] = {
    {"xterm",
     "xterm",
     {{0, 0, 0},
      {205, 0, 0},
      {0, 205, 0},
      {205, 205, 0},
      {0, 0, 238},
      {205, 0, 205},
      {0, 205, 205},
      {229, 229, 229},
      {127, 127, 127},
      {255, 0, 0},
      {0, 255, 0},
      {255, 255, 0},
      {92, 92, 255},
      {255, 0, 255},
      {0, 255, 255},
      {255, 255, 255}},
     {0, 0, 0},
     {255, 255, 255},
     true,
     false},
    {"GNOME Terminal (VTE)",
     "xterm-256color",
     {{0x17, 0x14, 0x21},
      {0xc0, 0x1c, 0x28},
      {0x26, 0xa2, 0x69},
      {0xa2, 0x73, 0x4c},
      {0x12, 0x48, 0x8b},
      {0xa3, 0x47, 0xba},
      {0x2a, 0xa1, 0xb3},
      {0xd0, 0xcf, 0xcc},
      {0x5e, 0x5c, 0x64},
      {0xf6, 0x61, 0x51},
      {0x33, 0xd1, 0x7a},
      {0xe9, 0xad, 0x0c},
      {0x2a, 0x7b, 0xde},
      {0xc0, 0x61, 0xcb},
      {0x33, 0xc7, 0xde},
      {0xff, 0xff, 0xff}},
     {0xd0, 0xcf, 0xcc},
     {0x17, 0x14, 0x21},
     false,
     false},
    {"Konsole",
     "xterm-256color",
     {{0x23, 0x26, 0x27},
      {0xed, 0x15, 0x15},
      {0x11, 0xd1, 0x16},
      {0xf6, 0x74, 0x00},
      {0x1d, 0x99, 0xf3},
      {0x9b, 0x59, 0xb6},
      {0x1a, 0xbc, 0x9c},
      {0xfc, 0xfc, 0xfc},
      {0x7f, 0x8c, 0x8d},
      {0xc0, 0x39, 0x2b},
      {0x1c, 0xdc, 0x9a},
      {0xfd, 0xbc, 0x4b},
      {0x3d, 0xae, 0xe9},
      {0x8e, 0x44, 0xad},
      {0x16, 0xa0, 0x85},
      {0xff, 0xff, 0xff}},
     {0xfc, 0xfc, 0xfc},
     {0x23, 0x26, 0x27},
     false,
     false},
    {"alacritty",
     "alacritty",
     {{0x1d, 0x1f, 0x21},
      {0xcc, 0x66, 0x66},
      {0xb5, 0xbd, 0x68},
      {0xf0, 0xc6, 0x74},
      {0x81, 0xa2, 0xbe},
      {0xb2, 0x94, 0xbb},
      {0x8a, 0xbe, 0xb7},
      {0xc5, 0xc8, 0xc6},
      {0x66, 0x66, 0x66},
      {0xd5, 0x4e, 0x53},
      {0xb9, 0xca, 0x4a},
      {0xe7, 0xc5, 0x47},
      {0x7a, 0xa6, 0xda},
      {0xc3, 0x97, 0xd8},
      {0x70, 0xc0, 0xb1},
      {0xea, 0xea, 0xea}},
     {0xc5, 0xc8, 0xc6},
     {0x1d, 0x1f, 0x21},
     false,
     false},
    {"kitty",
     "xterm-kitty",
     {{0x00, 0x00, 0x00},
      {0xcc, 0x04, 0x03},
      {0x19, 0xcb, 0x00},
      {0xce, 0xcb, 0x00},
      {0x0d, 0x73, 0xcc},
      {0xcb, 0x1e, 0xd1},
      {0x0d, 0xcd, 0xcd},
      {0xdd, 0xdd, 0xdd},
      {0x76, 0x76, 0x76},
      {0xf2, 0x20, 0x1f},
      {0x23, 0xfd, 0x00},
      {0xff, 0xfd, 0x00},
      {0x1a, 0x8f, 0xff},
      {0xfd, 0x28, 0xff},
      {0x14, 0xff, 0xff},
      {0xff, 0xff, 0xff}},
     {0xdd, 0xdd, 0xdd},
     {0x00, 0x00, 0x00},
     false,
     false},
    {"the Linux console",
     "linux",
     {{0x00, 0x00, 0x00},
      {0xaa, 0x00, 0x00},
      {0x00, 0xaa, 0x00},
      {0xaa, 0x55, 0x00},
      {0x00, 0x00, 0xaa},
      {0xaa, 0x00, 0xaa},
      {0x00, 0xaa, 0xaa},
      {0xaa, 0xaa, 0xaa},
      {0x55, 0x55, 0x55},
      {0xff, 0x55, 0x55},
      {0x55, 0xff, 0x55},
      {0xff, 0xff, 0x55},
      {0x55, 0x55, 0xff},
      {0xff, 0x55, 0xff},
      {0x55, 0xff, 0xff},
      {0xff, 0xff, 0xff}},
     {0xaa, 0xaa, 0xaa},
     {0x00, 0x00, 0x00},
     true,
     true},
};

constexpr int linuxWhite = 7;
constexpr int linuxCyan = 6;
constexpr int firstBright = 8;

// A colour as its SGR parameters name it: an entry of the palette, or the
// colour itself (256 colours past the sixteen, 24-bit colour); neither for
// the terminal's own.
struct Named {
    int entry = -1;
    bool own = true;
    Rgb rgb{0, 0, 0};
};

Rgb xterm256(int entry) {
    if (entry >= 232) {
        int level = 8 + 10 * (entry - 232);
        return {level, level, level};
    }
    const int levels[6] = {0, 0x5f, 0x87, 0xaf, 0xd7, 0xff};
    int cube = entry - 16;
    return {levels[cube / 36], levels[cube / 6 % 6], levels[cube % 6]};
}

Named named(const std::string& parameters) {
    Named colour;
    if (parameters.empty())
        return colour;
    colour.own = false;
    std::vector<int> numbers;
    for (size_t at = 0; at <= parameters.size();) {
        size_t end = std::min(parameters.find(';', at), parameters.size());
        numbers.push_back(std::stoi(parameters.substr(at, end - at)));
        at = end + 1;
    }
    int code = numbers[0];
    if ((code == 38 || code == 48) && numbers[1] == 5 && numbers[2] < 16)
        colour.entry = numbers[2];
    else if (code == 38 || code == 48)
        colour.rgb =
            numbers[1] == 5 ? xterm256(numbers[2]) : Rgb{numbers[2], numbers[3], numbers[4]};
    else
        colour.entry = code % 10 + (code >= 90 ? firstBright : 0);
    return colour;
}

// What a cell shows, in colours.
struct Look {
    Rgb text;
    Rgb background;
    bool underline;
    bool bold;
};

Look linuxLook(const Palette& palette, const Emulator::Shown& shown) {
    Named foreground = named(shown.foreground);
    Named background = named(shown.background);
    int text = foreground.own ? linuxWhite : foreground.entry % firstBright;
    int behind = background.own ? 0 : background.entry % firstBright;
    if (shown.underline)
        text = linuxCyan;
    if (shown.reverse)
        std::swap(text, behind);
    if (shown.bold)
        text += firstBright;
    return {palette.colours[text], palette.colours[behind], false, false};
}

Look lookOf(const Palette& palette, const Emulator::Shown& shown) {
    if (palette.linuxConsole)
        return linuxLook(palette, shown);
    auto colourOf = [&palette](const Named& colour, Rgb own, bool bold) {
        if (colour.own)
            return own;
        if (colour.entry < 0)
            return colour.rgb;
        bool brightened = bold && palette.boldBrightens && colour.entry < firstBright;
        return palette.colours[colour.entry + (brightened ? firstBright : 0)];
    };
    Rgb text = colourOf(named(shown.foreground), palette.foreground, shown.bold);
    Rgb behind = colourOf(named(shown.background), palette.background, false);
    if (shown.reverse)
        std::swap(text, behind);
    return {text, behind, shown.underline, shown.bold};
}

bool alike(const Look& a, const Look& b) {
    return a.text == b.text && a.background == b.background && a.underline == b.underline &&
           a.bold == b.bold;
}

// The texts of the program's screens, each in its attribute.
struct Text {
    const char* what;
    uint8_t attribute;
};
const Text list{"list", attrBlackOnLightGrey};
const Text selectedLine{"selected line", attrLightGreyOnBlack};
const Text button{"button", attrBlackOnWhite};
const Text texts[] = {list,
                      selectedLine,
                      button,
                      {"pressed button", attrWhiteOnDarkGrey},
                      {"selected answer", attrWhiteOnBlack},
                      {"title", attrWhiteOnBlue},
                      {"picked-out text", attrYellowOnBlue},
                      {"background", attrWhiteOnLightBlue}};

constexpr size_t textCount = sizeof texts / sizeof texts[0];

// What each text looks like on a terminal with the palette, written by the
// frame writer at the colours that the environment and TERM's terminfo entry
// select, read back by the emulator: each text after each other one, so that
// whatever one leaves set (the Linux console's bold) reaches the next.
std::vector<std::vector<Look>> looksOf(const Palette& palette,
                                       const terminal::TerminalColours& colours) {
    std::vector<Cell> frame(screenCells, static_cast<Cell>(attrWhiteOnLightBlue << 8 | 0xB0));
    for (size_t before = 0; before < textCount; ++before) {
        for (size_t after = 0; after < textCount; ++after) {
            size_t at = 2 * (before * textCount + after);
            frame[at] = static_cast<Cell>(texts[before].attribute << 8 | 'x');
            frame[at + 1] = static_cast<Cell>(texts[after].attribute << 8 | 'x');
        }
    }
    TextFrameWriter writer(colours, terminal::GlyphEncoding::utf8);
    std::string out;
    writer.writeFrame(frame.data(), terminal::GlyphSet::program, out);
    Emulator terminal(screenColumns, screenRows);
    terminal.brightForegroundIsBold = palette.linuxConsole;
    terminal.feed(out);
    EXPECT_EQ(terminal.fault, "");
    std::vector<std::vector<Look>> looks(textCount);
    for (size_t before = 0; before < textCount; ++before) {
        for (size_t after = 0; after < textCount; ++after) {
            size_t at = 2 * (before * textCount + after);
            looks[before].push_back(lookOf(palette, terminal.cells[at]));
            looks[after].push_back(lookOf(palette, terminal.cells[at + 1]));
        }
    }
    return looks;
}

} // namespace

// In the default palette of each terminal, at the colours that its TERM's
// terminfo entry selects and without colours (NO_COLOR): every text reads at
// 4.5:1 (WCAG's AA) or more, the lists' and buttons' at 7:1 (AAA); a list and
// a button do not look alike, nor a list and its selected line.
TEST(Palettes, EveryTextReadsInTheTerminalsOwnColours) {
    for (const Palette& palette : palettes) {
        terminal::TerminfoColours entry =
            terminal::readTerminfo(palette.term, nullptr, nullptr, nullptr);
        for (const char* noColor : {static_cast<const char*>(nullptr), "1"}) {
            terminal::TerminalColours colours = terminal::terminalColoursOf(
                {noColor, nullptr, palette.term, nullptr, nullptr}, entry);
            std::string where = std::string(palette.terminal) + ", TERM=" + palette.term +
                                (noColor != nullptr ? ", NO_COLOR" : "");
            std::vector<std::vector<Look>> looks = looksOf(palette, colours);
            for (size_t k = 0; k < textCount; ++k) {
                const Text& text = texts[k];
                bool listOrButton =
                    text.attribute == list.attribute || text.attribute == button.attribute;
                double least = listOrButton ? 7.0 : 4.5;
                for (const Look& look : looks[k])
                    EXPECT_GE(contrast(look.text, look.background), least)
                        << where << ": " << text.what;
            }
            for (const Look& one : looks[0]) {
                for (const Look& other : looks[2])
                    EXPECT_FALSE(alike(one, other)) << where << ": a list and a button";
                for (const Look& other : looks[1])
                    EXPECT_FALSE(alike(one, other)) << where << ": a list and its selection";
            }
        }
    }
}
