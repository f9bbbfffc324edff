// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/mouse_driver.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/mouse_queue.h"
#include "platform/terminal/session_clock.h"
#include "platform/terminal/terminal_device.h"
#include "platform/terminal/type_ahead.h"

#include <cstddef>
#include <cstdint>

namespace terminal {

// Who reads what comes: the screens, which take mouse reports and keys, or
// the wait for a key, which drops the reports.
enum class InputFor { screens, key };

// What came besides keys and mouse reports, for the session to act on.
struct Heard {
    int answers = 0;  // the terminal's answers to the requests for its attributes
    int repaints = 0; // Ctrl-L: the whole screen is to be written again
};

// What the terminal sends, made into the machine's input: read, parsed (a
// sequence split across reads held until its end or its escape wait), and
// queued as the keyboard's keystrokes and the mouse driver's states.
class InputPump {
  public:
    // Mouse reports are taken relative to where the screen stands.
    InputPump(TerminalDevice& device, const SessionClock& clock, bool utf8,
              const ScreenPlacement& screen, void (*endProcess)(int status));

    // All that the terminal has sent by now, within a bound for one that
    // never stops sending.
    Heard read(InputFor reader);
    // A lone escape waits to be the Escape key, until its wait is over. Asked
    // at every mouse read: kept in line.
    bool loneEscapeWaitOver() const {
        return parser.hasPending() && clock.sinceStart() >= parser.pendingDeadline();
    }
    Heard expireHeld(InputFor reader);
    // How long a wait may last before a held sequence ends: -1 without limit.
    int64_t nanosecondsUntilHeldInputEnds() const;

    void resetMouse();
    void enableWheel() { mouse.enableWheel(); }
    void showPointer();
    void hidePointer() { pointer = Pointer::hidden; }
    // The next mouse reading; changed: it differs from the one before it, or
    // something presented since waits to be seen. Once for every widget of a
    // round: kept in line.
    platform::MouseReading readMouse(bool& changed) {
        platform::MouseReading reading = mouse.next();
        changed = reading.buttons != lastReading.buttons || reading.x != lastReading.x ||
                  reading.y != lastReading.y || changeToShow == News::waiting;
        changeToShow = News::none;
        lastReading = reading;
        return reading;
    }
    // The cell that the pointer is drawn on: FramePresenter::noPointer until
    // a report has come, and while the pointer is hidden.
    int pointerCell() const;

    // A round of the screens ends: true when a change or a key waits for the
    // next one.
    bool roundEnds();
    // The keystroke as the BIOS gives it, or 0.
    uint16_t nextKeystroke() { return keys.nextKeystroke(); }
    // The awaited key, a byte at a time: false while none was typed.
    bool nextKeyByte(uint8_t& byte) { return keys.nextKeyByte(byte); }
    void dropKeys() { keys.drop(); }
    // Keys, and a sequence held unfinished.
    void dropAll();

    size_t held() const { return keys.held() + mouse.changesWaiting() + parser.bytesHeld(); }

  private:
    enum class Pointer { hidden, shown };
    enum class MouseReports { noneYet, arrived };
    // Something that the screens have not read yet.
    enum class News { none, waiting };

    void parseAndDispatch(const uint8_t* bytes, size_t count, int64_t now, InputFor reader,
                          Heard& heard);
    void dispatch(InputFor reader, Heard& heard);

    TerminalDevice& device;
    const SessionClock& clock;
    const ScreenPlacement& screen;
    void (*endProcess)(int status);
    InputParser parser;
    InputEvents events;
    MouseQueue mouse;
    platform::MouseReading lastReading{0, 0, 0};
    Pointer pointer = Pointer::hidden;
    MouseReports reports = MouseReports::noneYet;
    News changeToShow = News::none; // presented since the last mouse reading
    TypeAhead keys;
};

} // namespace terminal
