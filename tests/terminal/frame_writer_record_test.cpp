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
        hash = mix(hash, shown.text + '|' + (inked ? shown.foreground : "") + '|' +
                             shown.background + '|' + (shown.bold && inked ? "b" : "") +
                             (shown.reverse ? "r" : "") + (shown.underline && inked ? "u" : ""));
    }
    return hash;
}

// One hexadecimal digit of a screen's own hash, which tells the screens apart
// well enough to find the first one that differs.
char digitOf(uint64_t hash) {
    return "0123456789abcdef"[(hash ^ hash >> 29 ^ hash >> 47) & 0xF];
}

// The digits as lines of C++ string literals, to be recorded.
std::string asLiterals(const std::string& digits) {
    std::string text;
    for (size_t at = 0; at < digits.size(); at += 80)
        text += "\n         \"" + digits.substr(at, 80) + "\"";
    return text;
}

struct Record {
    ColourDepth depth;
    GlyphEncoding encoding;
    uint64_t screens; // the hash of every screen in turn, as the earlier writer made them
    size_t bytes;     // what the earlier writer wrote for them all
    // Each screen's digit in turn, 80 steps for each window in the order of
    // the test and without, then with, line feeds that return.
    const char* digits;
};

} // namespace

// Frames like the program's, changed at random (the pointer moving, lists
// scrolling, boxes, scroll bars, every attribute), in three window shapes with
// and without line feeds that return. The screens are those that the writer
// made before its write orders were costed without building their bytes,
// recorded as one hash for each colour depth and encoding, with the bytes it
// took and a digit of each screen's own hash that finds the first screen to
// differ; the writer may take at most 1.05 times as many bytes. A change of what the
// terminal is to show for a cell (the colour mapping, a glyph) changes the
// screens: record them again from a writer whose output the emulator tests
// above accept.
TEST(FrameWriter, MakesTheRecordedScreens) {
    const Record records[] = {
        {ColourDepth::ansi16, GlyphEncoding::utf8, 0xe6fee2f21d3d5e45u, 91063,
         "7772221c43f1ff570e013e50d1237dc133ec624cdd36ca95099668866a0c0c2ec23ddcc35ee8d2f0"
         "7777772fff5445e99aaaf589a13fa0d709d193cc33395a4cfff41266b624ddbf8b24c84e37ddd177"
         "bb002291711faaa4700d04aa36a399cacd0881533563dd7d8307762952f49d3edda1664eee8dd00f"
         "b66339b5887722eedbdf9cc34043333974ccfd418a2edda0000768447044336aeb812f66616a66e9"
         "64663d33dfdfff6d1ea3a2b3aab8889922888ccf6f5b455007bdb33dffd96c04ef9bda1af34dd04d"
         "662dde0da55768f5845865566b0c2f7a00620008a99a088bb2303057a3ab0081efb4e79b8a111d6c"},
        {ColourDepth::ansi16, GlyphEncoding::ascii, 0xdce047a8227b52b0u, 61881,
         "222444dc57a666ea757471fa39851209dd802376c073fb096f1dd1188a585e80d204411e6bb4e0d2"
         "222222bdd3d335611eeebe0041544d81a7a32103667b0fa6677a9e84a522553b7016e6ded2fffe0c"
         "ff55ff39199ef4417cc7fbbb694673cecdf00f855df1cc835d1f9ea73c5004e799e0bb8888bcc992"
         "f22113f3555244116c65c7780a92442402ffcd45b3479950333dbc11803aff33ea05dd7770ee7702"
         "59550922964aaa0306065d3e2262995511ccc55e8e7ff11222efe004ee14de38a891f5f7d2055d6a"
         "55cbb834448f82bc2a727973343b59592202bbcb0ddafff88c138103849cdd8af7f3f457e9222d5f"},
        {ColourDepth::xterm256, GlyphEncoding::utf8, 0x688141bc695961b8u, 104730,
         "4446666aa52322e047ea1c1537c1d11e22864f1bd583790cd4255eebbbe7eb5a62dccaa5599e91c0"
         "444444f6609ca76999994b79635e0fe3b1ddf38e77824adc855128a1fe6c5557ab393454fcfffb01"
         "bbbb6609499a70bad9982d008374206663022e4111a5ee11e1ab4d53d98c32342225aa4333e1166c"
         "b11ff953ffb6ccbb3c38d77a8335665a1033b807f523bbc7fff364441eac11a8ada8d5222f87ee03"
         "2022edffd81fff5316021b08aa30bbdd66111cca2a72eaa7722a200c2257ef79c4790e322a4bb608"
         "22e33633a8378e40ad4a22377d06096eee05005e9dda622ccfea193db2ef226961d8237e01aaad10"},
        {ColourDepth::xterm256, GlyphEncoding::ascii, 0x2278c18f2328b16du, 75594,
         "000999226241aa00da63be08ed0c368e226a4cf67b9a61bbdbaaa4422597935c138cc33f2220da9a"
         "000000e222d429e99777aebf0c0e527f6288ac1c99f57e1b100bd700071aaab738e1332a7ceee44b"
         "ff00aacbabbe7e9fd444d2aa40f0c94e44ecc3e337bc99d008271361236aeef17774dd3cccdbbbb9"
         "f77660d7666233334f4ec33b251133115baa0c8908d722b3111c78226e2d220662e401666012ee3f"
         "78776e00ea7ddd107749d5f455ebcc44ff777dd4b496beeaad959aa7334312bba13cbc0901d77a55"
         "77acc20547be76efafba363776b9dca51149ff98f447088dd52d7b325ce94439b6a03b7139888dd5"},
        {ColourDepth::trueColour, GlyphEncoding::utf8, 0x1fa140b84f1d2a01u, 120196,
         "bbbaaac9984500f90be419f7b2f43552ddbbfbddb0b7efa324611aadd51c115efb4aabb7b2261cf4"
         "bbbbbbcee4170f044bbb77fd6201e974b4a9e346bbae88fb9559e4e74a3c113e38f83d2712777e21"
         "993333fc5cce7f5d1bb1c222737154e4ed02289ee4beee29fa2f0dff939157d3aa89dd7444beeeec"
         "94499a54ccdc00ee5d5e066928d5335f6766b4b699d9663c111675dd5a8f00fd489e85fffd18dd76"
         "a9aa8dbbd1afffca02125fb266bd55005577766696ca03399b3b3ff1bb90d02275243c3e25777adc"
         "aa2664454c6b981af03fc6077227c8a2bbd84423599610000acc4d275023220839fda4bb944443c7"},
        {ColourDepth::trueColour, GlyphEncoding::ascii, 0x6efb7869d5722f12u, 91031,
         "ddd77769344bddefcc128e0e5fa965a10062e13fac7e2542bec33eecc7bbb9a4c6cccccdbaa07644"
         "dddddd8dd22ecd988cccc2e38130ceb9ded2c85f22ef9787b880f179a4c4bbb599db84f01d999263"
         "aaddbb99f999d26fd5527b44421c017779aaa4822649005c5265f9375cc53b59cca6dd1444144003"
         "accaa0bfdd90bb338d8e93392ad51158b7446624a462ddfceee985aab9cc44f0ad20c6777f4c44b0"
         "2d22659950a8883c4699f962ee5722ccccddd8804042bcc114787ffc220bb6c74fef163ce26aa3e1"
         "22699023b929b382919931f33696c560335e44dc7ffe1aaffdc1f53baef8eec2544a8fd67f0007e7"},
        {ColourDepth::monochrome, GlyphEncoding::utf8, 0x7293d5414f513d09u, 82429,
         "999fff45ece1ff5dbc71d189dac61c3c22aac6d4671bc46e5959999553535f4831faa336abbdc356"
         "999999aff907614ee99934f0926486dad68d06932237a411c224bfb5cfc90014cd4efeb117111a37"
         "553377ff7ff0e9f85cc965aa9cfacfd8d3511c5bbcbdddf6a271b2a940aa5970aa0877d000e11ee9"
         "588ee9b111c36666afadfff6d3299997c6dd59331c928802111982ee446aff377bedea666533aa0a"
         "b2bbc000005ddd9a605f7f9e7753ff99ee888226968c7ee66afdf665556e7b4986efae445f633ad5"
         "bbe22d43b6d00faafcff22cff4062ad1cc8d226a166d2557767685d8981444f3f0d74ded7dbbb302"},
        {ColourDepth::monochrome, GlyphEncoding::ascii, 0x5ed58380e11cd064u, 53377,
         "777cccdff737776811b91fcdfed421da88beea99ca601a2c981aadd11c9693b7540cccc32dd0d81c"
         "777777aeed2a6e200dddae3025600cade034579abb98a15afff6f88ae34b0006fdecc0157e7770dd"
         "bb66337a8aae9d44855481883f099e1c1ec66beeeef8336722227fc093446dc566a3eee888911aab"
         "b994483111c5dd996869aaa7b9d599579c22751608824443444c0422178033770d35cdccc32f11bb"
         "171139ee9ee666dfa95baf4ebb2b6655ccaaaff23234755dd36a688211a602dee09c26ee9797732d"
         "11355200832ac4d01521064aad7e4fb10021eeedabb8b1144f520f5f64b277627fed59ffb7fffc05"},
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
        constexpr uint64_t hashStart = 0xCBF29CE484222325u;
        uint64_t screens = hashStart;
        size_t bytes = 0;
        std::string digits;
        std::string firstDiffering;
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
                    digits += digitOf(screenHash(hashStart, terminal));
                    size_t screen = digits.size() - 1;
                    if (firstDiffering.empty() && record.digits[screen] != digits[screen])
                        firstDiffering = "window " + std::to_string(window.columns) + "x" +
                                         std::to_string(window.rows) +
                                         (returns ? " with" : " without") +
                                         " line feeds that return, step " + std::to_string(step);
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
            << "depth " << int(record.depth) << " encoding " << int(record.encoding)
            << ", the first screen to differ: "
            << (firstDiffering.empty() ? "none by its digit" : firstDiffering) << "\n{0x"
            << std::hex << screens << "u, " << std::dec << bytes << "," << asLiterals(digits)
            << "}";
        EXPECT_LE(bytes, record.bytes + record.bytes / 20) << "depth " << int(record.depth);
    }
}
