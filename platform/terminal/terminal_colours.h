// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>

// The sixteen colours of the VGA's text mode in the colours a terminal has.
namespace terminal {

enum class ColourDepth { ansi16, xterm256, trueColour };

// How many colours the terminal takes, from its COLORTERM and TERM (either may
// be null): 24-bit colour where COLORTERM says so, 256 where TERM names a
// 256-colour type, else the sixteen of ANSI. Other COLORTERM values, such as
// rxvt's "rxvt-xpm", say nothing of the depth and count for nothing.
ColourDepth colourDepthOf(const char* colorTerm, const char* term);

// The xterm 256-colour entry nearest a VGA colour. Only the colour cube and the
// grey ramp (16 to 255) count: their values are the same in every terminal,
// while the first sixteen are whatever the user's palette makes them.
int xterm256Entry(int vgaColour);

// Appends the SGR parameters that select a VGA colour (0 to 15).
void appendColourParameters(std::string& out, ColourDepth depth, int vgaColour, bool background);

} // namespace terminal
