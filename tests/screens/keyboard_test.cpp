// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "key_support.h"
#include "support/case_names.h"

#include <vector>

namespace {

using namespace keys;

// Runs the chooser, the inventory editor and the item picker on keystrokes alone and checks what
// each gives back: a game number, a slot number or editor choice, or the item left in the slot.
// The parameterised suites share one kind of case. type() queues the keys with a rest after each,
// then the screen runs and must return before the script is used up. The tests at the end look
// instead at what a key leaves on the display, or at a fatal message that must go on waiting.
struct KeyCase {
    const char* what;
    std::vector<uint16_t> keystrokes;
    int16_t result;
};

void PrintTo(const KeyCase& c, std::ostream* out) {
    *out << c.what;
}

class ChooserKeys : public ScreenFilesTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ChooserKeys, GiveTheGameOrTheQuit) {
    writeSave(1, "first");
    writeSave(2, "second");
    writeSave(3, "third");
    type(GetParam().keystrokes);
    int16_t result = -1;
    EXPECT_FALSE(runsOutOfScript([&] { result = chooseSavedGame(); }));
    EXPECT_EQ(result, GetParam().result);
    // With no key left over, the chooser cannot have returned too early with a number that happens
    // to be right.
    EXPECT_EQ(scripted::pendingKeystrokes(), 0u);
}

// Three games exist and game 1 is selected at the start. The question opens with no answer
// selected: in the case where Enter waits, both Enters after Escape do nothing, N closes the
// question and the last Enter chooses game 1. Down twice goes to Yes and then to No, so the first
// Enter answers No and the second chooses game 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChooserKeys,
    ::testing::Values(
        KeyCase{"Enter is Edit game", {enter}, 1}, KeyCase{"Down then Enter", {down, enter}, 2},
        KeyCase{"Down, Down, Up", {down, down, up, enter}, 2}, KeyCase{"End", {end, enter}, 3},
        KeyCase{"Page Down", {pageDown, enter}, 3}, KeyCase{"End then Home", {end, home, enter}, 1},
        KeyCase{"Escape, then Y", {escape, character('y')}, 0},
        KeyCase{"q, then Y", {character('q'), character('Y')}, 0},
        KeyCase{"Q, then y", {character('Q'), character('y')}, 0},
        KeyCase{"Escape, then N: back to the list", {down, escape, character('n'), enter}, 2},
        KeyCase{"Escape twice: No", {escape, escape, down, enter}, 2},
        KeyCase{"Down selects Yes, Enter gives it", {escape, down, enter}, 0},
        KeyCase{"Down twice selects No", {escape, down, down, enter, enter}, 1},
        KeyCase{"Enter with no answer selected waits",
                {escape, enter, enter, character('N'), enter},
                1},
        KeyCase{"F10 is Quit editor", {f10, character('y')}, 0},
        KeyCase{"the keys of other screens do nothing",
                {tab, f2, character('s'), character('0'), left, right, enter},
                1}),
    nameOfCase<KeyCase>);

class EditorKeys : public GlobalScreenTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EditorKeys, GiveTheSlotTheSaveOrTheDiscard) {
    type(GetParam().keystrokes);
    int16_t result = -99;
    EXPECT_FALSE(runsOutOfScript([&] { result = editInventory(inventoryOf({0, 1, 2})); }));
    EXPECT_EQ(result, GetParam().result);
}

// A slot's number is its line counted from 1, so four Downs give 5. End reaches 20 although the
// inventory is made with three items: an empty slot can be chosen too.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditorKeys,
    ::testing::Values(KeyCase{"Enter is Edit item", {enter}, 1},
                      KeyCase{"Down four times", {down, down, down, down, enter}, 5},
                      KeyCase{"End", {end, enter}, 20},
                      KeyCase{"Page Down: every slot is in the window", {pageDown, enter}, 20},
                      KeyCase{"Page Up back to the first", {end, pageUp, enter}, 1},
                      KeyCase{"F2 is Save changes", {down, f2}, editorChoiceSave},
                      KeyCase{"s is Save changes", {character('s')}, editorChoiceSave},
                      KeyCase{"S is Save changes", {character('S')}, editorChoiceSave},
                      KeyCase{"Escape is Discard changes", {down, escape}, editorChoiceDiscard},
                      KeyCase{"the keys of other screens do nothing",
                              {tab, f10, character('q'), character('y'), character('1'), enter},
                              1}),
    nameOfCase<KeyCase>);

