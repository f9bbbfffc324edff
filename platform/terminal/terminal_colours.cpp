// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_colours.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace terminal {
namespace {

// Maps VGA text attributes to what a given terminal can show, in two stages. First
// terminalColoursOfProcess gathers the environment and terminfo entry, and terminalColoursOf turns
// them into a colour depth and an erase behaviour. Then, for each attribute, shownAttribute folds
// the colours to that depth and colourParameters writes the SGR parameters for one half of the
// result. In monochrome, colourParameters expects values that shownAttribute has already mapped,
// not plain VGA colours. The palette tables are constants worked out at compile time, so these
// functions share no changing state.
struct Rgb {
    int red, green, blue;
};

constexpr Rgb vgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// ANSI numbers its eight colours red-green-blue from bit 0 up, VGA
// blue-green-red; the bright half is the same order in both.
constexpr int ansiColourOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int firstCubeEntry = 16;
constexpr int cubeSide = 6;
constexpr int cubeLevels[cubeSide] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};
constexpr int firstGreyEntry = 232;
constexpr int greyEntries = 24;
constexpr int firstGrey = 0x08;
constexpr int greyStep = 10;

// Takes entries 16 to 255 only; a lower one would give a negative cube index. Entry 130 is cube
// 114, whose base-6 digits 3, 1, 0 pick the levels AF, 5F, 00. Entry 244 is grey 8 + 10 * 12 =
// 128.
constexpr Rgb xterm256Colour(int entry) {
    if (entry >= firstGreyEntry) {
        int level = firstGrey + greyStep * (entry - firstGreyEntry);
        return {level, level, level};
    }
    int cube = entry - firstCubeEntry;
    return {cubeLevels[cube / (cubeSide * cubeSide)], cubeLevels[cube / cubeSide % cubeSide],
            cubeLevels[cube % cubeSide]};
}

constexpr int squaredDistance(Rgb a, Rgb b) {
    return (a.red - b.red) * (a.red - b.red) + (a.green - b.green) * (a.green - b.green) +
           (a.blue - b.blue) * (a.blue - b.blue);
}

constexpr int nearestXterm256Entry(Rgb colour) {
    int best = firstCubeEntry;
    for (int entry = firstCubeEntry; entry < firstGreyEntry + greyEntries; ++entry) {
        // The strict comparison keeps the lowest entry on a tie. VGA brown (170, 85, 0) ends at
        // entry 130 (175, 95, 0), a distance of 25 + 100 = 125; light grey (170, 170, 170) ends on
        // the grey ramp at 248, which is 168 in each primary.
        if (squaredDistance(xterm256Colour(entry), colour) <
            squaredDistance(xterm256Colour(best), colour))
            best = entry;
    }
    return best;
}

struct Xterm256Entries {
    int ofVga[16];
    // Before C++20 a constexpr constructor has to initialise every member, hence the empty braces
    // ahead of the loop that fills the array.
    constexpr Xterm256Entries() : ofVga{} {
        for (int colour = 0; colour < 16; ++colour)
            ofVga[colour] = nearestXterm256Entry(vgaPalette[colour]);
    }
};

constexpr Xterm256Entries xterm256Entries;

constexpr int black = 0;
constexpr int blue = 1;
constexpr int cyan = 3;
constexpr int firstBright = 8;
constexpr int brightWhite = 15;
// One past the last VGA colour, so it compares unequal to any real one. It must not reach
// colourParameters or xterm256Entry, whose tables end at 15.
constexpr int terminalDefault = 16;
// These five travel in the two halves of an attribute byte, so each must fit in four bits.
constexpr int monochromePlain = 7;
constexpr int monochromeBold = 15;
constexpr int monochromeUnderline = 14;
constexpr int monochromeNormal = 0;
constexpr int monochromeReverse = 7;

// Relative luminance, in parts of 10000 for each 255 of a primary.
constexpr int luminance(Rgb colour) {
    return 2126 * colour.red + 7152 * colour.green + 722 * colour.blue;
}

// Both colours must be 0 to 15, or one half spills into the other: blue on bright white gives
// 0xF1.
constexpr uint8_t attributeOf(int foreground, int background) {
    return static_cast<uint8_t>(background << 4 | foreground);
}

