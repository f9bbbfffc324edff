// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/key_help.h"
#include "app/globals.h"
#include "platform/attributes.h"
#include "platform/keyboard.h"
#include "widgets/bound_keys.h"
#include "widgets/text_panel.h"

#include <cstdio>
#include <cstring>

namespace {

// The panel's two colours: white text, the keys in yellow.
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

#undef KEY
#undef TEXT

bool answeredKeysHelp(uint16_t& keystroke, const char* text) {
    if (!isKeysHelpKey(keystroke))
        return false;
    showKeysHelp(text);
    keystroke = noKeystroke;
    return true;
}

void showKeysHelp(const char* text) {
    // The text, the backend's keys and the closing line, in one buffer that
    // the panel copies.
    char lines[1024];
    snprintf(lines, sizeof lines, "%s%s%s", text, platform::backendKeysHelp(), closingLine);

    // Asked for under a held button, the panel opens once it is released:
    // else the release would close it as soon as it stood.
    while (theMouse.buttons != 0) {
        theMouse.poll();
        theMouse.waitIfIdle(platform::Wake::onInput);
    }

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
        theMouse.waitIfIdle(platform::Wake::onInput);
    }
}
