// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Asks a question over what the display shows, with the answers "Yes" and "No"
// in a list below it: y, n and Esc answer, Enter gives the selected answer, a
// click on one chooses it. The text is a LineList, its question on one line,
// centred with the panel's width. True for Yes; after No the display is put
// back as it was. After Yes it stands until the caller draws over it.
bool askYesOrNo(const char* questionText);
