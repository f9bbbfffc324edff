// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The sixteen colours of the VGA's text mode in the colours a terminal has.
namespace terminal {

// monochrome: no colours at all, the attributes told apart by reverse video
// and bold alone.
enum class ColourDepth { ansi16, xterm256, trueColour, monochrome };

// How many colours the terminal takes, from NO_COLOR, COLORTERM and TERM (any
// may be null): none where NO_COLOR is set to anything but the empty string,
// 24-bit colour where COLORTERM says so, 256 where TERM names a 256-colour
// type, else the sixteen of ANSI. Other COLORTERM values, such as rxvt's
// "rxvt-xpm", say nothing of the depth and count for nothing.
ColourDepth colourDepthOf(const char* noColor, const char* colorTerm, const char* term);

// The attribute as the terminal is to show it at a depth. Sixteen colours
// draw black on bright white as blue on bright white: the terminal's bright
// white and white, the buttons' and the lists' backgrounds, are nearly alike
// in many palettes, and bold, the other way to tell them apart, turns black
// into a grey in xterm and others. In monochrome the foreground is 15 for
// bold text and 7 for plain, the background 7 for reverse video and 0 for
// none: dark on light is reversed, and text is bold where the lighter of its
// two colours is a bright one.
uint8_t shownAttribute(ColourDepth depth, uint8_t attribute);

// The colours that SGR 0 leaves, in the terms of shownAttribute: monochrome's
// plain text without reverse video; at the other depths the terminal's own
// colours, which no VGA colour names.
int resetForeground(ColourDepth depth);
int resetBackground(ColourDepth depth);

// The xterm 256-colour entry nearest a VGA colour. Only the colour cube and the
// grey ramp (16 to 255) count: their values are the same in every terminal,
// while the first sixteen are whatever the user's palette makes them.
int xterm256Entry(int vgaColour);

// Writes to text the SGR parameters that select a VGA colour (0 to 15), or in
// monochrome the rendition that shownAttribute's foreground or background
// stands for, and gives their length: at most colourParametersSize bytes.
constexpr size_t colourParametersSize = 16; // "48;2;170;170;170"
size_t colourParameters(char* text, ColourDepth depth, int vgaColour, bool background);
inline void appendColourParameters(std::string& out, ColourDepth depth, int vgaColour,
                                   bool background) {
    char text[colourParametersSize];
    out.append(text, colourParameters(text, depth, vgaColour, background));
}

} // namespace terminal
