// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_session.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/video_bios.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <unistd.h>

namespace terminal {
namespace {

// How often the discard reads what a terminal that never stops sending sent.
constexpr int discardReadsAtMost = 64;

bool environmentSays(const char* name, const char* const* values) {
    const char* value = getenv(name);
    if (value == nullptr)
        return false;
    for (; *values != nullptr; ++values) {
        if (strcasecmp(value, *values) == 0)
            return true;
    }
    return false;
}

bool containsIgnoringCase(const char* text, const char* part) {
    size_t length = strlen(part);
    for (; *text != '\0'; ++text) {
        if (strncasecmp(text, part, length) == 0)
            return true;
    }
    return false;
}

// The character encoding as the locale names it, by the variables' precedence.
bool localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != '\0')
            return containsIgnoringCase(value, "UTF-8") || containsIgnoringCase(value, "UTF8");
    }
    return false;
}

bool terminalCannotDraw() {
    static const char* const names[] = {"dumb", nullptr};
    return environmentSays("TERM", names);
}

// All of it to a descriptor that may block, unless a terminate request comes.
bool writeAllTo(int fd, const char* bytes, size_t size) {
    size_t done = 0;
    while (done < size) {
        ssize_t written = write(fd, bytes + done, size - done);
        if (written < 0 && errno == EINTR && !terminateRequested())
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

} // namespace

TerminalSession::TerminalSession(const SessionPorts& ports)
    : ports(ports), device(ports.terminal, ports.wait, ports.read), clock(ports.now),
      presenter(device, localeIsUtf8() ? GlyphEncoding::utf8 : GlyphEncoding::ascii),
      input(device, clock, localeIsUtf8(), presenter.placement(), ports.endProcess),
      handOver(device, clock) {}

void TerminalSession::enterPhase(platform::ProgramPhase phase) {
    switch (phase) {
    case platform::ProgramPhase::running:
        if (messages.standing()) {
            // The message's key came: the screens draw over it again, and
            // the terminal, which shows it, gets a whole frame.
            messages.end();
            presenter.forgetFrame();
        }
        if (device.isOpen() && !handOver.holding())
            takeOver();
        break;
    case platform::ProgramPhase::showingMessage:
        // The frame that the message is written over must be on the terminal
        // first, with the cursor where the message begins.
        messages.begin();
        presenter.placeCursorForMessage();
        present();
        break;
    case platform::ProgramPhase::ending:
        if (handOver.holding())
            giveBack();
        // A terminal that cannot draw gets its message and nothing else.
        if (device.isOpen() && !terminalCannotDraw()) {
            handOver.signOff(presenter, messages);
            messages.clear();
        }
        break;
    }
}

uint8_t TerminalSession::readDisplayCombination() {
    if (terminalCannotDraw() || !device.isOpen())
        return platform::displayCodeNone;
    return platform::displayCodeVgaColour;
}

// Display memory holds nothing yet: the first frame is the first screen that
// the program presents.
void TerminalSession::takeOver() {
    if (!handOver.take(ports.installSignalHandlers))
        return;
    presenter.startOutput(TerminalHandOver::programModes());
    messages.clear();
    presenter.fitWindow(messages.standing());
    presenter.flushOutput();
}

// Back after a stop: the shell had the terminal meanwhile and may have changed
// its modes and what it shows.
void TerminalSession::takeOverAgain() {
    if (!handOver.takeAgain())
        return;
    presenter.startOutput(TerminalHandOver::programModes());
    fitWindowAndPresent();
}

void TerminalSession::giveBack() {
    handOver.giveBack(presenter);
}

void TerminalSession::fitWindowAndPresent() {
    presenter.fitWindow(messages.standing());
    present();
}

// What waits goes out: the frame, and after a redraw the message written over
// it again, since the redraw took it away.
void TerminalSession::present() {
    if (!handOver.holding()) {
        presenter.flushOutput();
        return;
    }
    // Whatever waited is on the terminal once this returns.
    pacing.presented();
    bool redrawn = presenter.presentFrame(input.pointerCell(), messages.standing());
    if (redrawn && messages.standing())
        presenter.writePlaced(messages.data(), messages.size());
}

// A message goes to standard output, not into display memory, so a redraw of
// the frame would lose it: what standard output wrote since the message began
// is written again after every redraw. Where standard output goes elsewhere,
// the message is shown on the terminal all the same.
bool TerminalSession::writeStandardOutput(const char* bytes, size_t size) {
    if (!handOver.holding()) {
        showOnTerminalBeforeTakingIt(bytes, size);
        return writeAllTo(ports.standardOutput, bytes, size);
    }
    messages.keep(bytes, size);
    presenter.flushOutput();
    presenter.forgetCursor();
    if (ports.standardOutputIsTerminal)
        return presenter.noticeShown() || presenter.writePlaced(bytes, size);
    bool shown =
        messages.standing() && !presenter.noticeShown() && presenter.writePlaced(bytes, size);
    return writeAllTo(ports.standardOutput, bytes, size) || shown;
}

// Every terminal is asked for mouse reports, whatever its TERM says: one that
// sends none (the Linux console) leaves the program to its keys, with no
// pointer drawn, and one that does gets the pointer and the wheel.
bool TerminalSession::mouseReportable() {
    return device.isOpen();
}

bool TerminalSession::enableMouseWheel() {
    if (!mouseReportable())
        return false;
    input.enableWheel();
    return true;
}

// While a fatal message waits for its key the terminal keeps it as it
// reflows, unless the screen moves or gives way to the notice: then the
// redraw writes it again.
void TerminalSession::serviceSignals(InputFor reader) {
    SignalRequests requests = takeSignalRequests();
    if (requests.terminate)
        ports.endProcess(1);
    if (requests.suspend) {
        suspend();
        return;
    }
    if (requests.resumed && handOver.holding()) {
        takeOverAgain();
        return;
    }
    if (requests.resized && handOver.holding() &&
        (reader == InputFor::screens || presenter.windowChangesShowing()))
        fitWindowAndPresent();
}

void TerminalSession::suspend() {
    bool wasHolding = handOver.holding();
    if (wasHolding)
        giveBack();
    ports.stopUntilContinued();
    takeSignalRequests();
    if (wasHolding)
        takeOverAgain();
}

// What came from the terminal since it was last asked, waiting for it at most
// timeoutNanoseconds. A request noted already is served first: the wake that
// it sent may have been taken by another wait, such as that of a write.
void TerminalSession::awaitInput(int64_t timeoutNanoseconds, InputFor reader) {
    if (signalRequestsWaiting()) {
        serviceSignals(reader);
        return;
    }
    waitAndRead(timeoutNanoseconds, reader);
    if (signalRequestsWaiting())
        serviceSignals(reader);
}

// A hang-up ends the program.
TerminalDevice::Wake TerminalSession::waitAndRead(int64_t timeoutNanoseconds, InputFor reader) {
    TerminalDevice::Wake wake = device.wait(timeoutNanoseconds);
    if (wake == TerminalDevice::Wake::hangUp)
        ports.endProcess(1);
    if (wake == TerminalDevice::Wake::input)
        readInput(reader);
    return wake;
}

void TerminalSession::readInput(InputFor reader) {
    actOn(input.read(reader));
}

// What the terminal takes to be garbage is all written again, the notice or
// the message included.
void TerminalSession::actOn(const Heard& heard) {
    for (int answer = 0; answer < heard.answers; ++answer)
        handOver.notedAnswer();
    if (heard.repaints > 0 && handOver.holding())
        fitWindowAndPresent();
}

// A terminal that never stops sending still lets this return.
void TerminalSession::readAllSentByNow() {
    for (int round = 0; round < discardReadsAtMost; ++round) {
        if (signalRequestsWaiting())
            serviceSignals(InputFor::key);
        TerminalDevice::Wake wake = waitAndRead(0, InputFor::key);
        if (wake != TerminalDevice::Wake::input && wake != TerminalDevice::Wake::signal)
            return;
    }
}

// A lone escape is the Escape key once nothing has followed it for a while.
// What came meanwhile is read first: on a loaded machine the rest of a
// sequence may be waiting already, though the program did not run to read it.
void TerminalSession::endLoneEscapeAfterItsWait(InputFor reader) {
    if (!input.loneEscapeWaitOver())
        return;
    if (handOver.holding())
        readInput(reader);
    actOn(input.expireHeld(reader));
}

// A read costs no system call: it gives what the reports that came built,
// each button change for a whole widget round. A screen that keeps changing
// still shows at the frame rate, and hears from the terminal as often; one that
// settled is shown, and heard from, in the program's wait for input.
platform::MouseReading TerminalSession::readMouse() {
    if (signalRequestsWaiting())
        serviceSignals(InputFor::screens);
    endLoneEscapeAfterItsWait(InputFor::screens);
    bool changed = false;
    platform::MouseReading reading = input.readMouse(changed);
    if (pacing.frameDue(changed, clock)) {
        present();
        if (handOver.holding())
            awaitInput(0, InputFor::screens);
    }
    return reading;
}

// While a button is held the arrows may need the next tick; the core says so.
// A key that came since the screen last read the keys answers at once; one that
// stays unread waits for a widget that holds control with a button down, which
// reads no keys: the terminal is read all the same, or the release would never
// come.
void TerminalSession::waitForInput(bool tickEnds) {
    if (signalRequestsWaiting())
        serviceSignals(InputFor::screens);
    endLoneEscapeAfterItsWait(InputFor::screens);
    bool newsWaiting = input.roundEnds();
    if (!handOver.holding() || newsWaiting)
        return;
    present();
    int64_t timeout = tickEnds ? clock.nanosecondsUntilNextTick() : -1;
    int64_t heldLeft = input.nanosecondsUntilHeldInputEnds();
    if (heldLeft >= 0 && (timeout < 0 || heldLeft < timeout))
        timeout = heldLeft;
    awaitInput(timeout, InputFor::screens);
    endLoneEscapeAfterItsWait(InputFor::screens);
}

uint8_t TerminalSession::readKey() {
    if (!handOver.holding()) {
        uint8_t key = 0;
        ssize_t got = read(device.isOpen() ? device.descriptor() : 0, &key, 1);
        return got == 1 ? key : '\r';
    }
    present();
    messages.awaitKey();
    for (;;) {
        awaitKeyOnce();
        uint8_t key = 0;
        if (input.nextKeyByte(key))
            return key;
        waitAndRead(input.nanosecondsUntilHeldInputEnds(), InputFor::key);
        endLoneEscapeAfterItsWait(InputFor::key);
    }
}

// A message that the notice covers is answered by no key: only one typed once
// it is seen again.
void TerminalSession::awaitKeyOnce() {
    bool covered = presenter.noticeShown();
    if (signalRequestsWaiting())
        serviceSignals(InputFor::key);
    if (covered && !presenter.noticeShown())
        discardTypedKeys();
    if (presenter.noticeShown())
        input.dropKeys();
}

// Whatever signals come between: a signal served is no reason to leave what
// the terminal sent unread, since a key among it would answer a later question.
void TerminalSession::discardTypedKeys() {
    if (handOver.holding())
        readAllSentByNow();
    input.dropAll();
}

void TerminalSession::showFrameNow() {
    if (signalRequestsWaiting())
        serviceSignals(InputFor::screens);
    present();
}

void TerminalSession::waitForNextTick() {
    present();
    uint32_t begun = tickCount();
    while (tickCount() == begun) {
        if (handOver.holding())
            awaitInput(clock.nanosecondsUntilNextTick(), InputFor::screens);
        else
            device.wait(clock.nanosecondsUntilNextTick());
    }
}

uint32_t TerminalSession::tickCount() const {
    return clock.ticks();
}

// A message written before the terminal is taken, by a check that fails,
// stands on the terminal all the same where standard output goes elsewhere.
void TerminalSession::showOnTerminalBeforeTakingIt(const char* bytes, size_t size) {
    if (!ports.standardOutputIsTerminal && device.isOpen())
        writeAllTo(device.descriptor(), bytes, size);
}

void TerminalSession::giveBackAtExit() {
    if (handOver.holding())
        giveBack();
}

} // namespace terminal