constexpr ItemId teddyBear = 98; // line 23 of Misc
constexpr ItemId walnut = 170;   // the last line of Misc
constexpr ItemId cheese = 29;    // line 6 of Food

class PickerKeys : public GlobalScreenTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(PickerKeys, ChooseTheItem) {
    type(GetParam().keystrokes);
    ItemId slot = teddyBear;
    EXPECT_FALSE(runsOutOfScript([&] { pickItem(slot); }));
    EXPECT_EQ(slot, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PickerKeys,
    ::testing::Values(
        KeyCase{"Enter is Save changes", {enter}, teddyBear},
        KeyCase{"Escape is Discard changes", {character('1'), down, escape}, teddyBear},
        KeyCase{"0 is Nothing", {character('0'), enter}, emptySlot},
        KeyCase{"1 is Food", {character('1'), enter}, 0},
        KeyCase{"2 is Flasks", {character('2'), enter}, 18},
        KeyCase{"3 is Rocks", {character('3'), enter}, 1},
        KeyCase{"4 is Metal", {character('4'), enter}, 7},
        KeyCase{"5 is Misc, from its first line", {character('5'), enter}, 5},
        KeyCase{"6 is Animation", {character('6'), enter}, 42},
        KeyCase{"Right from Misc is Animation", {right, enter}, 42},
        KeyCase{"Left from Misc is Metal", {left, enter}, 7},
        KeyCase{"Left stops at Nothing", {character('0'), left, enter}, emptySlot},
        KeyCase{"Right stops at Animation", {character('6'), right, enter}, 42},
        KeyCase{"Right twice from Nothing is Flasks", {character('0'), right, right, enter}, 18},
        KeyCase{
            "Food, five lines down", {character('1'), down, down, down, down, down, enter}, cheese},
        KeyCase{"Home", {home, enter}, 5}, KeyCase{"End", {end, enter}, walnut},
        KeyCase{"the keys of other screens do nothing",
                {tab, f10, f2, character('7'), enter},
                teddyBear}),
    nameOfCase<KeyCase>);

class FatalMessageKeys : public ScreenFilesTest {};

// With no saved game 1 the chooser ends on a fatal message; a key typed while
// the screen was being built must leave the message standing.
TEST_F(FatalMessageKeys, AKeyTypedBeforeTheMessageDoesNotAcknowledgeIt) {
    // The statement runs in a child process, which its exit call ends. The code is 7 only if the
    // message still waits and the early Enter has been taken off the queue; 0 means that one of
    // the two failed.
    EXPECT_EXIT(
        {
            scripted::typeKeystroke(enter);
            bool stillWaiting = runsOutOfScript([] { chooseSavedGame(); });
            exit(stillWaiting && scripted::pendingKeystrokes() == 0 ? 7 : 0);
        },
        testing::ExitedWithCode(7), "");
}

class ButtonKeys : public GlobalScreenTest {};

// As after a click: the button stands pressed when the screen acts, and it
// was presented so before the screen went on.
TEST_F(ButtonKeys, AButtonsKeyShowsItPressedThenActs) {
    type({f2});
    EXPECT_EQ(editInventory(inventoryOf({})), editorChoiceSave);
    // 0x8F is the look of a pressed button and 0xF0 that of one at rest. The button still looks
    // pressed because the editor returned with no further pass to set it back.
    EXPECT_EQ(scripted::attributeAt(9, 62), 0x8F);
    EXPECT_EQ(scripted::textAt(9, 62, 12), "Save changes");
    EXPECT_EQ(scripted::attributeAt(4, 62), 0xF0) << "the other buttons stay as they were";
}

TEST_F(ButtonKeys, ACategoryKeyShowsItsButtonPressedUntilItsListIsBuilt) {
    type({character('1')});
    ItemId slot = teddyBear;
    EXPECT_TRUE(runsOutOfScript([&] { pickItem(slot); }));
    // Four letters and one background cell: the fifth shows that the caption ends there.
    EXPECT_EQ(scripted::textAt(2, 10, 5), "Food\xB0");
    EXPECT_EQ(scripted::attributeAt(23, 18), 0xF0) << "the next pass polls it back to normal";
}

} // namespace
