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
#include "platform/display_memory.h"
#include "platform/files.h"
#include "platform/glyph_codes.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "widgets/bound_keys.h"
#include "widgets/button.h"
#include "widgets/list_box.h"

#include <cstdint>
#include <cstdio>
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

// A slow disk or PC takes minutes over 999 saved games: from the 50th on, the
// background tells how far the chooser is, as the games are counted and then
// as they are read, once a tick at most in each, on the row that the list's
// frame then stands on (the row is the background's again first).
constexpr int16_t firstGameShownInProgress = 50;
constexpr int16_t progressRow = gamesListRow;
constexpr int16_t progressColumn = gamesListColumn;
constexpr int16_t progressColumns = 40;
constexpr const char* countingText = "Reading saved games... %d";
constexpr const char* readingText = "Reading saved games... %d of %d";

class Progress {
  public:
    // total is 0 while the games are being counted.
    void show(int16_t done, int16_t total) {
        uint32_t tick = platform::tickCount();
        if (done < firstGameShownInProgress ||
            (shown && total == shownTotal && tick == shownAtTick))
            return;
        char text[progressColumns + 1];
        if (total == 0)
            snprintf(text, sizeof text, countingText, done);
        else
            snprintf(text, sizeof text, readingText, done, total);
        clearRow();
        theScreen.putString(text, progressRow, progressColumn, attrWhiteOnLightBlue);
        theScreen.present(theMouse);
        platform::showDisplayMemoryNow();
        shown = true;
        shownTotal = total;
        shownAtTick = tick;
    }
    void end() {
        if (shown)
            clearRow();
    }

  private:
    void clearRow() {
        theScreen.fillCells(glyphLightShade, progressColumns, progressRow, progressColumn,
                            attrWhiteOnLightBlue);
    }

    bool shown = false;
    int16_t shownTotal = 0;
    uint32_t shownAtTick = 0;
};

// Line k is saved game k; the scan ends at the first number without a file.
int16_t countSavedGames(Progress& progress) {
    int16_t count = 0;
    while (count < lastGameNumber) {
        char name[saveFileNameBytes];
        saveFileName(static_cast<int16_t>(count + 1), name);
        if (!saveFileExists(name))
            break;
        ++count;
        progress.show(count, 0);
    }
    return count;
}

// Counted first, so that the text is made at its full size at once: every
// line takes at most the shown description and its line feed.
void appendGames(ListText& text, int16_t count, Progress& progress) {
    for (int16_t n = firstGameNumber; n <= count; ++n) {
        char description[descriptionBytes + 1];
        readDescription(n, description);
        text.appendLine(description, strlen(description), longestShownDescription);
        progress.show(n, count);
    }
}

// In the directory that the user named, the message names it.
[[noreturn]] void endForNoSavedGames() {
    const char* directory = platform::namedDirectory();
    if (directory == nullptr)
        showFatalError(messageNoSavedGames);
    size_t size = strlen(messageNoSavedGamesInFormat) + strlen(directory);
    // Held by a static, since the program ends on it and nothing frees it.
    static char* message = nullptr;
    message = static_cast<char*>(malloc(size));
    if (message == nullptr)
        showFatalError(messageNoMemory);
    snprintf(message, size, messageNoSavedGamesInFormat, directory);
    showFatalError(message);
}

} // namespace

int16_t chooseSavedGame(int16_t selectedGame) {
    drawBackground();
    theScreen.present(theMouse);

    beginSavedGameScan();
    Progress progress;
    int16_t count = countSavedGames(progress);
    if (count == 0)
        endForNoSavedGames();
    ListText text(static_cast<size_t>(count) * (longestShownDescription + 1));
    appendGames(text, count, progress);
    endSavedGameScan();
    progress.end();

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
