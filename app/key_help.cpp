// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/key_help.h"
#include "app/globals.h"
#include "display/attributes.h"
#include "platform/keyboard.h"
#include "widgets/keystroke.h"
#include "widgets/text_panel.h"

#include <cstring>

namespace {

// The quit question's colours: white text, the keys in yellow.
#define KEY "\2"
#define TEXT "\1"
constexpr const char* closingLine = "\n Any key or a click closes this panel.\n";

constexpr int16_t panelMargin = 4; // frame, space before the text, scroll bar
constexpr int16_t panelFrameRows = 2;

struct PanelSize {
    int16_t width;
    int16_t height;
};

// The switch codes take no cell.
PanelSize panelSizeFor(const char* text) {
    int16_t longest = 0;
    int16_t lines = 0;
    int16_t length = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '\n') {
            ++lines;
            if (length > longest)
                longest = length;
            length = 0;
        } else if (*p != KEY[0] && *p != TEXT[0]) {
            ++length;
        }
    }
    return {static_cast<int16_t>(longest + panelMargin + 1),
            static_cast<int16_t>(lines + panelFrameRows)};
}

} // namespace

const char* const chooserKeysHelp =
    "\n"
    " " KEY "Up, Down" TEXT "        one line\n"
    " " KEY "PgUp, PgDn" TEXT "      one window\n"
    " " KEY "Home, End" TEXT "       the first, the last line\n"
    " " KEY "Enter" TEXT "           Edit game\n"
    " " KEY "Esc, q, F10" TEXT "     Quit editor\n"
    " " KEY "F1, ?" TEXT "           these keys\n"
    " " KEY "Ctrl-L" TEXT "          the whole screen drawn again\n";
const char* const quitQuestionKeysHelp =
    "\n"
    " " KEY "y" TEXT "               Yes\n"
    " " KEY "n, Esc" TEXT "          No\n"
    " " KEY "Up, Down" TEXT "        move the highlight\n"
    " " KEY "Enter" TEXT "           the highlighted answer\n"
    " " KEY "F1, ?" TEXT "           these keys\n"
    " " KEY "Ctrl-L" TEXT "          the whole screen drawn again\n";
const char* const editorKeysHelp = "\n"
                                   " " KEY "Up, Down" TEXT "        one line\n"
                                   " " KEY "PgUp, PgDn" TEXT "      one window\n"
                                   " " KEY "Home, End" TEXT "       the first, the last line\n"
                                   " " KEY "Enter" TEXT "           Edit item\n"
                                   " " KEY "F2, s" TEXT "           Save changes\n"
                                   " " KEY "Esc" TEXT "             Discard changes\n"
                                   " " KEY "F1, ?" TEXT "           these keys\n"
                                   " " KEY "Ctrl-L" TEXT "          the whole screen drawn again\n";
const char* const pickerKeysHelp =
    "\n"
    " " KEY "Up, Down" TEXT "        one line\n"
    " " KEY "PgUp, PgDn" TEXT "      one window\n"
    " " KEY "Home, End" TEXT "       the first, the last line\n"
    " " KEY "0" TEXT "               Nothing\n"
    " " KEY "1 to 6" TEXT "          Food, Flasks, Rocks, Metal, Misc, Animation\n"
    " " KEY "Left, Right" TEXT "     the previous, the next category\n"
    " " KEY "letters" TEXT "         the first item whose name starts so,\n"
    "                 in any category\n"
    " " KEY "Backspace" TEXT "       one letter less\n"
    " " KEY "Enter" TEXT "           Save changes\n"
    " " KEY "Esc" TEXT "             the letters forgotten, else Discard changes\n"
    " " KEY "F1, ?" TEXT "           these keys\n"
    " " KEY "Ctrl-L" TEXT "          the whole screen drawn again\n";

#undef KEY
#undef TEXT

bool asksForKeysHelp(uint16_t keystroke) {
    return typedKey(keystroke, platform::scanF1) || typedCharacter(keystroke, '?');
}

void showKeysHelp(const char* text) {
    // The text and its closing line, in one buffer that the panel copies.
    char lines[1024];
    size_t length = strlen(text);
    size_t closing = strlen(closingLine);
    if (length + closing >= sizeof lines)
        length = sizeof lines - closing - 1;
    memcpy(lines, text, length);
    memcpy(lines + length, closingLine, closing + 1);

    PanelSize size = panelSizeFor(lines);
    int16_t row = static_cast<int16_t>((screenRows - size.height) / 2 + 1);
    int16_t column = static_cast<int16_t>((screenColumns - size.width) / 2 + 1);
    TextPanel panel(attrWhiteOnBlue, attrYellowOnBlue, theMouse, theScreen, row, column, size.width,
                    size.height, lines);
    bool pressed = false;
    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        panel.poll();
        if (keystroke != noKeystroke)
            return;
        // A click closes the panel once released, so that no widget below
        // sees its press.
        if (theMouse.buttons != 0)
            pressed = true;
        else if (pressed)
            return;
    }
}
