// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/item_search.h"
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "key_support.h"
#include "support/case_names.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace keys;

// Runs the screens on scripted input and checks two things: finding an item in the picker by
// typing its name, and the panel that lists a screen's keys. A test first queues its whole script
// of keys, pointer positions and pauses, then calls the screen, which reads it until the screen
// returns or the script runs out. runsOutOfScript tells the two apart: true means that the screen
// was still waiting, and its display can then be examined. Script and display are shared, so a
// test that runs several screens resets them in between.
constexpr ItemId teddyBear = 98; // Misc
constexpr uint16_t f1 = keystroke(platform::scanF1, 0);
constexpr uint16_t backspace = keystroke(platform::scanBackspace, platform::characterBackspace);
// Not keys: the pointer resting while the clock moves on, a whole pause or
// half of one.
constexpr uint16_t pause = 0xFFFF;
// play() looks for these two values before it types a step, so no keystroke in a script may have
// either of them.
constexpr uint16_t shortPause = 0xFFFE;

// '?' needs its own scan code: the default of character() counts from '1' and would give 0x3F -
// 0x31 + 2 = 0x10, the scan code of q.
uint16_t typed(char c) {
    return c == '?' ? keystroke(0x35, '?') : character(c);
}

// The keys typed, a character for each letter of the words, and pauses.
void play(const std::vector<uint16_t>& steps) {
    idle();
    for (uint16_t step : steps) {
        if (step == pause || step == shortPause) {
            // The picker's rounds follow the clock as well while letters
            // count: a short pause leaves room for them.
            uint32_t ticks = step == pause ? ItemSearch::pauseTicks : ItemSearch::pauseTicks / 2;
            // The tick count stands where other calls give the number of pointer reads. Half of it
            // falls short of a whole pause, so the letters typed so far still count.
            scripted::queueMouseAtCell(1, 1, 0, ticks, 1);
        } else {
            scripted::typeKeystroke(step);
        }
        idle();
    }
}

// Each character gets the one scan code 0x1E, be it a letter, a space or a bracket, so a word is
// found only if the picker goes by the character byte.
std::vector<uint16_t> letters(const char* word) {
    std::vector<uint16_t> keys;
    for (const char* p = word; *p != '\0'; ++p)
        keys.push_back(keystroke(0x1E, static_cast<uint8_t>(*p)));
    return keys;
}

// Joins the parts in order. In the calls a braced {enter} becomes a vector holding that one key,
// as braces choose the initializer-list constructor over the one that takes a size.
std::vector<uint16_t> keysOf(std::initializer_list<std::vector<uint16_t>> parts) {
    std::vector<uint16_t> keys;
    for (const std::vector<uint16_t>& part : parts)
        keys.insert(keys.end(), part.begin(), part.end());
    return keys;
}

struct FindCase {
    const char* what;
    std::vector<uint16_t> keys;
    ItemId result;
};

void PrintTo(const FindCase& c, std::ostream* out) {
    *out << c.what;
}

class TypeToFind : public GlobalScreenTest, public ::testing::WithParamInterface<FindCase> {};

// The picker opens on Misc at the teddy bear each time.
TEST_P(TypeToFind, FindsTheItemByName) {
    play(GetParam().keys);
    ItemId slot = teddyBear;
    EXPECT_FALSE(runsOutOfScript([&] { pickItem(slot); }));
    EXPECT_EQ(slot, GetParam().result) << itemName(slot);
}

