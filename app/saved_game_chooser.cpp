#include "app/globals.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "display/attributes.h"
#include "display/glyph_codes.h"
#include "gamedata/saved_game_files.h"
#include "platform/keyboard.h"
#include "widgets/button.h"
#include "widgets/keystroke.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t gamesListRow = 2;
constexpr int16_t gamesListColumn = 10;
constexpr int16_t gamesListHeight = 23;
// Frame, margin and scroll bar: a list is this much wider than its longest line.
constexpr int listBoxExtraColumns = 5;
// Any longer description would push the list's frame past the last column.
constexpr size_t longestShownDescription =
    screenColumns - gamesListColumn + 1 - listBoxExtraColumns;
// A line feed would end the line early and shift every later saved game onto
// the wrong line, so it is shown as the mark of a line break instead.
constexpr char lineFeed = '\n';
constexpr char lineFeedStandIn = static_cast<char>(glyphPilcrow);

constexpr int16_t buttonColumn = 60;
constexpr int16_t editGameRow = 3;
constexpr int16_t quitEditorRow = 8;
constexpr const char* editGameLabel = "Edit game";
constexpr const char* quitEditorLabel = "Quit editor";

constexpr int16_t questionRow = 12;
constexpr int16_t questionColumn = 24;
constexpr int16_t questionWidth = 31;
constexpr int16_t questionHeight = 10;
constexpr const char* questionText = "\nDo you really want to quit?\n";
constexpr int16_t answersRow = 16;
constexpr int16_t answersColumn = 35;
constexpr int16_t answersHeight = 4;
constexpr const char* answersText = "Yes\nNo\n";
constexpr int16_t answerNone = 0;
constexpr int16_t answerYes = 1;
constexpr int16_t answerNo = 2;

constexpr size_t firstListCapacity = 1024;

// The list text, one line per saved game, grown as the scan goes on.
struct ListText {
    char* bytes = nullptr;
    size_t length = 0;
    size_t capacity = 0;
};

void makeRoom(ListText& list, size_t needed) {
    if (needed <= list.capacity)
        return;
    size_t capacity = list.capacity == 0 ? firstListCapacity : list.capacity;
    while (capacity < needed) {
        if (capacity > SIZE_MAX / 2)
            showFatalError(messageNoMemory);
        capacity *= 2;
    }
    char* bytes = static_cast<char*>(malloc(capacity));
    if (bytes == nullptr)
        showFatalError(messageNoMemory);
    if (list.bytes != nullptr) {
        memcpy(bytes, list.bytes, list.length);
        free(list.bytes);
    }
    list.bytes = bytes;
    list.capacity = capacity;
}

void appendLine(ListText& list, const char* description) {
    size_t shown = strlen(description);
    if (shown > longestShownDescription)
        shown = longestShownDescription;
    makeRoom(list, list.length + shown + 2);
    for (size_t i = 0; i < shown; ++i)
        list.bytes[list.length++] = description[i] == lineFeed ? lineFeedStandIn : description[i];
    list.bytes[list.length++] = lineFeed;
    list.bytes[list.length] = '\0';
}

// Line k is saved game k; the scan ends at the first number without a file.
ListText buildGamesText() {
    ListText list;
    for (int16_t n = firstGameNumber; n <= lastGameNumber; ++n) {
        char name[saveFileNameBytes];
        saveFileName(n, name);
        if (!saveFileExists(name))
            break;
        char description[descriptionBytes + 1];
        readDescription(n, description);
        appendLine(list, description);
    }
    return list;
}

// The answer that a key gives, shown selected as a press would show it; the
// list's own keys only move the selection, which Enter then gives.
int16_t answerForKey(ListBox& answers, uint16_t keystroke) {
    int16_t answer = answerNone;
    if (typedCharacter(keystroke, 'y'))
        answer = answerYes;
    else if (typedCharacter(keystroke, 'n') || typedKey(keystroke, platform::scanEscape))
        answer = answerNo;
    else if (typedKey(keystroke, platform::scanEnter))
        return answers.selection;
    else
        answers.takeKey(keystroke);
    if (answer != answerNone)
        answers.select(answer);
    return answer;
}

bool confirmQuit() {
    theScreen.saveSnapshot(theMouse);
    TextPanel question(attrWhiteOnBlue, attrYellowOnBlue, theMouse, theScreen, questionRow,
                       questionColumn, questionWidth, questionHeight, questionText);
    ListBox answers(attrBlackOnWhite, attrWhiteOnBlack, theMouse, theScreen, answersRow,
                    answersColumn, answersHeight, answersText);
    answers.selection = answerNone;
    theScreen.present(theMouse);
    int16_t answer = answerNone;
    while (answer == answerNone) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        question.poll();
        answers.poll();
        answer = answers.pressChoseLine ? answers.selection : answerForKey(answers, keystroke);
    }
    if (answer == answerYes)
        return true;
    theScreen.restoreSnapshot(theMouse);
    return false;
}

bool quitKey(uint16_t keystroke) {
    return typedKey(keystroke, platform::scanEscape) || typedCharacter(keystroke, 'q');
}

} // namespace

int16_t chooseSavedGame() {
    theScreen.fillCells(glyphLightShade, screenCells, 1, 1, attrWhiteOnLightBlue);
    theScreen.present(theMouse);

    ListText text = buildGamesText();
    if (text.length == 0)
        showFatalError(messageNoSavedGames);

    Button editGame(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, editGameRow,
                    buttonColumn, editGameLabel);
    Button quitEditor(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, quitEditorRow,
                      buttonColumn, quitEditorLabel);
    ListBox games(attrBlackOnLightGrey, attrLightGreyOnBlack, theMouse, theScreen, gamesListRow,
                  gamesListColumn, gamesListHeight, text.bytes);
    free(text.bytes);

    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        games.poll();
        games.takeKey(keystroke);
        quitEditor.poll();
        if (quitKey(keystroke))
            quitEditor.press();
        if (quitEditor.pressed && confirmQuit())
            return 0;
        editGame.poll();
        if (typedKey(keystroke, platform::scanEnter))
            editGame.press();
        if (editGame.pressed)
            break;
    }
    return games.selection;
}
