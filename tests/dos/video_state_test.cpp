// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen on the real video BIOS, read back from the adapter itself:
// the glyph set in plane 2 of the VGA memory, the blink bit of the attribute
// controller, and the mode, cursor and character height that the BIOS keeps
// in its data area; while the Screen runs and after it has given the display
// back.
#include "display/exit_screen.h"
#include "display/glyph_set.h"
#include "display/screen.h"
#include "platform/display_memory.h"
#include "platform/dos/dos_services.h"
#include "platform/video_bios.h"
#include "test_log.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

constexpr uint32_t vgaMemory = 0xA0000;
constexpr int glyphBytesInPlane = 32;
constexpr uint16_t sequencer = 0x3C4;
constexpr uint16_t graphicsController = 0x3CE;
constexpr uint16_t attributeController = 0x3C0;
constexpr uint16_t attributeRead = 0x3C1;
constexpr uint16_t inputStatus = 0x3DA;

constexpr uint16_t biosVideoMode = 0x49;
constexpr uint16_t biosCursorPosition = 0x50;
constexpr uint16_t biosCursorShape = 0x60;
constexpr uint16_t biosCharacterHeight = 0x85;

void outByte(uint16_t port, uint8_t value) {
    __asm__ volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}
void outWord(uint16_t port, uint16_t value) {
    __asm__ volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}
uint8_t inByte(uint16_t port) {
    uint8_t value;
    __asm__ volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

uint16_t biosWord(uint16_t offset) {
    uint16_t value;
    uint16_t segment = 0x40;
    __asm__ volatile("pushw %%fs\n\t"
                     "movw %w[segment], %%fs\n\t"
                     "movw %%fs:(%w[offset]), %w[value]\n\t"
                     "popw %%fs"
                     : [value] "=r"(value), [segment] "+r"(segment)
                     : [offset] "b"(offset)
                     : "memory");
    return value;
}

// Plane 2 holds the glyphs, 32 bytes a character code. It is mapped at A000h
// for the read and the text mode's mapping put back afterwards.
void readGlyphPlane(uint8_t* glyphs) {
    outWord(sequencer, 0x0402);
    outWord(sequencer, 0x0704);
    outWord(graphicsController, 0x0204);
    outWord(graphicsController, 0x0005);
    outWord(graphicsController, 0x0406);
    const auto* plane = static_cast<const volatile uint8_t*>(dos::pointerToLinear(vgaMemory));
    for (int code = 0; code < 256; ++code) {
        for (int row = 0; row < glyphHeight; ++row)
            glyphs[code * glyphHeight + row] = plane[code * glyphBytesInPlane + row];
    }
    outWord(sequencer, 0x0302);
    outWord(sequencer, 0x0304);
    outWord(graphicsController, 0x0004);
    outWord(graphicsController, 0x1005);
    outWord(graphicsController, 0x0E06);
}

bool blinkBitSet() {
    inByte(inputStatus);
    outByte(attributeController, 0x30); // mode control, display kept on
    uint8_t mode = inByte(attributeRead);
    inByte(inputStatus);
    outByte(attributeController, 0x20);
    return (mode & 0x08) != 0;
}

bool sameGlyph(const uint8_t* a, const uint8_t* b, int code) {
    return memcmp(a + code * glyphHeight, b + code * glyphHeight, glyphHeight) == 0;
}

} // namespace

int main() {
    logLine("START VIDEOTEST");
    uint8_t* glyphs = new uint8_t[glyphCount * glyphHeight];
    check(platform::readDisplayCombination() == platform::displayCodeVgaColour,
          "the display combination is a colour VGA");

    auto* screen = new Screen;
    readGlyphPlane(glyphs);
    check(memcmp(glyphs, glyphSet, glyphCount * glyphHeight) == 0,
          "all 256 glyphs of the program's set are in the adapter");
    check(!blinkBitSet(), "blinking is off while the screen runs");
    check(biosWord(biosVideoMode) % 256 == 3, "text mode 3 while the screen runs");
    check(biosWord(biosCursorShape) == 0x2000, "the cursor is hidden while the screen runs");
    check(biosWord(biosCursorPosition) == 0, "the cursor stands at row 1, column 1");

    delete screen;
    readGlyphPlane(glyphs);
    check(!sameGlyph(glyphs, glyphSet, 176) && !sameGlyph(glyphs, glyphSet, 201),
          "the adapter's own glyphs are back at the end");
    check(blinkBitSet(), "blinking is on again at the end");
    check(biosWord(biosVideoMode) % 256 == 3, "text mode 3 at the end");
    check(biosWord(biosCharacterHeight) % 256 == 16, "400 scan lines: 16 pixels a character row");
    check(biosWord(biosCursorPosition) == 0x1400, "the cursor stands at row 21, column 1");
    check(biosWord(biosCursorShape) == 0x0607, "the cursor has its normal shape");
    check(memcmp(platform::displayMemory(), exitScreen, screenBytes) == 0,
          "the exit screen is in display memory");
    delete[] glyphs;
    return finishChecks("VIDEOTEST");
}
