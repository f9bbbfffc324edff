#pragma once
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/mouse_queue.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/types.h"

#include <cstdint>
#include <deque>
#include <string>
#include <time.h>
#include <vector>

namespace terminal {

// The machine of the platform layer in a terminal: display memory whose frames
// the terminal is brought to show, a mouse driver fed by the terminal's mouse
// reports, the keyboard, the tick clock, and the terminal's modes from the
// program's start to its end.
class TerminalSession {
  public:
    static TerminalSession& instance();

    void enterPhase(platform::ProgramPhase phase);

    uint8_t readDisplayCombination();
    void setTextMode3();
    void loadGlyphSet() { glyphSet = GlyphSet::program; }
    void setCursorPosition(uint8_t row, uint8_t column);
    Cell* displayMemory() { return display; }

    bool mouseReportable();
    void resetMouse();
    void showPointer();
    void hidePointer() { pointerVisible = false; }
    platform::MouseReading readMouse();

    uint32_t tickCount() const;
    uint8_t readKey();

    // What the program writes to standard output while it holds the terminal.
    void noteStandardOutput(const char* bytes, size_t size);

  private:
    TerminalSession();

    void takeOver();
    void captureStandardOutput();
    void giveBack();
    void drainMouseReports();
    void reassert();
    void checkWindow();
    void presentFrame();
    void flushOutput();
    void serviceSignals(bool readingKey);
    void suspend();
    void readInput(bool readingKey);
    void dispatch(bool readingKey);
    void waitForInput(int64_t timeoutNanoseconds);
    int64_t nanosecondsSinceStart() const;
    int64_t nanosecondsUntilNextTick() const;
    void writeExitScreen();
    static void atExit();

    TerminalDevice device;
    FrameWriter writer;
    InputParser parser;
    MouseQueue mouse;
    timespec start;

    Cell display[screenCells];
    Cell lastFrame[screenCells];
    bool lastFrameValid = false;
    GlyphSet glyphSet = GlyphSet::standard;

    bool holding = false; // the terminal is in the program's modes
    bool windowTooSmall = false;

    bool pointerVisible = false;
    platform::MouseReading lastReading{0, 0, 0};
    int quietReads = 0;
    bool presentedSinceRead = false;
    int64_t changeSeenAt = -1; // since when a change waits for its frame

    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorMoved = false;

    bool standardOutputCaptured = false;
    bool messageShown = false; // a fatal message is being shown
    std::string message;       // what standard output wrote since

    std::vector<InputEvent> events;
    std::deque<uint8_t> keys;
    SignalRequests heldRequests{false, false, false, false};
    std::string out; // output not yet written
};

} // namespace terminal