// From Misc, w gives 31 and wa gives 170, but an a that counts alone gives 169, so the number
// tells whether the letters were joined. In wza the z matches nothing and is dropped, so the a
// extends the w and gives 170 again. The first Escape only clears the letters; the second one
// discards and the slot still holds teddyBear. In the last case the letters find item 60 in Food,
// and Right moves on to Flasks, whose first item is 18.
INSTANTIATE_TEST_SUITE_P(
    Keys, TypeToFind,
    ::testing::Values(
        FindCase{"a letter: the first of the category shown", keysOf({letters("w"), {enter}}), 31},
        FindCase{"each letter narrows", keysOf({letters("wa"), {enter}}), 170},
        FindCase{"either case", keysOf({letters("WA"), {enter}}), 170},
        FindCase{"Backspace takes a letter away", keysOf({letters("wa"), {backspace, enter}}), 31},
        FindCase{"Backspace of the last letter keeps the item",
                 keysOf({letters("w"), {backspace, enter}}), 31},
        FindCase{"a pause starts afresh", keysOf({letters("w"), {pause}, letters("a"), {enter}}),
                 169},
        FindCase{"a shorter one does not",
                 keysOf({letters("w"), {shortPause}, letters("a"), {enter}}), 170},
        FindCase{"Escape starts afresh", keysOf({letters("w"), {escape}, letters("a"), {enter}}),
                 169},
        FindCase{"Escape with no letters is Discard changes",
                 keysOf({letters("w"), {escape, escape}}), teddyBear},
        FindCase{"a name in another category", keysOf({letters("o"), {enter}}), 0},
        FindCase{"narrowed into another category", keysOf({letters("or"), {enter}}), 60},
        FindCase{"the category shown first", keysOf({letters("c"), {enter}}), 113},
        FindCase{"then the others in the buttons' order", keysOf({letters("ch"), {enter}}), 29},
        FindCase{"spaces, apostrophes and brackets go on",
                 keysOf({letters("alchemist's m"), {enter}}), 13},
        FindCase{"a name that starts with a bracket", keysOf({letters("(h"), {enter}}), 81},
        FindCase{"no match: nothing changes", keysOf({letters("z"), {enter}}), teddyBear},
        FindCase{"no match: the letter is not taken", keysOf({letters("wza"), {enter}}), 170},
        FindCase{"digits keep choosing categories", keysOf({letters("w"), {character('1'), enter}}),
                 0},
        FindCase{"and start afresh",
                 keysOf({letters("w"), {character('4')}, letters("a"), {enter}}), 10},
        FindCase{"the list's keys keep their meaning", keysOf({letters("w"), {down, enter}}), 61},
        FindCase{"Left and Right too", keysOf({letters("or"), {right, enter}}), 18}),
    nameOfCase<FindCase>);

class TypeToFindShown : public GlobalScreenTest {};

