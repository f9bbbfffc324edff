// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// What a terminal's terminfo entry says of its colours, read from the compiled
// entry itself: the program reads two capabilities, so it neither links the
// terminfo library nor pays for loading a whole entry.
namespace terminal {

struct TerminfoColours {
    bool found = false;           // whether an entry was read
    int colours = -1;             // max_colors ("colors"); -1 where the entry has none
    bool backColourErase = false; // back_color_erase ("bce"): an erase fills in the colour set
};

// Reads an entry in either compiled format (16-bit or 32-bit numbers); a
// damaged or truncated one reads as not found.
TerminfoColours parseTerminfo(const uint8_t* entry, size_t size);

// Where terminfo's own library looks, in its order: the folder TERMINFO names,
// ~/.terminfo, then each folder of TERMINFO_DIRS where it is set (an empty
// one standing for the system's), else the system's: /etc/terminfo,
// /lib/terminfo and /usr/share/terminfo; in each, FOLDER/t/term or
// FOLDER/74/term. Any argument may be null. A name with a slash in it, or
// none, finds nothing.
TerminfoColours readTerminfo(const char* term, const char* terminfo, const char* home,
                             const char* terminfoDirs);

} // namespace terminal
