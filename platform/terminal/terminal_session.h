// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/terminal/frame_presenter.h"
#include "platform/terminal/input_pump.h"
#include "platform/terminal/message_keeper.h"
#include "platform/terminal/session_clock.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/terminal_hand_over.h"
#include "platform/types.h"

#include <cstdint>

namespace terminal {

// What the session runs on, given from outside: the product passes the
// process's terminal, standard output and clock, a test a pseudo-terminal of
// its own, a clock that it moves by hand and signals that it delivers as calls.
// Descriptors and plain function pointers rather than an interface with
// virtual calls: there is one of each per executable, fixed at start-up, and
// the session stays made of ordinary classes that anyone can read and change.
struct SessionPorts {
    int terminal;                  // -1 when the process has no terminal
    int standardOutput;            // where standard output goes
    bool standardOutputIsTerminal; // it goes to the terminal itself
    int64_t (*now)();              // monotonic, in nanoseconds
    WaitFunction wait;
    void (*installSignalHandlers)();
    void (*stopUntilContinued)();
    void (*endProcess)(int status); // does not return
    // What the terminal sent, read from it; without it, the system's read. A
    // harness that delivers input on its own clock reads it from memory.
    ReadFunction read = nullptr;
};

// The machine of the platform layer in a terminal: display memory whose frames
// the terminal is brought to show, a mouse driver fed by the terminal's mouse
// reports, the keyboard, the tick clock, and the terminal's modes from the
// program's start to its end. The phases that the core names are the only
// moments at which the terminal changes hands.
//
// It is made of parts with one job each, and ties them together with the
// signals and the program's waits:
// - the hand-over (terminal_hand_over.h): the modes in and out, the sign-off;
// - the input pump (input_pump.h): the reads, the escape wait, the parser,
//   the keyboard's and the mouse driver's queues;
// - the frame presenter (frame_presenter.h): display memory on the terminal;
// - the message keeper (message_keeper.h): what standard output wrote, to
//   write again.
class TerminalSession {
  public:
    explicit TerminalSession(const SessionPorts& ports);

    void enterPhase(platform::ProgramPhase phase);

    uint8_t readDisplayCombination();
    void setTextMode3() { presenter.setTextMode3(); }
    void loadGlyphSet() { presenter.loadGlyphSet(); }
    void setCursorPosition(uint8_t row, uint8_t column) {
        presenter.setCursorPosition(row, column);
    }
    Cell* displayMemory() { return presenter.displayMemory(); }

    bool mouseReportable();
    void resetMouse() { input.resetMouse(); }
    bool enableMouseWheel();
    void showPointer() { input.showPointer(); }
    void hidePointer() { input.hidePointer(); }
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
    uint16_t readKeystrokeIfTyped() { return input.nextKeystroke(); }
    // What the terminal has sent by now is dropped, keys and all.
    void discardTypedKeys();

    // Everything the program writes to standard output passes here: false
    // when it could not be written there.
    bool writeStandardOutput(const char* bytes, size_t size);
    // The last resort of an end that passes no phase: the terminal as found.
    void giveBackAtExit();

    // How much of what the terminal sent the session holds unread, in keys,
    // mouse changes and bytes: bounded, however much comes.
    size_t inputHeld() const { return input.held(); }

  private:
    void takeOver();
    void takeOverAgain();
    void giveBack();
    void showOnTerminalBeforeTakingIt(const char* bytes, size_t size);
    // The window as it is now, and the screen in it at once.
    void fitWindowAndPresent();
    void present();
    void serviceSignals(InputFor reader);
    void suspend();
    void awaitInput(int64_t timeoutNanoseconds, InputFor reader);
    TerminalDevice::Wake waitAndRead(int64_t timeoutNanoseconds, InputFor reader);
    void readInput(InputFor reader);
    void actOn(const Heard& heard);
    void readAllSentByNow();
    void endLoneEscapeAfterItsWait(InputFor reader);
    void awaitKeyOnce();

    SessionPorts ports;
    TerminalDevice device;
    SessionClock clock;
    FramePresenter presenter;
    InputPump input;
    TerminalHandOver handOver;
    MessageKeeper messages;
    FramePacing pacing;
};

} // namespace terminal
