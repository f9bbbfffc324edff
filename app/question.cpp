// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/question.h"
#include "app/globals.h"
#include "app/key_help.h"
#include "platform/attributes.h"
#include "platform/keyboard.h"
#include "widgets/bound_keys.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <cstdint>
#include <cstring>

namespace {

// Puts a yes-or-no question over the current display and blocks until it is answered. The screen
// is saved first; then a text panel and a two-line list are built over it, and a loop polls both
// widgets and turns each keystroke into an answer or a move of the selection. Answers travel as
// line numbers of the list, with 0 for none so far. The saved screen is put back after No and
// beneath a redraw that follows the keys' help.
constexpr int16_t questionRow = 12;
constexpr int16_t questionHeight = 10;
// Frame and margin on either side of the question's line.
constexpr int16_t panelExtraColumns = 4;
constexpr int16_t answersRow = 16;
constexpr int16_t answersColumn = 35;
constexpr int16_t answersHeight = 4;
constexpr const char* answersText = "Yes\nNo\n";
// These match the line numbers of answersText, counted from 1, so a selection can be returned as
// an answer; reordering the text means changing them too.
constexpr int16_t answerNone = 0;
constexpr int16_t answerYes = 1;
constexpr int16_t answerNo = 2;

// For "\nDo you really want to quit?\n" the lines measure 0 and 27, so the result is 27 and the
// panel 31 columns wide.
int16_t longestLine(const char* text) {
    int16_t longest = 0;
    while (*text != '\0') {
        const char* end = strchr(text, '\n');
        size_t length = end == nullptr ? strlen(text) : static_cast<size_t>(end - text);
        if (length > static_cast<size_t>(longest))
            longest = static_cast<int16_t>(length);
        // The last line may lack a line feed; skipping one there would step past the terminator.
        text += length + (end == nullptr ? 0 : 1);
    }
    return longest;
}

// The answer that a key gives, shown selected as a press would show it; the
// list's own keys only move the selection, which Enter then gives.
int16_t answerForKey(ListBox& answers, uint16_t keystroke) {
    int16_t answer = answerNone;
    if (isYesKey(keystroke))
        answer = answerYes;
    else if (isNoKey(keystroke))
        answer = answerNo;
    else if (isHighlightedAnswerKey(keystroke))
        return answers.selection;
    else
        answers.takeKey(keystroke);
    if (answer != answerNone)
        answers.select(answer);
    return answer;
}

} // namespace

bool askYesOrNo(const char* questionText) {
    int16_t width = static_cast<int16_t>(longestLine(questionText) + panelExtraColumns);
    int16_t column = static_cast<int16_t>((screenColumns - width) / 2);
    theScreen.saveSnapshot(theMouse);
    TextPanel question(attrWhiteOnBlue, attrYellowOnBlue, theMouse, theScreen, questionRow, column,
                       width, questionHeight, questionText);
    ListBox answers(attrBlackOnWhite, attrWhiteOnBlack, theMouse, theScreen, answersRow,
                    answersColumn, answersHeight, answersText);
    // With nothing selected, Enter yields answerNone and the loop goes on.
    answers.selection = answerNone;
    theScreen.present(theMouse);
    int16_t answer = answerNone;
    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        if (answeredKeysHelp(keystroke, questionKeysHelp)) {
            // The screen as it was before the question, and the question over it.
            theScreen.restoreSnapshot(theMouse);
            question.needsRedraw = 1;
            answers.needsRedraw = 1;
        }
        // The panel goes before the list, which lies within its rows.
        question.poll();
        answers.poll();
        // A click wins over a key read in the same pass, which is then dropped.
        answer = answers.pressChoseLine ? answers.selection : answerForKey(answers, keystroke);
        if (answer != answerNone)
            break;
        theMouse.waitIfIdle(platform::Wake::onInput, keystroke != 0);
    }
    if (answer == answerYes)
        return true;
    theScreen.restoreSnapshot(theMouse);
    return false;
}
