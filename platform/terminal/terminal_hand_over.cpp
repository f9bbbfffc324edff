// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_hand_over.h"
#include "platform/terminal/terminal_signals.h"

namespace terminal {
namespace {

// How long the end waits for the terminal's answer behind the last mouse
// reports in flight, from its question or from the last part of an answer or
// report seen: a link's round trip, which over ssh and mobile links can pass
// a second, and a terminal that answers its questions one after another. A
// terminal that left the question of the start unanswered this long does not
// answer it, and is not asked again.
constexpr int64_t answerWaitNanoseconds = 3000 * 1000000LL;

constexpr size_t readChunk = 1024;

#define DRAV_MOUSE_OFF "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l"
// A request for the terminal's attributes: its answer comes after everything
// the terminal sent before it, and says that the terminal answers at all.
#define DRAV_ASK_ATTRIBUTES "\x1b[c"
// The program's frame is cleared before the alternate screen is left: a
// terminal without one (GNU screen with its default settings) ignores the
// leave, and the exit screen then starts in the top left corner of a clear
// window rather than over the last frame.
#define DRAV_LEAVE_MODES "\x1b[0m\x1b[2J\x1b[H\x1b[?7h\x1b[?25h\x1b[?2004l\x1b[?1049l"
constexpr const char* enterModes = "\x1b[?1049h" // alternate screen
                                   "\x1b[?25l"   // cursor hidden
                                   "\x1b[?7l"    // no wrap at the right edge
                                   "\x1b[?1000h" // button presses and releases
                                   "\x1b[?1002h" // motion while a button is held
                                   "\x1b[?1003h" // all motion, for the pointer
                                   "\x1b[?1006h" // SGR reports, any column
                                   "\x1b[?2004h" // pasted text marked, so never keys
    DRAV_ASK_ATTRIBUTES;
constexpr const char mouseOff[] = DRAV_MOUSE_OFF;
// The mouse off first: the answer comes after every report still in flight.
constexpr const char mouseOffAndAskAttributes[] = DRAV_MOUSE_OFF DRAV_ASK_ATTRIBUTES;
constexpr const char leaveModes[] = DRAV_LEAVE_MODES;
constexpr const char giveBackBytes[] = DRAV_MOUSE_OFF DRAV_LEAVE_MODES;
#undef DRAV_MOUSE_OFF
#undef DRAV_ASK_ATTRIBUTES
#undef DRAV_LEAVE_MODES

} // namespace

const char* TerminalHandOver::programModes() {
    return enterModes;
}

bool TerminalHandOver::take(void (*installSignalHandlers)()) {
    if (!takeAgain())
        return false;
    installSignalHandlers();
    setCrashRestore(device.descriptor(), &device.originalSettings(), giveBackBytes,
                    sizeof giveBackBytes - 1);
    return true;
}

bool TerminalHandOver::takeAgain() {
    if (!device.enterProgramMode())
        return false;
    modes = Modes::program;
    notedAsked();
    return true;
}

// A terminal that does not read gets what it missed dropped, so that the
// modes reach it first once it reads again; nothing waits for its answer then.
void TerminalHandOver::giveBack(FramePresenter& presenter) {
    presenter.dropOutput();
    if (!device.outputStalled()) {
        if (terminalMayAnswer()) {
            device.write(mouseOffAndAskAttributes, sizeof mouseOffAndAskAttributes - 1);
            notedAsked();
            drainMouseReports();
        } else {
            device.write(mouseOff, sizeof mouseOff - 1);
        }
    }
    if (device.outputStalled()) {
        device.dropUnsentOutput();
        device.write(giveBackBytes, sizeof giveBackBytes - 1);
    } else {
        device.write(leaveModes, sizeof leaveModes - 1);
    }
    device.restore();
    setCrashRestore(-1, nullptr, nullptr, 0);
    modes = Modes::shell;
    presenter.forgetFrame();
}

// A terminal that stopped reading gets none of it: the settings are back, and
// the process is to end at once.
void TerminalHandOver::signOff(FramePresenter& presenter, const MessageKeeper& messages) {
    if (device.outputStalled())
        return;
    presenter.writeExitRows();
    device.write(messages.data(), messages.sizeForSignOff());
}

// Every request for the terminal's attributes is answered in turn: the end
// waits for all answers still to come, so that none reaches the shell.
void TerminalHandOver::notedAsked() {
    if (answersAwaited == 0)
        awaitedSince = clock.sinceStart();
    ++answersAwaited;
}

void TerminalHandOver::notedAnswer() {
    answering = Answering::answers;
    if (answersAwaited > 0 && --answersAwaited > 0)
        awaitedSince = clock.sinceStart();
}

bool TerminalHandOver::terminalMayAnswer() const {
    return answering == Answering::answers || answersAwaited == 0 ||
           clock.sinceStart() - awaitedSince < answerWaitNanoseconds;
}

// The terminal answers the request for its attributes after every mouse report
// that it sent before the reports were turned off: what comes before the
// last answer is dropped, so that no report and no answer reaches the shell.
// A terminal that has answered before gets the whole wait; one that has not
// yet, what is left of it since it was first asked. Each answer, report or
// part of one that comes meanwhile says that the terminal is on its way
// through what it was sent, and gives the whole wait again. A signal
// meanwhile waits for its turn, unless it asks to end.
void TerminalHandOver::drainMouseReports() {
    InputParser answers(false);
    int64_t waitingSince = answering == Answering::answers ? clock.sinceStart() : awaitedSince;
    for (;;) {
        int64_t left = waitingSince + answerWaitNanoseconds - clock.sinceStart();
        if (left <= 0 || terminateRequested() || answersAwaited == 0)
            return;
        TerminalDevice::Wake wake = device.wait(left);
        if (wake == TerminalDevice::Wake::signal)
            continue;
        if (wake != TerminalDevice::Wake::input)
            return;
        uint8_t buffer[readChunk];
        long count = device.read(buffer, sizeof buffer);
        if (count < 0)
            return;
        if (sawAnswerOrReport(answers, buffer, static_cast<size_t>(count)))
            waitingSince = clock.sinceStart();
    }
}

bool TerminalHandOver::sawAnswerOrReport(InputParser& answers, const uint8_t* bytes, size_t count) {
    InputEvents events;
    bool seen = false;
    for (size_t done = 0; done < count;) {
        done += answers.feed(bytes + done, count - done, events);
        for (const InputEvent& event : events) {
            if (event.kind == InputEvent::Kind::deviceAttributes)
                notedAnswer();
            seen = seen || event.kind == InputEvent::Kind::deviceAttributes ||
                   event.kind == InputEvent::Kind::mouse;
        }
        events.clear();
    }
    return seen || answers.hasPending();
}

} // namespace terminal