// The letters stand below the list while they count, and go once they no
// longer do, with nothing typed after them.
TEST_F(TypeToFindShown, TheLettersStandBelowTheListUntilThePause) {
    const std::string background(30, static_cast<char>(0xB0));
    struct Case {
        const char* what;
        std::vector<uint16_t> keys;
        std::string caption, shown;
    } cases[] = {
        {"typed", letters("or"), "Food", "Find: or"},
        {"after Backspace", keysOf({letters("or"), {backspace}}), "Food", "Find: o"},
        {"after the pause", keysOf({letters("or"), {pause}}), "Food", ""},
        {"after Escape", keysOf({letters("or"), {escape}}), "Food", ""},
        {"after a category key", keysOf({letters("or"), {character('3')}}), "Rocks", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scripted::reset();
        theMouse.show();
        play(c.keys);
        ItemId slot = teddyBear;
        ASSERT_TRUE(runsOutOfScript([&] { pickItem(slot); }));
        EXPECT_EQ(scripted::textAt(2, 10, static_cast<int>(c.caption.size())), c.caption);
        std::string row = scripted::textAt(21, 10, 36);
        // All 36 cells are compared, so letters left over from before would show: "Find: or" takes
        // 8 cells and must be followed by 28 of the background.
        EXPECT_EQ(row, c.shown + std::string(36 - c.shown.size(), static_cast<char>(0xB0)));
    }
}

// F1 and ? show the keys of the screen in a panel; any key or a click closes
// it and does nothing else, and the screen is as it was before.
struct Screenful {
    const char* what;
    std::function<void()> run;
    std::vector<uint16_t> before; // keys that bring the screen to its state
    const char* helpLine;         // a text that its panel holds
};

// A copy of 25 rows of 80 cells, two bytes each for character and attribute, so 4000 bytes. The
// length is given because a zero byte must not end the string, and the copy outlasts the next run.
std::string wholeDisplay() {
    return std::string(reinterpret_cast<const char*>(scripted::display()), 4000);
}

// Where two displays first differ, or "" where they do not.
std::string firstDifference(const std::string& shown, const std::string& expected) {
    // Goes a cell at a time, so a differing attribute counts as much as a differing character.
    // Byte 322 gives row 322 / 160 + 1 = 3 and column 322 % 160 / 2 + 1 = 2. Both strings must
    // have the same length.
    for (size_t i = 0; i < shown.size(); i += 2) {
        if (shown.compare(i, 2, expected, i, 2) != 0)
            return "row " + std::to_string(i / 160 + 1) + " column " +
                   std::to_string(i % 160 / 2 + 1);
    }
    return "";
}

bool displayHolds(const char* text) {
    for (int row = 1; row <= 25; ++row) {
        if (scripted::textAt(row, 1, 80).find(text) != std::string::npos)
            return true;
    }
    return false;
}

class KeysHelp : public ScreenFilesTest {};

TEST_F(KeysHelp, ShowsTheScreensKeysUntilAKeyOrAClick) {
    writeSave(1, "first");
    writeSave(2, "second");
    Inventory inventory = inventoryOf({0, 1, 2});
    ItemId slot = teddyBear;
    const Screenful screens[] = {
        {"chooser", [] { chooseSavedGame(); }, {down}, "Quit editor"},
        {"quit question",
         [] { chooseSavedGame(); },
         {down, escape, down},
         "the highlighted answer"},
        {"editor", [&] { editInventory(inventory); }, {down}, "Discard changes"},
        {"picker", [&] { pickItem(slot); }, letters("or"), "0               Nothing"},
    };
    struct Opening {
        const char* what;
        uint16_t key;
        bool closedByClick;
    } openings[] = {{"F1, then a key", f1, false}, {"?, then a click", typed('?'), true}};
    for (const Screenful& screen : screens) {
        SCOPED_TRACE(screen.what);
        scripted::reset();
        theMouse.show();
        play(screen.before);
        ASSERT_TRUE(runsOutOfScript(screen.run));
        std::string without = wholeDisplay();
        EXPECT_FALSE(displayHolds("closes this panel"));
        for (const Opening& opening : openings) {
            SCOPED_TRACE(opening.what);
            scripted::reset();
            theMouse.show();
            play(keysOf({screen.before, {opening.key}}));
            ASSERT_TRUE(runsOutOfScript(screen.run));
            EXPECT_TRUE(displayHolds(screen.helpLine));
            EXPECT_TRUE(displayHolds("Any key or a click closes this panel."));
            // The terminal's own key: this machine, a PC's, has none.
            EXPECT_FALSE(displayHolds("Ctrl-L"));

            // The screen ended with the last script and cannot go on from there, so the same keys
            // bring it up again, and this time the panel is closed as well.
            scripted::reset();
            theMouse.show();
            play(keysOf({screen.before, {opening.key}}));
            if (opening.closedByClick) {
                click(12, 40);
                idle();
            } else
                play({enter});
            // Enter is a telling key to close with: if it were passed on, it would choose game 2,
            // answer Yes, give slot 2 or save the item, and the screen would return instead of
            // waiting.
            ASSERT_TRUE(runsOutOfScript(screen.run)) << "the closing key or click acted";
            EXPECT_EQ(firstDifference(wholeDisplay(), without), "");
        }
    }
}

// The panel asked for while a button is held, the pointer gone from the list
// line it pressed, opens once the button is released and stays.
TEST_F(KeysHelp, AskedWhileAButtonIsHeldOpensOnItsRelease) {
    writeSave(1, "first");
    writeSave(2, "second");
    idle();
    // The press is on the first line of the list; then the pointer moves, with the button still
    // down, to column 5, left of the list's frame.
    scripted::queueMouseAtCell(3, 12, 1, readsForEveryWidget);
    scripted::queueMouseAtCell(20, 5, 1, readsForEveryWidget);
    scripted::typeKeystroke(f1);
    scripted::queueMouseAtCell(20, 5, 1, readsForEveryWidget);
    ASSERT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    EXPECT_FALSE(displayHolds("closes this panel")) << "opened while the button is held";

    scripted::reset();
    theMouse.show();
    idle();
    scripted::queueMouseAtCell(3, 12, 1, readsForEveryWidget);
    scripted::queueMouseAtCell(20, 5, 1, readsForEveryWidget);
    scripted::typeKeystroke(f1);
    // The pointer rests at the same cell with the button up, and that release is what lets the key
    // typed earlier open the panel.
    idle(20, 5);
    ASSERT_TRUE(runsOutOfScript([] { chooseSavedGame(); }));
    EXPECT_TRUE(displayHolds("Any key or a click closes this panel."));
    EXPECT_TRUE(displayHolds("Quit editor"));
}

} // namespace
