// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/output_bytes.h"
#include "platform/terminal/terminal_device.h"
#include "platform/types.h"

#include <cstddef>
#include <cstdint>

namespace terminal {

// Display memory, and the terminal brought to show it: the frame written with
// the pointer drawn over it, placed in the window, or the notice that the
// window is too small. All output goes out through it, in one write a frame.
class FramePresenter {
  public:
    FramePresenter(TerminalDevice& device, GlyphEncoding encoding);

    Cell* displayMemory() { return display; }
    void setTextMode3();
    void loadGlyphSet() { glyphSet = GlyphSet::program; }
    void setCursorPosition(uint8_t row, uint8_t column);
    // The cursor goes where a message written to standard output is to begin
    // with the next frame.
    void placeCursorForMessage() { cursor.place = CursorPlace::forMessage; }

    const ScreenPlacement& placement() const { return writer.placement(); }
    bool noticeShown() const {
        return shown == Shown::noticeFor80x24 || shown == Shown::noticeFor80x25;
    }

    // Output that goes ahead of the next frame (the modes), in place of any
    // output not yet written.
    void startOutput(const char* bytes);
    void dropOutput() { out.clear(); }
    void flushOutput();
    // What the terminal shows is unknown, or the shell's: the next frame is
    // written whole.
    void forgetFrame();
    void forgetCursor() { writer.forgetCursor(); }

    // The window as it is now decides how the screen stands in it; nothing is
    // known of what it shows.
    void fitWindow(bool messageStanding);
    // Whether a window of its present size would show the screen elsewhere,
    // or the notice where it shows the screen, or the other way round.
    bool windowChangesShowing();
    // The frame, unless the window shows the notice: true when the terminal
    // was drawn anew, which takes away what a message wrote over it.
    // pointerCell: the cell that the pointer is drawn on, or noPointer.
    static constexpr int noPointer = -1;
    bool presentFrame(int pointerCell, bool messageStanding);
    // Standard output's text, each line begun in the screen's first column.
    bool writePlaced(const char* bytes, size_t size);
    // The rows above the cursor, as lines for the shell's screen.
    void writeExitRows();

  private:
    // What the terminal shows of the program's.
    enum class Shown { unknown, frame, noticeFor80x24, noticeFor80x25 };
    enum class WindowFit { showsScreen, tooSmall };
    enum class CursorPlace { kept, forMessage };
    struct Window {
        int columns, rows;
    };
    struct Cursor {
        int row = 0;
        int column = 0;
        CursorPlace place = CursorPlace::kept;
    };

    Window windowNow();
    void showNotice(Shown notice);

    TerminalDevice& device;
    FrameWriter writer;
    Cell display[screenCells];
    GlyphSet glyphSet = GlyphSet::standard;
    Shown shown = Shown::unknown;
    WindowFit fit = WindowFit::showsScreen;
    Cursor cursor;
    OutputBytes out; // output not yet written
};

} // namespace terminal
