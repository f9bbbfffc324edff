// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/terminal/cp437_unicode.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/mouse_queue.h"
#include "platform/terminal/session_clock.h"
#include "platform/terminal/type_ahead.h"
#include "platform/types.h"

#include <cstdint>
#include <windows.h>

namespace windows {

// The console's cells that show display memory: the code page 437 glyphs as
// the terminal shows them in Unicode (a scroll bar's track apart from the
// background's texture), the VGA attribute as the console's attribute, bit
// for bit. cells receives screenCells entries.
void consoleCells(const Cell* display, terminal::GlyphSet set, CHAR_INFO* cells);

// The machine of the platform layer in a Windows console: display memory that
// a screen buffer of the program's own shows, the mouse driver and the
// keyboard fed by the console's input events, the tick clock, and the
// console's modes from the program's start to its end. As in a terminal, the
// phases that the core names are the only moments at which the console
// changes hands.
class ConsoleSession {
  public:
    ConsoleSession();

    void enterPhase(platform::ProgramPhase phase);

    uint8_t readDisplayCombination() const;
    void setTextMode3();
    void loadGlyphSet() { glyphSet = terminal::GlyphSet::program; }
    void setCursorPosition(uint8_t row, uint8_t column);
    Cell* displayMemory() { return display; }

    void resetMouse();
    bool enableMouseWheel();
    void showPointer();
    void hidePointer() {}
    platform::MouseReading readMouse();
    void waitForInput(bool tickEnds);

    // The core's word that display memory is to be shown now, while it reads
    // no input for a while: an end asked for meanwhile ends the program there.
    void showFrameNow();

    uint32_t tickCount() const;
    void waitForNextTick();
    uint8_t readKey();
    uint16_t readKeystrokeIfTyped();
    void discardTypedKeys();

    // The last resort of an end that passes no phase: the console as found.
    void giveBackAtExit();

  private:
    void takeOver();
    void giveBack();
    void checkWindow(bool starting);
    void presentFrame();
    void clearWindow();
    void showNotice(bool lastRowNeeded);
    void serviceEndRequest();
    // Waits at most milliseconds (INFINITE: without limit) for input or a
    // request to end, then takes in what came.
    void awaitInput(DWORD milliseconds, bool readingKey);
    void readInput(bool readingKey);
    void takeKey(const KEY_EVENT_RECORD& key);
    void takeMouse(const MOUSE_EVENT_RECORD& event);
    void dispatch();
    void keepMessage();
    void writeExitScreen();
    DWORD millisecondsUntilNextTick() const;

    HANDLE input;                         // the console's input, whatever the standard handles are
    HANDLE shell;                         // the screen buffer that was active at the start
    HANDLE screen = INVALID_HANDLE_VALUE; // the program's own while it runs
    DWORD shellInputMode = 0;
    int savedStandardOutput = -1; // the descriptor that standard output had

    terminal::SessionClock clock;

    Cell display[screenCells];
    terminal::GlyphSet glyphSet = terminal::GlyphSet::standard;
    int cursorRow = 0;
    int cursorColumn = 0;

    bool holding = false;
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    bool noticeShown = false;
    bool noticeNeedsLastRow = false;
    // What the screen buffer shows of the frame, valid or not.
    CHAR_INFO shown[screenCells];
    bool shownValid = false;
    bool messageShown = false; // a message is being shown
    bool keyAwaited = false;   // and the key that it asks for
    int messageStartRow = 0;
    // The message's lines, as standard output wrote them.
    struct KeptLine {
        wchar_t text[screenColumns];
        int length;
    };
    KeptLine kept[screenRows];
    int keptLines = 0;

    bool wheelEnabled = false;
    terminal::MouseQueue mouse;
    DWORD buttonsHeld = 0;
    platform::MouseReading lastReading{0, 0, 0};
    bool presentedSinceRead = false;
    terminal::FramePacing pacing;

    terminal::InputParser parser;
    terminal::InputEvents events;
    terminal::TypeAhead keys;
};

} // namespace windows
