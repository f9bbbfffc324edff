// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdio>
#include <cstring>

// How a message shows a name that came from outside, the command line's or a
// file's, so that no name can change the terminal it is shown on.

// The length of the UTF-8 sequence of a printable character at text, or 0:
// control characters (C1 included), malformed and overlong sequences are 0.
// A NUL ends the text: no byte after it is read.
inline size_t printableUtf8Length(const unsigned char* text) {
    unsigned char lead = text[0];
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (lead >= 0xF5 || length == 0)
        return 0;
    for (size_t i = 1; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    if (lead == 0xC2 && text[1] < 0xA0)
        return 0; // U+0080 to U+009F, the C1 controls
    if ((lead == 0xE0 && text[1] < 0xA0) || (lead == 0xF0 && text[1] < 0x90) ||
        (lead == 0xED && text[1] >= 0xA0) || (lead == 0xF4 && text[1] >= 0x90))
        return 0;
    return length;
}

// A name as a message shows it, handed to add piece by piece: a byte that a
// terminal could take for a control, and the backslash, as a backslash and
// three octal digits.
template <typename Add> void forEachShownPiece(const char* name, Add add) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(name);
    while (*at != 0) {
        if (*at >= 0x20 && *at < 0x7F && *at != '\\') {
            add(reinterpret_cast<const char*>(at++), 1);
            continue;
        }
        size_t length = *at >= 0x80 ? printableUtf8Length(at) : 0;
        if (length > 0) {
            add(reinterpret_cast<const char*>(at), length);
            at += length;
            continue;
        }
        char escaped[8];
        snprintf(escaped, sizeof escaped, "\\%03o", *at++);
        add(escaped, strlen(escaped));
    }
}
