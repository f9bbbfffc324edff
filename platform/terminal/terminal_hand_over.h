// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/frame_presenter.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/message_keeper.h"
#include "platform/terminal/session_clock.h"
#include "platform/terminal/terminal_device.h"

#include <cstddef>
#include <cstdint>

namespace terminal {

// The terminal passing between the shell and the program: the program's modes
// set and put back, the crash handler told how to put them back, the requests
// for the terminal's attributes whose answers must not reach the shell, and
// the sign-off written into the shell's screen at the end.
class TerminalHandOver {
  public:
    TerminalHandOver(TerminalDevice& device, const SessionClock& clock)
        : device(device), clock(clock) {}

    bool holding() const { return modes == Modes::program; }
    // What sets the program's modes on the terminal, to go out ahead of the
    // first frame; it asks for the terminal's attributes.
    static const char* programModes();

    // The program's modes, the first time: false where the terminal has none.
    bool take(void (*installSignalHandlers)());
    // Again after a stop.
    bool takeAgain();
    // The shell's modes back, once the answers still to come are in.
    void giveBack(FramePresenter& presenter);
    // The rows above the cursor, and below them what standard output wrote
    // while the terminal was held, so that a message stays in the scrollback.
    void signOff(FramePresenter& presenter, const MessageKeeper& messages);

    void notedAnswer();

  private:
    enum class Modes { shell, program };
    enum class Answering { notYet, answers };

    void notedAsked();
    bool terminalMayAnswer() const;
    void drainMouseReports();
    bool sawAnswerOrReport(InputParser& answers, const uint8_t* bytes, size_t count);

    TerminalDevice& device;
    const SessionClock& clock;
    Modes modes = Modes::shell;
    Answering answering = Answering::notYet;
    int answersAwaited = 0;   // requests for the terminal's attributes not answered yet
    int64_t awaitedSince = 0; // since when the oldest of them waits
};

} // namespace terminal
