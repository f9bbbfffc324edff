// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/frame_presenter.h"
#include "platform/attributes.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/video_bios.h"

#include <cstdio>
#include <cstdlib>

namespace terminal {
namespace {

using platform::blankCell;
constexpr uint8_t messageAttribute = attrLightGreyOnBlack;
constexpr Cell pointerMask = 0x7700;

// Short lines, so that the notice still reads in a window of 20 columns.
// The size it names is the one that shows what the screen holds now: 80x24
// while its last row loses nothing by being left out.
constexpr const char* tooSmallNotice = "\x1b[0m\x1b[2J\x1b[H"
                                       "The window is\r\n"
                                       "too small.\r\n";
constexpr const char* sizeWithLastRow = "It needs 80x25.";
constexpr const char* sizeWithoutLastRow = "It needs 80x24.";

} // namespace

FramePresenter::FramePresenter(TerminalDevice& device, GlyphEncoding encoding)
    : device(device), writer(terminalColoursOfProcess(), encoding) {
    for (Cell& cell : display)
        cell = blankCell;
}

void FramePresenter::setTextMode3() {
    for (Cell& cell : display)
        cell = blankCell;
    glyphSet = GlyphSet::standard;
}

void FramePresenter::setCursorPosition(uint8_t row, uint8_t column) {
    cursor.row = row;
    cursor.column = column;
}

void FramePresenter::startOutput(const char* bytes) {
    out.clear();
    out += bytes;
}

void FramePresenter::flushOutput() {
    if (!out.empty())
        device.write(out.data(), out.size());
    out.clear();
}

void FramePresenter::forgetFrame() {
    if (shown == Shown::frame)
        shown = Shown::unknown;
    writer.forgetScreen();
}

FramePresenter::Window FramePresenter::windowNow() {
    Window window{screenColumns, screenRows};
    if (!device.size(window.columns, window.rows))
        window = Window{screenColumns, screenRows};
    return window;
}

// The one place that decides how the window shows the screen: whole and in
// its middle where the window is larger, without its last row in a window of
// 24 rows, or not at all where the window is smaller.
void FramePresenter::fitWindow(bool messageStanding) {
    Window window = windowNow();
    fit = windowShowsScreen(window.columns, window.rows) ? WindowFit::showsScreen
                                                         : WindowFit::tooSmall;
    writer.setWindow(window.columns, window.rows);
    writer.setLineFeedReturns(device.lineFeedReturns());
    shown = Shown::unknown;
    if (messageStanding)
        cursor.place = CursorPlace::forMessage;
}

bool FramePresenter::windowChangesShowing() {
    Window now = windowNow();
    ScreenPlacement placement = placeScreen(now.columns, now.rows);
    bool moves = placement.top != writer.placement().top ||
                 placement.left != writer.placement().left ||
                 placement.rows != writer.placement().rows;
    bool showsScreen = windowShowsScreen(now.columns, now.rows);
    return moves || showsScreen != (fit == WindowFit::showsScreen);
}

void FramePresenter::showNotice(Shown notice) {
    out += tooSmallNotice;
    out += notice == Shown::noticeFor80x25 ? sizeWithLastRow : sizeWithoutLastRow;
    writer.forgetScreen();
    shown = notice;
}

// The frame is display memory with the pointer drawn over it, the way a text
// mode mouse driver draws it: in place, and taken out again before anything
// is written or the program runs on, so that the program never sees it there.
// It goes out in one write with whatever output waits before it.
bool FramePresenter::presentFrame(int pointerCell, bool messageStanding) {
    // Only a window without room for all 25 rows asks what the last one holds.
    bool tooSmall = fit == WindowFit::tooSmall;
    bool shortWindow = tooSmall || writer.placement().rows < screenRows;
    bool lastRowNeeded = shortWindow && !lastRowLosesNothing(display);
    if (tooSmall || lastRowNeeded) {
        Shown notice = lastRowNeeded ? Shown::noticeFor80x25 : Shown::noticeFor80x24;
        if (shown != notice)
            showNotice(notice);
        flushOutput();
        return false;
    }
    bool redrawn = shown != Shown::frame;
    if (noticeShown() && messageStanding)
        cursor.place = CursorPlace::forMessage;
    if (pointerCell != noPointer)
        display[pointerCell] ^= pointerMask;
    // The writer keeps what the terminal shows: a frame without changes
    // writes nothing.
    writer.writeFrame(display, glyphSet, out);
    if (pointerCell != noPointer)
        display[pointerCell] ^= pointerMask;
    if (cursor.place == CursorPlace::forMessage) {
        // Where a message written to standard output is to begin, in its colours.
        writer.moveCursor(cursor.row, cursor.column, out);
        writer.setColours(messageAttribute, out);
        writer.forgetCursor();
        cursor.place = CursorPlace::kept;
    }
    flushOutput();
    shown = Shown::frame;
    return redrawn;
}

// Standard output's text as the terminal in the program's modes needs it: its
// line feeds made into carriage return and line feed, each line beginning in
// the screen's first column wherever the window has the screen. In pieces
// rather than in a copy, since the message may be that memory ran out.
bool FramePresenter::writePlaced(const char* bytes, size_t size) {
    char lineEnd[24];
    int left = writer.placement().left;
    int length = left == 0 ? snprintf(lineEnd, sizeof lineEnd, "\r\n")
                           : snprintf(lineEnd, sizeof lineEnd, "\r\n\x1b[%dG", left + 1);
    bool written = true;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n')
            continue;
        written = device.write(bytes + start, i - start) && written;
        written = device.write(lineEnd, static_cast<size_t>(length)) && written;
        start = i + 1;
    }
    return device.write(bytes + start, size - start) && written;
}

// The rows above the cursor as lines on the normal screen, in colour, so that
// the shell's prompt goes on below them.
void FramePresenter::writeExitRows() {
    int rows = cursor.row < screenRows ? cursor.row : screenRows;
    out.clear();
    writer.writeLines(display, rows, windowNow().columns, glyphSet, out);
    flushOutput();
}

} // namespace terminal
