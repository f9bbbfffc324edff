// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/terminfo.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The sixteen colours of the VGA's text mode in the colours a terminal has.
namespace terminal {

// monochrome: no colours at all, the attributes told apart by reverse video
// and bold alone. ansi8: the eight colours of ANSI, bold for the bright
// foregrounds.
enum class ColourDepth { ansi16, xterm256, trueColour, monochrome, ansi8 };

// How the terminal is written in colour: the depth, and whether an erase
// fills in the background colour set ("back colour erase"), or in the
// terminal's own.
struct TerminalColours {
    ColourDepth depth = ColourDepth::ansi16;
    bool backColourErase = true;
};

// The variables of the environment that bear on the colours; any may be null.
struct ColourEnvironment {
    const char* noColor = nullptr;
    const char* colorTerm = nullptr;
    const char* term = nullptr;
    const char* tmux = nullptr;
    const char* sty = nullptr; // GNU screen's name for its session
};

// The colours from the environment and TERM's terminfo entry: none where
// NO_COLOR is set to anything but the empty string; 24-bit colour where
// COLORTERM says so ("truecolor" or "24bit"), except in GNU screen, which
// drops such colours: TERM "screen..." in a window of screen's (STY set, even
// with TMUX inherited from a tmux around screen), or without tmux in front
// (TMUX unset); else 256, 16 or 8 colours as the entry's "colors" says, none where
// it names fewer, and erase as its "bce" says. A terminal without an entry
// is taken as its name says for the few that a remote machine often lacks
// (kitty, alacritty, foot, WezTerm, Ghostty: 256 colours with bce), as a
// 256-colour one without bce where the name ends in "256color", else as one
// of eight colours without bce, which any colour terminal shows right.
TerminalColours terminalColoursOf(const ColourEnvironment& environment,
                                  const TerminfoColours& entry);
// The same for this process: its environment, and the entry of its TERM.
TerminalColours terminalColoursOfProcess();

// The attribute as the terminal is to show it at a depth. Sixteen colours
// draw black on bright white as blue on bright white: the terminal's bright
// white and white, the buttons' and the lists' backgrounds, are nearly alike
// in many palettes, and bold, the other way to tell them apart, turns black
// into a grey in xterm and others. In monochrome the foreground is 15 for
// bold text, 14 for underlined and 7 for plain, the background 7 for reverse
// video and 0 for none: dark on light is reversed, and text is marked where
// the lighter of its two colours is a bright one, bold in normal video and
// underlined in reverse video, where the Linux console's bold would turn
// black into a grey on grey (3.2:1) and underline shows black on cyan.
// Eight colours keep the foreground (bold shows the bright ones) and take the
// dark half's background, but for bright white, the buttons', which shows
// cyan, apart from the lists' grey.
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
// stands for (each foreground turning the other two off), and gives their
// length: at most colourParametersSize bytes.
constexpr size_t colourParametersSize = 16; // "48;2;170;170;170"
size_t colourParameters(char* text, ColourDepth depth, int vgaColour, bool background);
inline void appendColourParameters(std::string& out, ColourDepth depth, int vgaColour,
                                   bool background) {
    char text[colourParametersSize];
    out.append(text, colourParameters(text, depth, vgaColour, background));
}

} // namespace terminal
