// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/screen.h"
#include "base/messages.h"
#include "display/exit_screen.h"
#include "display/glyph_set.h"
#include "mouse/mouse.h"
#include "platform/attributes.h"
#include "platform/display_memory.h"
#include "platform/glyph_codes.h"
#include "platform/phase.h"
#include "platform/process.h"
#include "platform/video_bios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using platform::cursorShapeColourUnderline;
using platform::cursorShapeHidden;
using platform::cursorShapeMonochromeUnderline;
// Counted from 1, while setCursorPosition counts from 0, so giveBackDisplay passes 20.
constexpr uint8_t exitCursorRow = 21;

// Rows and columns count from 1: row 1, column 1 is index 0, and row 2, column 1 is index 80.
// Nothing is checked here, so callers test the index against the buffer.
int cellIndex(int16_t row, int16_t column) {
    return (row - 1) * screenColumns + (column - 1);
}

// Attribute in the high byte, character in the low one: 0x41 with attribute 0x1F gives 0x1F41. The
// masks keep a negative character from spilling into the attribute.
Cell makeCell(int16_t character, int16_t attribute) {
    return static_cast<Cell>(((attribute & 0xFF) << 8) | (character & 0xFF));
}

} // namespace

Screen::Screen()
    : backBuffer(nullptr), display(platform::displayMemory()), snapshot(nullptr),
      normalCursorShape(cursorShapeColourUnderline) {
    // Read before the mode is set below, which would hide what the program started in.
    if (platform::readVideoMode() == platform::videoModeMonochromeText)
        normalCursorShape = cursorShapeMonochromeUnderline;

    const char* failure = nullptr;
    uint8_t displayCode = platform::readDisplayCombination();
    if (displayCode != platform::displayCodeVgaMonochrome &&
        displayCode != platform::displayCodeVgaColour) {
        failure = messageNoVga;
    } else {
        backBuffer = static_cast<Cell*>(malloc(screenBytes));
        if (backBuffer != nullptr)
            snapshot = static_cast<Cell*>(malloc(screenBytes));
        // The second allocation is tried only after the first succeeds, so a null snapshot covers
        // the failure of either.
        if (snapshot == nullptr)
            failure = messageNoMemoryToOperate;
    }
    if (failure != nullptr) {
        // The object never finishes construction, so its destructor would not
        // run at the program's end: give the display back here instead.
        fputs(failure, stdout);
        giveBackDisplay();
        platform::endProcess(1);
    }

    // Copied before the mode set, which clears display memory.
    memcpy(snapshot, display, screenBytes);
    memcpy(backBuffer, display, screenBytes);
    platform::setTextMode3();
    // Glyphs and blinking come after the mode set, since that loads the BIOS font and turns
    // blinking back on.
    platform::loadGlyphSet(glyphSet);
    platform::setBlinking(false);
    platform::setCursorPosition(0, 0);
    platform::setCursorShape(cursorShapeHidden);
}

Screen::~Screen() {
    giveBackDisplay();
}

// Reached from the destructor or from a failed construction, where the buffers may still be null,
// which free accepts.
void Screen::giveBackDisplay() {
    free(backBuffer);
    free(snapshot);
    backBuffer = nullptr;
    snapshot = nullptr;
    platform::setBlinking(true);
    // The scan-line choice takes effect at the next mode set, so it has to come first; the exit
    // screen follows because that mode set clears the display.
    platform::select400ScanLines();
    platform::setTextMode3();
    memcpy(display, exitScreen, screenBytes);
    platform::setCursorPosition(exitCursorRow - 1, 0);
    platform::setCursorShape(normalCursorShape);
    platform::enterPhase(platform::ProgramPhase::ending);
}

// Callers keep what they draw on the screen; a cell that would fall outside the
// buffer all the same is dropped rather than written past its end.
void Screen::putCell(int16_t character, int16_t row, int16_t column, int16_t attribute) {
    int index = cellIndex(row, column);
    if (index >= 0 && index < screenCells)
        backBuffer[index] = makeCell(character, attribute);
}

void Screen::putString(const char* text, int16_t row, int16_t column, int16_t attribute) {
    // Text runs on into the next row at a row's end and stops at the end of the buffer. With a
    // start before the buffer, the characters up to index 0 are skipped.
    int index = cellIndex(row, column);
    for (; *text != '\0' && index < screenCells; ++text, ++index) {
        if (index >= 0)
            backBuffer[index] = makeCell(static_cast<uint8_t>(*text), attribute);
    }
}

void Screen::fillCells(int16_t character, int16_t count, int16_t row, int16_t column,
                       int16_t attribute) {
    int index = cellIndex(row, column);
    // The count is taken as unsigned: 0 fills nothing, and -1 becomes 65535, which fills to the
    // end of the buffer.
    int end = index + static_cast<uint16_t>(count);
    Cell cell = makeCell(character, attribute);
    for (; index < end && index < screenCells; ++index) {
        if (index >= 0)
            backBuffer[index] = cell;
    }
}

void Screen::present(Mouse& mouse) {
    mouse.hide();
    memcpy(display, backBuffer, screenBytes);
    mouse.show();
}

// Takes what is on the display, not drawing still waiting in the back buffer, and replaces the
// previous snapshot. The pointer is hidden so that it is not saved with the cells.
void Screen::saveSnapshot(Mouse& mouse) {
    mouse.hide();
    memcpy(snapshot, display, screenBytes);
    mouse.show();
}

void Screen::restoreSnapshot(Mouse& mouse) {
    mouse.hide();
    memcpy(display, snapshot, screenBytes);
    // The back buffer goes back too, or the next present would bring the removed drawing up again.
    memcpy(backBuffer, snapshot, screenBytes);
    mouse.show();
}

// Overwrites the back buffer as well, so the caller has to draw its screen again; the snapshot
// stays as it was.
void Screen::clearForMessage(Mouse& mouse) {
    mouse.hide();
    Cell blank = makeCell(glyphSpace, attrLightGreyOnBlack);
    for (int i = 0; i < screenCells; ++i)
        backBuffer[i] = blank;
    memcpy(display, backBuffer, screenBytes);
    platform::setCursorPosition(0, 0);
    platform::setCursorShape(cursorShapeHidden);
    mouse.show();
}
