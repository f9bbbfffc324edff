// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/background.h"
#include "app/globals.h"
#include "app/key_help.h"
#include "app/list_text.h"
#include "app/question.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/saved_game_files.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"
#include "platform/keyboard.h"
#include "widgets/bound_keys.h"
#include "widgets/button.h"
#include "widgets/list_box.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int16_t gamesListRow = 2;
constexpr int16_t gamesListColumn = 10;
constexpr int16_t gamesListHeight = 23;
// Frame, margin and scroll bar: a list is this much wider than its longest line.
constexpr int listBoxExtraColumns = 5;
constexpr int16_t buttonColumn = 60;
constexpr int16_t editGameRow = 3;
constexpr int16_t quitEditorRow = 8;
constexpr const char* editGameLabel = "Edit game";
constexpr const char* quitEditorLabel = "Quit editor";
// The list then ends in the column before the buttons: a wider one would reach
// under them and take their clicks.
constexpr size_t longestShownDescription = buttonColumn - gamesListColumn - listBoxExtraColumns;

constexpr const char* quitQuestionText = "\nDo you really want to quit?\n";

// Line k is saved game k; the scan ends at the first number without a file.
int16_t countSavedGames() {
    int16_t count = 0;
    while (count < lastGameNumber) {
        char name[saveFileNameBytes];
        saveFileName(static_cast<int16_t>(count + 1), name);
        if (!saveFileExists(name))
            break;
        ++count;
    }
    return count;
}

// Counted first, so that the text is made at its full size at once: every
// line takes at most the shown description and its line feed.
void appendGames(ListText& text, int16_t count) {
    for (int16_t n = firstGameNumber; n <= count; ++n) {
        char description[descriptionBytes + 1];
        readDescription(n, description);
        text.appendLine(description, strlen(description), longestShownDescription);
    }
}

} // namespace

int16_t chooseSavedGame(int16_t selectedGame) {
    drawBackground();
    theScreen.present(theMouse);

    beginSavedGameScan();
    int16_t count = countSavedGames();
    if (count == 0)
        showFatalError(messageNoSavedGames);
    ListText text(static_cast<size_t>(count) * (longestShownDescription + 1));
    appendGames(text, count);
    endSavedGameScan();

    Button editGame(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, editGameRow,
                    buttonColumn, editGameLabel);
    Button quitEditor(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, quitEditorRow,
                      buttonColumn, quitEditorLabel);
    ListBox games(attrBlackOnLightGrey, attrLightGreyOnBlack, theMouse, theScreen, gamesListRow,
                  gamesListColumn, gamesListHeight, text.text());
    text.release();
    // The list's first drawing brings the selected line into its window.
    games.selection = selectedGame < 1 ? 1 : selectedGame > count ? count : selectedGame;

    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        if (answeredKeysHelp(keystroke, chooserKeysHelp)) {
            drawBackground();
            games.needsRedraw = 1;
            quitEditor.needsRedraw = 1;
            editGame.needsRedraw = 1;
        }
        games.poll();
        games.takeKey(keystroke);
        quitEditor.poll();
        if (isQuitEditorKey(keystroke))
            quitEditor.press();
        if (quitEditor.pressed && askYesOrNo(quitQuestionText))
            return 0;
        editGame.poll();
        if (isEditGameKey(keystroke))
            editGame.press();
        if (editGame.pressed)
            break;
        theMouse.waitIfIdle(platform::Wake::onInput, keystroke != 0);
    }
    return games.selection;
}
