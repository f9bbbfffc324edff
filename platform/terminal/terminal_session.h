// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/terminal/fixed_ring.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/mouse_queue.h"
#include "platform/terminal/output_bytes.h"
#include "platform/terminal/terminal_device.h"
#include "platform/types.h"

#include <cstdint>

namespace terminal {

// What the session runs on, given from outside: the product passes the
// process's terminal, standard output and clock, a test a pseudo-terminal of
// its own, a clock that it moves by hand and signals that it delivers as calls.
// Descriptors and plain function pointers rather than an interface with
// virtual calls: there is one of each per executable, fixed at start-up, and
// the session stays one ordinary class that anyone can read and change.
struct SessionPorts {
    int terminal;                  // -1 when the process has no terminal
    int standardOutput;            // where standard output goes
    bool standardOutputIsTerminal; // it goes to the terminal itself
    int64_t (*now)();              // monotonic, in nanoseconds
    WaitFunction wait;
    void (*installSignalHandlers)();
    void (*stopUntilContinued)();
    void (*endProcess)(int status); // does not return
};

// The machine of the platform layer in a terminal: display memory whose frames
// the terminal is brought to show, a mouse driver fed by the terminal's mouse
// reports, the keyboard, the tick clock, and the terminal's modes from the
// program's start to its end. The phases that the core names are the only
// moments at which the terminal changes hands.
class TerminalSession {
  public:
    explicit TerminalSession(const SessionPorts& ports);

    void enterPhase(platform::ProgramPhase phase);

    uint8_t readDisplayCombination();
    void setTextMode3();
    void loadGlyphSet() { glyphSet = GlyphSet::program; }
    void setCursorPosition(uint8_t row, uint8_t column);
    Cell* displayMemory() { return display; }

    bool mouseReportable();
    void resetMouse();
    bool enableMouseWheel();
    void showPointer();
    void hidePointer() { pointerVisible = false; }
    platform::MouseReading readMouse();
    // The program found nothing new: what waits is presented, and the session
    // sleeps until the terminal sends something, a signal comes, or with
    // tickEnds the tick count moves on. At once while input is queued.
    void waitForInput(bool tickEnds);

    // The core's word that display memory is to be shown now, while it reads
    // no input for a while: a signal that came meanwhile is served (Ctrl-C
    // ends the program), and what waits is presented.
    void showFrameNow();

    uint32_t tickCount() const;
    // Presents what waits, then sleeps until the tick count moves on; what
    // comes from the terminal meanwhile is taken in.
    void waitForNextTick();
    uint8_t readKey();
    // The next keystroke typed, as the BIOS gives it, or 0; never waits.
    uint16_t readKeystrokeIfTyped();
    // What the terminal has sent by now is dropped, keys and all.
    void discardTypedKeys();

    // Everything the program writes to standard output passes here: false
    // when it could not be written there.
    bool writeStandardOutput(const char* bytes, size_t size);
    // The last resort of an end that passes no phase: the terminal as found.
    void giveBackAtExit();

    // How much of what the terminal sent the session holds unread, in keys,
    // mouse changes and bytes: bounded, however much comes.
    size_t inputHeld() const {
        return typed.size() + keys.size() + mouse.changesWaiting() + parser.bytesHeld();
    }

  private:
    void takeOver();
    void giveBack();
    void showOnTerminalBeforeTakingIt(const char* bytes, size_t size);
    void drainMouseReports();
    void notedAsked();
    void notedAnswer();
    bool terminalMayAnswer() const;
    void reassert();
    struct Window {
        int columns, rows;
    };
    Window windowNow();
    // presentNow: display memory holds a screen to show at once.
    void checkWindow(bool presentNow);
    bool writePlaced(const char* bytes, size_t size);
    void presentFrame();
    void flushOutput();
    void serviceSignals(bool readingKey);
    void suspend();
    void awaitInput(int64_t timeoutNanoseconds, bool readingKey);
    void readInput(bool readingKey);
    void readAllSentByNow();
    void parseAndDispatch(const uint8_t* bytes, size_t count, int64_t now, bool readingKey);
    void dispatch(bool readingKey);
    void keepMessage(const char* bytes, size_t size);
    void endLoneEscapeAfterItsWait(bool readingKey);
    int64_t nanosecondsUntilHeldInputEnds() const;
    int64_t nanosecondsSinceStart() const;
    int64_t nanosecondsUntilNextTick() const;
    static uint32_t ticksAt(int64_t sinceStart);
    void writeExitScreen();

    SessionPorts ports;
    TerminalDevice device;
    FrameWriter writer;
    InputParser parser;
    MouseQueue mouse;
    int64_t start;

    Cell display[screenCells];
    bool lastFrameValid = false; // the writer knows what the terminal shows
    GlyphSet glyphSet = GlyphSet::standard;

    bool holding = false;            // the terminal is in the program's modes
    bool windowTooSmall = false;     // fewer than 80 columns or 24 rows
    bool noticeShown = false;        // the terminal shows the too-small notice
    bool noticeNeedsLastRow = false; // the notice names 80x25 rather than 80x24
    int answersAwaited = 0;          // requests for the terminal's attributes not answered yet
    int64_t awaitedSince = 0;        // since when the oldest of them waits
    bool terminalAnswers = false;

    bool pointerVisible = false;
    bool mouseReported = false; // the terminal has sent a mouse report
    platform::MouseReading lastReading{0, 0, 0};
    bool presentedSinceRead = false;
    bool keyCameSinceRead = false; // a key queued since the screen last read the keys
    int64_t changeSeenAt = -1;     // since when a change waits for its frame

    int cursorRow = 0;
    int cursorColumn = 0;
    bool cursorMoved = false;

    bool messageShown = false; // a fatal message is being shown
    bool keyAwaited = false;   // and the key that it asks for
    // What standard output wrote while the terminal was held, since the fatal
    // message began if one did: it is written again after every redraw and
    // after the exit screen, since a redraw and the end would take it away.
    // The program's messages take a line or two; should more come, the newest
    // is kept (see keepMessage).
    static constexpr size_t messageBytes = 4096;
    FixedBytes<messageBytes> message;

    InputEvents events;
    // The keys typed ahead that wait to be read, in the order typed: as many
    // as the PC's keyboard buffer holds.
    static constexpr size_t typeAheadKeys = 15;
    FixedRing<InputEvent, typeAheadKeys> typed;
    // What the key awaited gives, a byte at a time: an extended key's 0, then
    // its code.
    FixedRing<uint8_t, 2> keys;
    OutputBytes out; // output not yet written
};

} // namespace terminal
