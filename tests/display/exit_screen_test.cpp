// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/exit_screen.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"

#include <gtest/gtest.h>

namespace {

// Checks the exit screen's cell data against its layout: a shaded frame, a rule at top and bottom
// inside it, the message between them and blank rows below. Two accessors turn rows and columns
// counted from 1 into byte offsets, and areaOf decides which rules a cell must meet. Further tests
// look at the message's text and colours and at the blink bit.
uint8_t characterAt(int row, int column) {
    // Two bytes a cell, character first: row 20, column 3 is (19 * 80 + 2) * 2 = 3044, with its
    // attribute at 3045.
    return exitScreen[((row - 1) * screenColumns + (column - 1)) * 2];
}

uint8_t attributeAt(int row, int column) {
    return exitScreen[((row - 1) * screenColumns + (column - 1)) * 2 + 1];
}

enum class Area { Frame, Rule, Message, Below };

Area areaOf(int row, int column) {
    // The order of the tests matters: rows below 20 have no side frame, and in rows 2 and 19 the
    // outer three columns belong to the frame, not the rule.
    if (row > 20)
        return Area::Below;
    if (row == 1 || row == 20 || column <= 3 || column >= 78)
        return Area::Frame;
    if (row == 2 || row == 19)
        return Area::Rule;
    return Area::Message;
}

bool isMessageAttribute(uint8_t attribute) {
    return attribute == attrWhiteOnBlue || attribute == attrYellowOnBlue ||
           attribute == attrLightCyanOnBlue;
}

TEST(ExitScreen, EveryCellBelongsToItsArea) {
    for (int row = 1; row <= screenRows; ++row) {
        for (int column = 1; column <= screenColumns; ++column) {
            SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
            uint8_t character = characterAt(row, column);
            uint8_t attribute = attributeAt(row, column);
            switch (areaOf(row, column)) {
            case Area::Frame:
                EXPECT_EQ(character, glyphLightShade);
                EXPECT_EQ(attribute, attrLightCyanOnCyan);
                break;
            case Area::Rule:
                EXPECT_EQ(character, glyphLightHorizontal);
                EXPECT_EQ(attribute, attrLightBlueOnBlue);
                break;
            case Area::Message:
                EXPECT_TRUE(character >= 0x20 && character < 0x7F);
                EXPECT_TRUE(isMessageAttribute(attribute));
                break;
            case Area::Below:
                EXPECT_EQ(character, glyphSpace);
                EXPECT_EQ(attribute, attrWhiteOnBlack);
                break;
            }
        }
    }
}

TEST(ExitScreen, MessageHasTextWithSomeWordsPickedOut) {
    int letters = 0, highlighted = 0;
    for (int row = 3; row <= 18; ++row) {
        for (int column = 4; column <= 77; ++column) {
            if (characterAt(row, column) != glyphSpace)
                ++letters;
            if (attributeAt(row, column) != attrWhiteOnBlue)
                ++highlighted;
        }
    }
    EXPECT_GT(letters, 40);
    EXPECT_GT(highlighted, 0);
    // Compared with the non-blank cells, so the highlight has to remain the exception.
    EXPECT_LT(highlighted, letters);
}

TEST(ExitScreen, NothingBlinks) {
    // Attributes are the odd bytes. The program's shut-down turns blinking on, so bit 7 set here
    // would make the cell blink rather than brighten its background.
    for (int i = 1; i < screenBytes; i += 2)
        EXPECT_EQ(exitScreen[i] & 0x80, 0) << "cell " << i / 2;
}

} // namespace
