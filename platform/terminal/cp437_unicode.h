// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// How a terminal shows the code page 437 character codes of text display
// memory: as UTF-8 where the locale has it, else as plain ASCII stand-ins.
namespace terminal {

// While the program runs its own glyph set is loaded; the exit screen is shown
// after the standard glyphs are back.
enum class GlyphSet { program, standard };
enum class GlyphEncoding { utf8, ascii };

// Each glyph's bytes NUL-ended in a place of their own: a table of texts
// rather than of pointers, which the loader would have to relocate.
constexpr size_t glyphUtf8Bytes = 4;
extern const char programGlyphsUtf8[256][glyphUtf8Bytes];
extern const char standardGlyphsUtf8[256][glyphUtf8Bytes];
extern const char programGlyphsAscii[256];
extern const char standardGlyphsAscii[256];
// The program's light shade where it is a scroll bar's track rather than the
// background's texture.
extern const char scrollBarTrackUtf8[glyphUtf8Bytes];
extern const char scrollBarTrackAscii;

// The bytes that draw the character in one cell, NUL-ended.
const char* glyphText(uint8_t character, GlyphSet set, GlyphEncoding encoding);
const char* scrollBarTrackText(GlyphEncoding encoding);
// The code point of a glyph's text, which in either encoding is one character
// of the Basic Multilingual Plane.
uint16_t glyphCodePoint(const char* text);

} // namespace terminal
