// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "platform/files.h"
#include "screen_files_fixture.h"

#include <algorithm>
#include <cstring>

namespace {

// Clicks through the saved game chooser and its quit question and checks both the number that
// comes back and the cells that are drawn. A test writes its save files and queues its clicks, and
// only then calls the chooser, which goes on until a game is chosen, quitting is confirmed or the
// script runs out. The places below are fixed cells, given as row and column, so a change to the
// layout of the screen must be followed here.
constexpr Place editGame{4, 65};
constexpr Place quitEditor{9, 65};
constexpr Place answerYes{17, 37};
constexpr Place answerNo{18, 37};
constexpr int firstListRow = 3; // line 1 while the window stands at the top
constexpr int textColumn = 12;
constexpr uint8_t selectedAttr = 0x07;
constexpr uint8_t normalAttr = 0x70;

Place gameLine(int line) {
    return {firstListRow + line - 1, textColumn + 2};
}

// The text has 14 characters for each number from 1 to 999, and the column sums in the tests
// depend on that width.
std::string numbered(int n) {
    char description[32];
    snprintf(description, sizeof description, "Saved game %03d", n);
    return description;
}

void writeNumberedSaves(int count) {
    for (int n = 1; n <= count; ++n)
        writeSave(n, numbered(n));
}

int16_t chosenGame() {
    int16_t game = -100;
    EXPECT_FALSE(runsOutOfScript([&] { game = chooseSavedGame(); }));
    return game;
}

using SavedGameChooserTest = ScreenFilesTest;

TEST_F(SavedGameChooserTest, ListsTheSavedGamesUpToTheFirstGap) {
    writeSave(1, "Harbour");
    writeSave(2, "");
    writeSave(4, "Behind the gap");
    click(editGame.row, editGame.column);

    EXPECT_EQ(chosenGame(), 1);
    EXPECT_EQ(scripted::textAt(3, textColumn, 7), "Harbour");
    EXPECT_EQ(scripted::attributeAt(3, textColumn), selectedAttr);
    // Saved game 2 exists with an empty description, so it gets a blank line of its own. Row 5 is
    // blank for another reason: the list ends at the missing game 3 and does not reach 4.
    EXPECT_EQ(scripted::textAt(4, textColumn, 7), std::string(7, ' '));
    EXPECT_EQ(scripted::attributeAt(4, textColumn), normalAttr);
    EXPECT_EQ(scripted::textAt(5, textColumn, 9), std::string(9, ' '));
    // Two lines, so "Harbour" is the longest: 12 columns from column 10.
    EXPECT_EQ(scripted::characterAt(2, 10), 0xDA);
    EXPECT_EQ(scripted::characterAt(2, 21), 0xBF);
    EXPECT_EQ(scripted::characterAt(24, 21), 0xD9);
    EXPECT_EQ(scripted::characterAt(2, 22), 0xB0);
}

TEST_F(SavedGameChooserTest, AnEmptyDescriptionCanBeChosen) {
    writeSave(1, "First");
    writeSave(2, "");
    clickAll({gameLine(2), editGame});
    EXPECT_EQ(chosenGame(), 2);
}

TEST_F(SavedGameChooserTest, WithoutSavedGameOneTheProgramEndsWithAMessage) {
    writeSave(2, "Only the second");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No saved games present in current directory.\n\nPress a key...\n");
    EXPECT_EQ(scripted::characterAt(3, 10), ' ');
}

TEST_F(SavedGameChooserTest, InADirectoryTheUserNamedTheMessageNamesIt) {
    writeSave(2, "Only the second");
    // The literal holds a backslash and the digits 033, not an escape character, and the message
    // must print them as they are.
    platform::setNamedDirectory("/home/user/saves\\033");
    testing::internal::CaptureStdout();
    EXPECT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    // The named directory outlasts the call, so it is taken back before a later test could find it
    // in its messages.
    platform::setNamedDirectory(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No saved games present in /home/user/saves\\033.\n\nPress a key...\n");
}

size_t displaysShownNow() {
    const auto& log = scripted::callLog();
    return static_cast<size_t>(std::count(log.begin(), log.end(), "showDisplayMemoryNow"));
}

TEST_F(SavedGameChooserTest, FromTheFiftiethGameOnTheBackgroundCountsThemAsTheyAreRead) {
    writeNumberedSaves(49);
    click(quitEditor.row, quitEditor.column);
    EXPECT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    EXPECT_EQ(displaysShownNow(), 0u);

    // The reset leaves the 49 files in place, so two more make 51.
    scripted::reset();
    writeSave(50, numbered(50));
    writeSave(51, numbered(51));
    click(quitEditor.row, quitEditor.column);
    EXPECT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    // Once as they are counted, once as they are read: the clock stood still.
    EXPECT_EQ(displaysShownNow(), 2u);
    EXPECT_EQ(scripted::textShownNowAt(2, 10, 31), "Reading saved games... 50 of 51");
    // Then the row is the background's again, under and beside the list's frame.
    EXPECT_EQ(scripted::characterAt(2, 10), 0xDA);
    EXPECT_EQ(scripted::characterAt(2, 28), 0xBF);
    // The count was 31 cells long, columns 10 to 40, and the frame covers it up to 28. Columns 29
    // to 40 had to be restored; the loop goes on to 49 to see past its end.
    for (int column = 29; column < 50; ++column) {
        EXPECT_EQ(scripted::characterAt(2, column), 0xB0) << column;
        EXPECT_EQ(scripted::attributeAt(2, column), 0x9F) << column;
    }
}

TEST_F(SavedGameChooserTest, MoreThanTwentyOneSavedGamesScroll) {
    writeNumberedSaves(30);
    const Place downArrow{23, 28}; // "Saved game 030" is 14 long, the list 19 wide
    // 25 clicks take the selection from game 1 to 26. The window has 21 lines, so with 26 on the
    // last one the first is 26 - 20 = 6.
    for (int i = 0; i < 25; ++i)
        click(downArrow.row, downArrow.column);
    click(editGame.row, editGame.column);

    EXPECT_EQ(chosenGame(), 26);
    EXPECT_EQ(scripted::textAt(3, textColumn, 14), numbered(6));
    EXPECT_EQ(scripted::textAt(23, textColumn, 14), numbered(26));
    EXPECT_EQ(scripted::attributeAt(23, textColumn), selectedAttr);
}

TEST_F(SavedGameChooserTest, AllNineHundredNinetyNineAreListedAndNoMore) {
    writeNumberedSaves(999);
    writeFile("DRAV_1000.SAV", saveBytes(1000, "Beyond the last number", inventoryOf({})));
    // Going from game 1 to 999 takes 998 steps; the button is held for 4040 reads, enough to come
    // to the end and press on there. The release that follows lets the next click begin as a press
    // of its own.
    scripted::holdAtCell(23, 28, 1, 4 * 1010);
    scripted::queueMouseAtCell(23, 28, 0);
    click(editGame.row, editGame.column);

    EXPECT_EQ(chosenGame(), 999);
    EXPECT_EQ(scripted::textAt(3, textColumn, 14), numbered(979));
    EXPECT_EQ(scripted::textAt(23, textColumn, 14), numbered(999));
}

TEST_F(SavedGameChooserTest, TheQuitQuestionSelectsNoAnswerAndTheChooserDoesNotReact) {
    writeNumberedSaves(3);
    clickAll({quitEditor, editGame, gameLine(3)});

    EXPECT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    EXPECT_EQ(scripted::textAt(14, 26, 27), "Do you really want to quit?");
    EXPECT_EQ(scripted::attributeAt(14, 26), 0x1F);
    EXPECT_EQ(scripted::textAt(17, 37, 3), "Yes");
    EXPECT_EQ(scripted::textAt(18, 37, 2), "No");
    EXPECT_EQ(scripted::attributeAt(17, 37), 0xF0);
    EXPECT_EQ(scripted::attributeAt(18, 37), 0xF0);
    EXPECT_EQ(scripted::attributeAt(4, 62), 0xF0); // "Edit game" not pressed
    EXPECT_EQ(scripted::attributeAt(firstListRow, textColumn), selectedAttr);
}

TEST_F(SavedGameChooserTest, NoBringsBackTheChooserExactlyWithItsSelection) {
    writeNumberedSaves(3);
    click(gameLine(2).row, gameLine(2).column);
    idle();
    ASSERT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    std::vector<Cell> before(scripted::display(), scripted::display() + screenCells);

    clickAll({gameLine(2), quitEditor, answerNo});
    idle();
    ASSERT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    std::vector<Cell> after(scripted::display(), scripted::display() + screenCells);
    EXPECT_EQ(after, before);

    // An equal display does not prove that the selection behind it is intact; choosing with "Edit
    // game" does.
    clickAll({gameLine(2), quitEditor, answerNo, editGame});
    EXPECT_EQ(chosenGame(), 2);
}

TEST_F(SavedGameChooserTest, TheAnswerListsArrowCellsDuringTheQuestion) {
    struct Case {
        Place press;
        bool quits;
    };
    const Case cases[] = {
        {answerYes, true},
        {{18, 42}, true},  // down arrow beside "No": selects line 1, "Yes"
        {{17, 42}, false}, // up arrow beside "Yes": nothing is selected to move
        {answerNo, false},
    };
    writeNumberedSaves(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "press at " << c.press.row << "," << c.press.column);
        theMouse.hide();
        scripted::reset();
        theMouse.show();
        clickAll({quitEditor, c.press});
        int16_t game = -100;
        bool ranOut = runsOutOfScript([&] { game = chooseSavedGame(); });
        // Only Yes makes the chooser return, with 0. After No, or an arrow with nothing to move,
        // it goes on waiting and the script runs out.
        EXPECT_EQ(ranOut, !c.quits);
        if (c.quits) {
            EXPECT_EQ(game, 0);
        }
    }
}

TEST_F(SavedGameChooserTest, ALineFeedInADescriptionKeepsEveryGameOnItsOwnLine) {
    writeSave(1, "two\nlines");
    writeSave(2, "second\n");
    writeSave(3, "third");
    clickAll({gameLine(3), editGame});

    EXPECT_EQ(chosenGame(), 3);
    // The line feed is drawn as character 0x14 and so cannot break the line; the blank row 6 shows
    // that three games take just three lines.
    EXPECT_EQ(scripted::textAt(3, textColumn, 9), "two\x14lines");
    EXPECT_EQ(scripted::textAt(4, textColumn, 7), "second\x14");
    EXPECT_EQ(scripted::textAt(5, textColumn, 5), "third");
    EXPECT_EQ(scripted::textAt(6, textColumn, 5), "     ");
}

// The list ends at column 59, before the buttons, however long a description
// is: the buttons stay in view and take their clicks. The file is not touched.
TEST_F(SavedGameChooserTest, ALongDescriptionIsCutSoThatTheListEndsBeforeTheButtons) {
    std::string letters;
    for (int i = 0; i < 80; ++i)
        letters += static_cast<char>('A' + i % 26);
    const std::string cutMark = "\xAF";
    // The list starts at column 10 and is 5 columns wider than its longest line, so 44 letters end
    // it at 10 + 44 + 5 - 1 = 58 and 45 at 59, the limit. From 46 on, 44 letters and the mark fill
    // the same 45 cells.
    struct {
        size_t length;
        std::string shown;
        int rightFrameColumn;
    } const cases[] = {
        {44, letters.substr(0, 44), 58},           {45, letters.substr(0, 45), 59},
        {46, letters.substr(0, 44) + cutMark, 59}, {66, letters.substr(0, 44) + cutMark, 59},
        {80, letters.substr(0, 44) + cutMark, 59}, // all 80 bytes, no NUL
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        GlobalScreenTest::SetUp();
        writeSave(1, letters.substr(0, c.length));
        writeSave(2, "short");
        const std::vector<uint8_t> stored = readFile(saveName(1));
        // The line on the buttons' rows first, then both buttons.
        clickAll({gameLine(1), quitEditor, answerNo, gameLine(2), gameLine(1), editGame});

        EXPECT_EQ(chosenGame(), 1);
        EXPECT_EQ(scripted::textAt(3, textColumn, 46),
                  c.shown + std::string(46 - c.shown.size(), ' '));
        EXPECT_EQ(scripted::characterAt(2, c.rightFrameColumn), 0xBF);
        EXPECT_EQ(scripted::characterAt(2, c.rightFrameColumn + 1), 0xB0);
        EXPECT_EQ(scripted::textAt(4, 62, 9), "Edit game");
        EXPECT_EQ(scripted::textAt(9, 62, 11), "Quit editor");
        EXPECT_EQ(scripted::characterAt(2, 9), 0xB0);
        EXPECT_EQ(readFile(saveName(1)), stored);
    }
}

// After a save or a discard the chooser opens on the game just edited, with
// the window moved to show it; a number past the last game gives the last.
TEST_F(SavedGameChooserTest, OpensWithTheGivenGameSelectedAndInView) {
    writeNumberedSaves(30);
    struct Case {
        int16_t given;
        int16_t chosen;
        int row;
    };
    // The window moves only as far as it must, so game 25 stands on the last row, 23, with game 5
    // at the top. Game 2 needs no move and stays on row 4; 31 does not exist and gives 30.
    for (const Case& c : {Case{2, 2, 4}, Case{25, 25, 23}, Case{30, 30, 23}, Case{31, 30, 23}}) {
        SCOPED_TRACE(c.given);
        click(editGame.row, editGame.column);
        int16_t game = -100;
        EXPECT_FALSE(runsOutOfScript([&] { game = chooseSavedGame(c.given); }));
        EXPECT_EQ(game, c.chosen);
        EXPECT_EQ(scripted::textAt(c.row, textColumn, 14), numbered(c.chosen));
        EXPECT_EQ(scripted::attributeAt(c.row, textColumn), selectedAttr);
    }
}

} // namespace