bool endsWith(const char* text, const char* end) {
    size_t textLength = strlen(text);
    size_t endLength = strlen(end);
    // The length test comes first, since a text shorter than the ending would put the pointer
    // before its start.
    return textLength >= endLength && strcasecmp(text + textLength - endLength, end) == 0;
}

bool startsWith(const char* text, const char* start) {
    return strncmp(text, start, strlen(start)) == 0;
}

bool isSet(const char* value) {
    return value != nullptr && *value != '\0';
}

// The numbers of colours that terminfo's "colors" gives for each depth.
constexpr int xtermColours = 256;
constexpr int ansiColours = 16;
constexpr int fewestColours = 8;

// What a terminal without a terminfo entry is taken to be.
TerminfoColours builtInEntry(const char* term) {
    constexpr const char* knownTerminals[] = {"xterm-kitty", "alacritty", "foot", "wezterm",
                                              "xterm-ghostty"};
    if (term != nullptr) {
        // Only the whole name matches, so "foot-extra" falls through to eight colours. These names
        // need a list because they lack the "256color" ending tested below.
        for (const char* known : knownTerminals)
            if (strcmp(term, known) == 0)
                return TerminfoColours{true, xtermColours, true};
        if (endsWith(term, "256color"))
            return TerminfoColours{true, xtermColours, false};
    }
    return TerminfoColours{true, fewestColours, false};
}

// Tested from the largest down, so a count between two depths takes the lower one: 88 colours
// become ansi16.
ColourDepth depthOfColours(int colours) {
    if (colours >= xtermColours)
        return ColourDepth::xterm256;
    if (colours >= ansiColours)
        return ColourDepth::ansi16;
    if (colours >= fewestColours)
        return ColourDepth::ansi8;
    return ColourDepth::monochrome;
}

} // namespace

TerminalColours terminalColoursOf(const ColourEnvironment& environment,
                                  const TerminfoColours& entry) {
    // Decided before the entry is looked at, which lets terminalColoursOfProcess pass an empty
    // one.
    if (isSet(environment.noColor))
        return TerminalColours{ColourDepth::monochrome, true};
    TerminfoColours described = entry.found ? entry : builtInEntry(environment.term);
    // TERM "screen-256color" with TMUX set and STY unset is tmux itself, so COLORTERM still counts
    // there.
    bool inScreen = environment.term != nullptr && startsWith(environment.term, "screen") &&
                    (isSet(environment.sty) || !isSet(environment.tmux));
    const char* colorTerm = environment.colorTerm;
    // COLORTERM raises the depth only; how an erase fills still comes from the entry or the
    // built-in guess.
    if (!inScreen && colorTerm != nullptr &&
        (strcasecmp(colorTerm, "truecolor") == 0 || strcasecmp(colorTerm, "24bit") == 0))
        return TerminalColours{ColourDepth::trueColour, described.backColourErase};
    return TerminalColours{depthOfColours(described.colours), described.backColourErase};
}

TerminalColours terminalColoursOfProcess() {
    ColourEnvironment environment;
    environment.noColor = getenv("NO_COLOR");
    environment.colorTerm = getenv("COLORTERM");
    environment.term = getenv("TERM");
    environment.tmux = getenv("TMUX");
    environment.sty = getenv("STY");
    // With NO_COLOR set the entry cannot change the result, so no terminfo is read.
    if (isSet(environment.noColor))
        return terminalColoursOf(environment, TerminfoColours{});
    return terminalColoursOf(environment, readTerminfo(environment.term, getenv("TERMINFO"),
                                                       getenv("HOME"), getenv("TERMINFO_DIRS")));
}

