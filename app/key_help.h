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

// Shows the text in a panel in the middle of the screen until a key or a
// click, which does nothing else, the keys that the backend answers itself
// added. A panel asked for while a mouse button is held opens once it is
// released, so that the release does not close it at once. The screen below
// is left to draw itself again: the one snapshot may be in use by the screen
// itself.
void showKeysHelp(const char* text);

// When the keystroke asks for the keys panel (? or F1), shows the text in it
// and takes the keystroke: true, and the screen is to be drawn again.
bool answeredKeysHelp(uint16_t& keystroke, const char* text);
