// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/glyph_set.h"
#include "platform/glyph_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

namespace {

using Bitmap = std::array<uint8_t, glyphHeight>;

// Glyphs lie one after another in glyphSet, glyphHeight bytes each with the top row first, so with
// 16 rows code 2 starts at byte 32. The code is not range checked, so a caller must pass one the
// set holds.
Bitmap glyph(int code) {
    Bitmap rows;
    memcpy(rows.data(), glyphSet + code * glyphHeight, glyphHeight);
    return rows;
}

// Turns the rows into text such as "00 18 FF", so that a failed comparison prints the whole shape
// and can be held against the tables.
std::string hex(const Bitmap& rows) {
    std::string text;
    for (uint8_t row : rows) {
        // Two digits, the space and the terminating NUL take exactly four bytes.
        char byte[4];
        snprintf(byte, sizeof byte, "%02X ", row);
        text += byte;
    }
    // Drops the space after the last row, which the expected strings do not have.
    text.pop_back();
    return text;
}

// The bitmap must be spelled just as hex() writes it: upper-case digits, one space between rows
// and none at the end, since the two are compared as strings.
struct DrawnGlyph {
    int code;
    const char* bitmap;
};

// The shapes the screens are built from, exactly as they must be.
constexpr DrawnGlyph drawnGlyphs[] = {
    {24, "00 00 18 3C 7E 18 18 18 18 18 18 18 00 00 00 00"},
    {25, "00 00 18 18 18 18 18 18 18 7E 3C 18 00 00 00 00"},
    {127, "FF 81 81 BD BD 5A 24 18 18 24 42 81 BD BD 81 FF"},
    {176, "00 89 00 49 00 91 00 92 00 89 00 49 00 91 00 92"},
    {179, "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18"},
    {185, "18 18 18 18 18 18 30 E0 30 18 18 18 18 18 18 18"},
    {186, "18 18 18 18 18 18 18 18 18 18 18 18 18 18 18 18"},
    {187, "00 00 00 00 00 00 00 E0 30 18 18 18 18 18 18 18"},
    {188, "18 18 18 18 18 18 30 E0 00 00 00 00 00 00 00 00"},
    {191, "00 00 00 00 00 00 00 F8 18 18 18 18 18 18 18 18"},
    {192, "18 18 18 18 18 18 18 1F 00 00 00 00 00 00 00 00"},
    {196, "00 00 00 00 00 00 00 FF 00 00 00 00 00 00 00 00"},
    {200, "18 18 18 18 18 18 0C 07 00 00 00 00 00 00 00 00"},
    {201, "00 00 00 00 00 00 00 07 0C 18 18 18 18 18 18 18"},
    {202, "18 18 18 18 18 18 3C E7 00 00 00 00 00 00 00 00"},
    {203, "00 00 00 00 00 00 00 C3 66 3C 18 18 18 18 18 18"},
    {204, "18 18 18 18 18 18 0C 07 0C 18 18 18 18 18 18 18"},
    {205, "00 00 00 00 00 00 00 FF 00 00 00 00 00 00 00 00"},
    {206, "18 18 18 18 18 3C 66 C3 66 3C 18 18 18 18 18 18"},
    {217, "18 18 18 18 18 18 18 F8 00 00 00 00 00 00 00 00"},
    {218, "00 00 00 00 00 00 00 1F 18 18 18 18 18 18 18 18"},
    {219, "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF"},
    {0, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {32, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
    {255, "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
};

TEST(GlyphSet, DrawnGlyphsAreExact) {
    for (const DrawnGlyph& drawn : drawnGlyphs)
        EXPECT_EQ(hex(glyph(drawn.code)), drawn.bitmap) << "code " << drawn.code;
}

TEST(GlyphSet, MixedSingleAndDoubleBoxCharactersShowTheX) {
    // These eighteen codes share one picture, a diagonal cross: 81 lights the two outermost pixels
    // of a row and 18 the two middle ones, with each step two rows high.
    constexpr int mixed[] = {181, 182, 183, 184, 189, 190, 198, 199, 207,
                             208, 209, 210, 211, 212, 213, 214, 215, 216};
    for (int code : mixed)
        EXPECT_EQ(hex(glyph(code)), "81 81 42 42 24 24 18 18 18 18 24 24 42 42 81 81")
            << "code " << code;
}

// Each flag says whether an arm runs from the middle of the cell to that edge; the expected bitmap
// is computed from the four flags alone.
struct SingleBox {
    int code;
    bool up, down, left, right;
};

// Square corners and joins: a two-pixel vertical stroke in columns 4 and 5 and
// a one-pixel horizontal stroke in row 8, each arm reaching the cell's edge.
TEST(GlyphSet, SingleLineBoxCharactersFollowTheStrokeRule) {
    constexpr SingleBox boxes[] = {
        {179, true, true, false, false}, {180, true, true, true, false},
        {191, false, true, true, false}, {192, true, false, false, true},
        {193, true, false, true, true},  {194, false, true, true, true},
        {195, true, true, false, true},  {196, false, false, true, true},
        {197, true, true, true, true},   {217, true, false, true, false},
        {218, false, true, false, true},
    };
    for (const SingleBox& box : boxes) {
        Bitmap expected{};
        // Array rows count from 0, so rows 0 to 6 belong to the upper arm, 8 and below to the
        // lower arm, and row 7 is where all arms meet.
        for (int row = 0; row < 7; ++row)
            expected[row] = box.up ? 0x18 : 0x00;
        for (int row = 8; row < glyphHeight; ++row)
            expected[row] = box.down ? 0x18 : 0x00;
        // F8 covers columns 1 to 5 and 1F columns 4 to 8, so both include the vertical stroke and
        // together give FF. Code 191, down and left, gets 18 | F8 = F8; code 179, with no side
        // arm, keeps 18.
        expected[7] = static_cast<uint8_t>(((box.up || box.down) ? 0x18 : 0) |
                                           (box.left ? 0xF8 : 0) | (box.right ? 0x1F : 0));
        EXPECT_EQ(hex(glyph(box.code)), hex(expected)) << "code " << box.code;
    }
}

// Only the straight strokes are equal. Double corners keep their own rounded shapes, such as 187
// with E0 30 where the single corner 191 has F8 18.
TEST(GlyphSet, DoubleLinesAreDrawnAsSingleLines) {
    EXPECT_EQ(glyph(glyphDoubleVertical), glyph(glyphLightVertical));
    EXPECT_EQ(glyph(glyphDoubleHorizontal), glyph(glyphLightHorizontal));
}

// The ordinary shapes come from a font: a few sanity checks that they are
// there and distinct, not their exact pixels.
TEST(GlyphSet, OrdinaryGlyphsArePresentAndDistinct) {
    // Value-initialised to zero rows, so a single lit pixel is enough for a glyph to count as
    // present.
    const Bitmap blank{};
    constexpr int ordinary[] = {1, 2, 3, 'A', 'B', 'a', '0', '~', 177, 178, 224, 254};
    for (int code : ordinary)
        EXPECT_NE(glyph(code), blank) << "code " << code;
    EXPECT_NE(glyph('A'), glyph('B'));
    EXPECT_NE(glyph('O'), glyph('0'));
    EXPECT_NE(glyph('l'), glyph('1'));
    EXPECT_NE(glyph(177), glyph(178));
}

TEST(GlyphSet, LowerHalfBlockFillsTheLowerHalfOnly) {
    Bitmap lowerHalf = glyph(220);
    // With 16 rows the halves meet between rows 7 and 8.
    for (int row = 0; row < glyphHeight / 2; ++row)
        EXPECT_EQ(lowerHalf[row], 0x00) << "row " << row;
    for (int row = glyphHeight / 2; row < glyphHeight; ++row)
        EXPECT_EQ(lowerHalf[row], 0xFF) << "row " << row;
}

} // namespace
