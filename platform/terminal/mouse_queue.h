// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/mouse_driver.h"
#include "platform/terminal/fixed_ring.h"
#include "platform/terminal/input_parser.h"

#include <cstddef>

namespace terminal {

// The mouse driver's state as the terminal's reports build it: the pointer on
// the cell last reported, in driver pixels, and the buttons held. Every button
// change is kept for reads of its own, so that a press and its release that
// arrive together are still seen as a click by a program that polls. A program
// that polls several widgets in turn, each reading once, needs a change to last
// for as many reads as it has widgets: readsPerChange.
class MouseQueue {
  public:
    // The driver's reset puts the pointer in the middle of the screen.
    explicit MouseQueue(int readsPerChange = 1);

    void apply(const MouseReport& report);
    // From now on the wheel's turns (xterm buttons 64 up, 65 down) come in the
    // reads' BH, each turn in one read only, its cell kept as long as a button
    // change's.
    void enableWheel() { wheelEnabled = true; }
    // The state for one driver read: the oldest button change not yet read,
    // else the pointer where it is now.
    platform::MouseReading next();
    bool changesPending() const { return !pending.empty(); }
    size_t changesWaiting() const { return pending.size(); }
    // The program's word that a whole round has read the state given last:
    // the next change may come with the next read.
    void roundSawCurrent() { readsOfCurrent = readsPerChange; }
    // Buttons held in the state that the last read gave.
    bool buttonHeld() const { return current.buttons != 0; }

  private:
    struct State {
        uint16_t x, y, buttons;
        bool movedOnly; // made by motion alone, so later motion may join it
        int8_t turn;    // notches of the wheel, negative up
    };

    void applyTurn(const MouseReport& report);
    void push(const State& state);

    State& latest() { return pending.empty() ? current : pending.back(); }

    bool wheelEnabled = false;
    int readsPerChange;
    int readsOfCurrent; // up to readsPerChange: a run of any length cannot overflow it
    State current;
    // A flood of reports that the program cannot read as fast as they come:
    // beyond this many changes waiting, each new one takes the place of the
    // last, so that the buttons still end as the terminal last said.
    static constexpr size_t mostChangesWaiting = 32;
    FixedRing<State, mostChangesWaiting> pending;
};

} // namespace terminal
