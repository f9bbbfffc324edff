// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/cp437_unicode.h"

namespace terminal {
namespace {

// One NUL-ended string per ASCII stand-in, so that both encodings hand out text.
struct AsciiTexts {
    // One character and its NUL for each code.
    char program[256][2];
    char standard[256][2];
    char track[2];
};

const AsciiTexts& asciiTexts() {
    static const AsciiTexts texts = [] {
        // The braces zero everything, which supplies the NULs; the loop then fills only the first
        // byte of each string.
        AsciiTexts t{};
        for (int code = 0; code < 256; ++code) {
            t.program[code][0] = programGlyphsAscii[code];
            t.standard[code][0] = standardGlyphsAscii[code];
        }
        t.track[0] = scrollBarTrackAscii;
        return t;
    }();
    return texts;
}

} // namespace

// The texts have static lifetime in the ASCII case too, so a caller may keep the pointer and must
// not free it.
const char* glyphText(uint8_t character, GlyphSet set, GlyphEncoding encoding) {
    if (encoding == GlyphEncoding::utf8)
        return set == GlyphSet::program ? programGlyphsUtf8[character]
                                        : standardGlyphsUtf8[character];
    return set == GlyphSet::program ? asciiTexts().program[character]
                                    : asciiTexts().standard[character];
}

const char* scrollBarTrackText(GlyphEncoding encoding) {
    return encoding == GlyphEncoding::utf8 ? scrollBarTrackUtf8 : asciiTexts().track;
}

// Decodes the first character of a UTF-8 text of one to three bytes: E2 96 88 gives 2000h | 580h |
// 8h = 2588h.
uint16_t glyphCodePoint(const char* text) {
    // A plain char may be signed, and E2h would then compare as negative and pass for ASCII.
    auto byte = [text](int i) { return static_cast<int>(static_cast<uint8_t>(text[i])); };
    int point = 0;
    if (byte(0) < 0x80)
        point = byte(0);
    else if (byte(0) < 0xE0)
        point = (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    else
        point = (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    return static_cast<uint16_t>(point);
}

} // namespace terminal