uint8_t shownAttribute(ColourDepth depth, uint8_t attribute) {
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    switch (depth) {
    case ColourDepth::ansi16:
        if (foreground == black && background == brightWhite)
            return attributeOf(blue, background);
        return attribute;
    case ColourDepth::monochrome: {
        // Equal luminance counts as normal video. White on blue, 0x1F, becomes 0x0F, bold; black
        // on bright white, 0xF0, becomes 0x7E, underlined in reverse; black on light grey, 0x70,
        // becomes 0x77, plain in reverse.
        bool reverse = luminance(vgaPalette[background]) > luminance(vgaPalette[foreground]);
        int lighter = reverse ? background : foreground;
        int marked = reverse ? monochromeUnderline : monochromeBold;
        return attributeOf(lighter >= firstBright ? marked : monochromePlain,
                           reverse ? monochromeReverse : monochromeNormal);
    }
    case ColourDepth::ansi8:
        // Tested before the mask below, which would turn bright white into the lists' grey, 7.
        // Other bright backgrounds just lose their top bit: 0x9F becomes 0x1F.
        if (background == brightWhite)
            return attributeOf(foreground, cyan);
        return attributeOf(foreground, background & 7);
    case ColourDepth::xterm256:
    case ColourDepth::trueColour:
        break;
    }
    return attribute;
}

int resetForeground(ColourDepth depth) {
    return depth == ColourDepth::monochrome ? monochromePlain : terminalDefault;
}

int resetBackground(ColourDepth depth) {
    return depth == ColourDepth::monochrome ? monochromeNormal : terminalDefault;
}

int xterm256Entry(int vgaColour) {
    return xterm256Entries.ofVga[vgaColour];
}

namespace {

// The SGR parameters of what shownAttribute's monochrome foreground or
// background stands for; each foreground turns the other renditions off.
const char* monochromeRendition(int value, bool background) {
    // Reverse video is left to the background alone, and bold and underline to the foreground, so
    // either half can be sent without disturbing the other.
    if (background)
        return value == monochromeReverse ? "7" : "27";
    if (value == monochromeBold)
        return "1;24";
    if (value == monochromeUnderline)
        return "4;22";
    return "22;24";
}

// SGR 30 to 37 and 40 to 47, 90 to 97 and 100 to 107 for the bright half.
int ansiParameter(int vgaColour, bool background) {
    constexpr int foregrounds = 30;
    constexpr int backgrounds = 40;
    constexpr int brightOffset = 60;
    // Bright red, 12, as a foreground is 30 + 60 + 1 = 91; yellow, 14, as a background is 40 + 60
    // + 3 = 103.
    int base = background ? backgrounds : foregrounds;
    if (vgaColour >= firstBright)
        base += brightOffset;
    return base + ansiColourOfVga[vgaColour & 7];
}

} // namespace

// No terminating null is written: the caller has to go by the length returned.
size_t colourParameters(char* text, ColourDepth depth, int vgaColour, bool background) {
    char* end = text;
    auto add = [&end](const char* parameters) {
        size_t length = strlen(parameters);
        memcpy(end, parameters, length);
        end += length;
    };
    // Three bytes suffice because no number here passes 255; a longer one would not be written.
    auto number = [&end](int value) { end = std::to_chars(end, end + 3, value).ptr; };
    // Looked up at every depth, even where rgb goes unused, so vgaColour must always be 0 to 15.
    const Rgb& rgb = vgaPalette[vgaColour];
    switch (depth) {
    case ColourDepth::trueColour:
        // Brown as a background comes out as "48;2;170;85;0".
        add(background ? "48;2;" : "38;2;");
        number(rgb.red);
        add(";");
        number(rgb.green);
        add(";");
        number(rgb.blue);
        break;
    case ColourDepth::xterm256:
        add(background ? "48;5;" : "38;5;");
        number(xterm256Entry(vgaColour));
        break;
    case ColourDepth::monochrome:
        add(monochromeRendition(vgaColour, background));
        break;
    case ColourDepth::ansi16:
        number(ansiParameter(vgaColour, background));
        break;
    case ColourDepth::ansi8:
        // Bold is set with each bright foreground and reset with each dark one.
        if (!background)
            add(vgaColour < firstBright ? "22;" : "1;");
        // The mask keeps the parameter out of the bright range, as bold already carries the
        // brightness: foreground 12 gives "1;31" and 4 gives "22;31".
        number(ansiParameter(vgaColour & 7, background));
        break;
    }
    return static_cast<size_t>(end - text);
}

} // namespace terminal
