// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// The keys of each screen, shown in a panel over it by F1 or ?.

// The panel's text for each screen: lines of the keys, their names in the
// panel's second colour.
extern const char* const chooserKeysHelp;
extern const char* const questionKeysHelp;
extern const char* const editorKeysHelp;
extern const char* const pickerKeysHelp;

// F1 or ?, the keys that ask for the panel.
bool asksForKeysHelp(uint16_t keystroke);

// Shows the text in a panel in the middle of the screen until a key or a
// click, which does nothing else. The screen below is left to draw itself
// again: the one snapshot may be in use by the screen itself.
void showKeysHelp(const char* text);
