// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminal_session.h"
#include "platform/attributes.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/video_bios.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <unistd.h>

namespace terminal {
namespace {

using platform::blankCell;
constexpr uint8_t messageAttribute = attrLightGreyOnBlack;
constexpr Cell pointerMask = 0x7700;
using platform::pixelsPerCell;
using platform::readsPerWidgetRound;
// Ctrl-L, which has terminal programs draw their whole screen again.
constexpr uint8_t repaintCharacter = 0x0C;

// The BIOS timer runs at 1193182 / 65536 ticks a second.
constexpr int64_t timerInputHertz = 1193182;
constexpr int64_t countsPerTick = 65536;
constexpr int64_t nanosecondsPerSecond = 1000000000;

// How long the end may wait for the terminal's answer behind the last mouse
// reports in flight: a link's round trip, which over ssh and mobile links
// can pass a second. A terminal that left the question of the start unanswered
// this long does not answer it, and is not asked again.
constexpr int64_t answerWaitNanoseconds = 2000 * 1000000LL;

// What one read takes: more than a burst of reports and keys, little stack.
constexpr size_t readChunk = 1024;
constexpr size_t chunksPerRead = 64;

// The longest that a screen that keeps changing goes without a frame.
constexpr int64_t frameIntervalNanoseconds = 20 * 1000000;
constexpr int64_t noChangeSeen = -1;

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
// Short lines, so that the notice still reads in a window of 20 columns.
// The size it names is the one that shows what the screen holds now: 80x24
// while its last row loses nothing by being left out.
constexpr const char* tooSmallNotice = "\x1b[0m\x1b[2J\x1b[H"
                                       "The window is\r\n"
                                       "too small.\r\n";
constexpr const char* sizeWithLastRow = "It needs 80x25.";
constexpr const char* sizeWithoutLastRow = "It needs 80x24.";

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

bool sameReading(const platform::MouseReading& a, const platform::MouseReading& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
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

// The message without its last line, the prompt that the key has answered,
// and the blank lines before that.
size_t lengthWithoutPrompt(const char* text, size_t size) {
    size_t end = size;
    if (end > 0 && text[end - 1] == '\n')
        --end;
    while (end > 0 && text[end - 1] != '\n')
        --end;
    if (end == 0)
        return size;
    while (end >= 2 && text[end - 2] == '\n')
        --end;
    return end;
}

} // namespace

TerminalSession::TerminalSession(const SessionPorts& ports)
    : ports(ports), device(ports.terminal, ports.wait),
      writer(colourDepthOf(getenv("NO_COLOR"), getenv("COLORTERM"), getenv("TERM")),
             localeIsUtf8() ? GlyphEncoding::utf8 : GlyphEncoding::ascii),
      parser(localeIsUtf8()), mouse(readsPerWidgetRound), start(ports.now()) {
    for (Cell& cell : display)
        cell = blankCell;
}

void TerminalSession::enterPhase(platform::ProgramPhase phase) {
    switch (phase) {
    case platform::ProgramPhase::running:
        if (messageShown) {
            // The message's key came: the screens draw over it again, and
            // the terminal, which shows it, gets a whole frame.
            messageShown = false;
            keyAwaited = false;
            message.clear();
            lastFrameValid = false;
            writer.forgetScreen();
        }
        if (device.isOpen() && !holding)
            takeOver();
        break;
    case platform::ProgramPhase::showingMessage:
        // The frame that the message is written over must be on the terminal
        // first, with the cursor where the message begins.
        message.clear();
        messageShown = true;
        cursorMoved = true;
        presentFrame();
        break;
    case platform::ProgramPhase::ending:
        if (holding)
            giveBack();
        // A terminal that cannot draw gets its message and nothing else.
        if (device.isOpen() && !terminalCannotDraw())
            writeExitScreen();
        break;
    }
}

uint8_t TerminalSession::readDisplayCombination() {
    if (terminalCannotDraw() || !device.isOpen())
        return platform::displayCodeNone;
    return platform::displayCodeVgaColour;
}

void TerminalSession::setTextMode3() {
    for (Cell& cell : display)
        cell = blankCell;
    glyphSet = GlyphSet::standard;
}

void TerminalSession::setCursorPosition(uint8_t row, uint8_t column) {
    cursorRow = row;
    cursorColumn = column;
}

void TerminalSession::takeOver() {
    if (!device.enterProgramMode())
        return;
    ports.installSignalHandlers();
    holding = true;
    setCrashRestore(device.descriptor(), &device.originalSettings(), giveBackBytes,
                    sizeof giveBackBytes - 1);
    out.clear();
    out += enterModes;
    notedAsked();
    message.clear();
    // Display memory holds nothing yet: the first frame is the first screen
    // that the program presents.
    checkWindow(false);
}

// Back after a stop: the shell had the terminal meanwhile and may have changed
// its modes and what it shows.
void TerminalSession::reassert() {
    if (!device.enterProgramMode())
        return;
    holding = true;
    out.clear();
    out += enterModes;
    notedAsked();
    checkWindow(true);
}

// A terminal that does not read gets what it missed dropped, so that the
// modes reach it first once it reads again; nothing waits for its answer then.
void TerminalSession::giveBack() {
    out.clear();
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
    holding = false;
    writer.forgetScreen();
    lastFrameValid = false;
}

// Every request for the terminal's attributes is answered in turn: the end
// waits for all answers still to come, so that none reaches the shell.
void TerminalSession::notedAsked() {
    if (answersAwaited == 0)
        awaitedSince = nanosecondsSinceStart();
    ++answersAwaited;
}

void TerminalSession::notedAnswer() {
    terminalAnswers = true;
    if (answersAwaited > 0 && --answersAwaited > 0)
        awaitedSince = nanosecondsSinceStart();
}

bool TerminalSession::terminalMayAnswer() const {
    return terminalAnswers || answersAwaited == 0 ||
           nanosecondsSinceStart() - awaitedSince < answerWaitNanoseconds;
}

// The terminal answers the request for its attributes after every mouse report
// that it sent before the reports were turned off: what comes before the
// last answer is dropped, so that no report and no answer reaches the shell.
// A terminal that has answered before gets the whole wait; one that has not
// yet, what is left of it since it was first asked. A signal meanwhile waits
// for its turn, unless it asks to end.
void TerminalSession::drainMouseReports() {
    InputParser answers(false);
    int64_t deadline =
        (terminalAnswers ? nanosecondsSinceStart() : awaitedSince) + answerWaitNanoseconds;
    for (;;) {
        int64_t left = deadline - nanosecondsSinceStart();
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
        for (size_t done = 0; done < static_cast<size_t>(count);) {
            done += answers.feed(buffer + done, static_cast<size_t>(count) - done, events);
            for (const InputEvent& event : events) {
                if (event.kind == InputEvent::Kind::deviceAttributes)
                    notedAnswer();
            }
        }
        events.clear();
    }
}

// A message goes to standard output, not into display memory, so a redraw of
// the frame would lose it: what standard output wrote since the message began
// is written again after every redraw. Where standard output goes elsewhere,
// the message is shown on the terminal all the same.
bool TerminalSession::writeStandardOutput(const char* bytes, size_t size) {
    if (!holding) {
        showOnTerminalBeforeTakingIt(bytes, size);
        return writeAllTo(ports.standardOutput, bytes, size);
    }
    keepMessage(bytes, size);
    flushOutput();
    writer.forgetCursor();
    if (ports.standardOutputIsTerminal)
        return noticeShown || writePlaced(bytes, size);
    bool shown = messageShown && !noticeShown && writePlaced(bytes, size);
    return writeAllTo(ports.standardOutput, bytes, size) || shown;
}

// The newest text is kept where the message would not fit, that of the end
// and the prompt that a key answers; what is dropped reached the terminal, and
// standard output, as it came.
void TerminalSession::keepMessage(const char* bytes, size_t size) {
    if (size > messageBytes) {
        bytes += size - messageBytes;
        size = messageBytes;
    }
    if (size > messageBytes - message.size())
        message.dropFront(size - (messageBytes - message.size()));
    message.append(bytes, size);
}

// Standard output's text as the terminal in the program's modes needs it: its
// line feeds made into carriage return and line feed, each line beginning in
// the screen's first column wherever the window has the screen. In pieces
// rather than in a copy, since the message may be that memory ran out.
bool TerminalSession::writePlaced(const char* bytes, size_t size) {
    char lineEnd[24];
    int left = writer.placement().left;
    int length = left == 0 ? snprintf(lineEnd, sizeof lineEnd, "\r\n")
                           : snprintf(lineEnd, sizeof lineEnd, "\r\n\x1b[%dG", left + 1);
    bool written = true;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != '\n')
            continue;
        written = device.write(bytes + start, i - start) && written;
        written = device.write(lineEnd, static_cast<size_t>(length)) && written;
        start = i + 1;
    }
    return device.write(bytes + start, size - start) && written;
}

TerminalSession::Window TerminalSession::windowNow() {
    Window window{screenColumns, screenRows};
    if (!device.size(window.columns, window.rows))
        window = Window{screenColumns, screenRows};
    return window;
}

// The one place that decides how the window shows the screen: whole and in
// its middle where the window is larger, without its last row in a window of
// 24 rows, or not at all where the window is smaller.
void TerminalSession::checkWindow(bool presentNow) {
    Window window = windowNow();
    windowTooSmall = !windowShowsScreen(window.columns, window.rows);
    writer.setWindow(window.columns, window.rows);
    writer.setLineFeedReturns(device.lineFeedReturns());
    noticeShown = false;
    lastFrameValid = false;
    cursorMoved = cursorMoved || messageShown;
    if (presentNow)
        presentFrame();
    else
        flushOutput();
}

void TerminalSession::flushOutput() {
    if (!out.empty())
        device.write(out.data(), out.size());
    out.clear();
}

// The frame is display memory with the pointer drawn over it, the way a text
// mode mouse driver draws it: in place, and taken out again before anything
// is written or the program runs on, so that the program never sees it there.
// It goes out in one write with whatever output waits before it.
void TerminalSession::presentFrame() {
    if (!holding) {
        flushOutput();
        return;
    }
    // Whatever waited is on the terminal once this returns.
    changeSeenAt = noChangeSeen;
    // Only a window without room for all 25 rows asks what the last one holds.
    bool shortWindow = windowTooSmall || writer.placement().rows < screenRows;
    bool lastRowNeeded = shortWindow && !lastRowLosesNothing(display);
    if (windowTooSmall || lastRowNeeded) {
        if (!noticeShown || noticeNeedsLastRow != lastRowNeeded) {
            out += tooSmallNotice;
            out += lastRowNeeded ? sizeWithLastRow : sizeWithoutLastRow;
            writer.forgetScreen();
            noticeShown = true;
            noticeNeedsLastRow = lastRowNeeded;
            lastFrameValid = false;
        }
        flushOutput();
        return;
    }
    bool redrawn = !lastFrameValid;
    if (noticeShown) {
        noticeShown = false;
        cursorMoved = cursorMoved || messageShown;
    }
    // Until a mouse report arrives the pointer would stand still in the middle.
    Cell* pointerCell = nullptr;
    if (pointerVisible && mouseReported) {
        pointerCell =
            &display[lastReading.y / pixelsPerCell * screenColumns + lastReading.x / pixelsPerCell];
        *pointerCell ^= pointerMask;
    }
    // The writer keeps what the terminal shows: a frame without changes
    // writes nothing.
    writer.writeFrame(display, glyphSet, out);
    if (pointerCell != nullptr)
        *pointerCell ^= pointerMask;
    if (cursorMoved) {
        // Where a message written to standard output is to begin, in its colours.
        writer.moveCursor(cursorRow, cursorColumn, out);
        writer.setColours(messageAttribute, out);
        writer.forgetCursor();
        cursorMoved = false;
    }
    flushOutput();
    lastFrameValid = true;
    if (redrawn && messageShown)
        writePlaced(message.data(), message.size());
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
    mouse.enableWheel();
    return true;
}

void TerminalSession::resetMouse() {
    mouse = MouseQueue(readsPerWidgetRound);
    lastReading = mouse.next();
    pointerVisible = false;
}

// A present waits: the frame goes out in the program's wait for input, or
// after a frame interval of changes.
void TerminalSession::showPointer() {
    pointerVisible = true;
    presentedSinceRead = true;
}

void TerminalSession::serviceSignals(bool readingKey) {
    SignalRequests requests = takeSignalRequests();
    if (requests.terminate)
        ports.endProcess(1);
    if (requests.suspend) {
        suspend();
        return;
    }
    if (requests.resumed && holding) {
        reassert();
        return;
    }
    // While a fatal message waits for its key the terminal keeps it as it
    // reflows, unless the screen moves or gives way to the notice: then the
    // redraw writes it again.
    if (requests.resized && holding) {
        Window now = windowNow();
        ScreenPlacement placement = placeScreen(now.columns, now.rows);
        bool moves = placement.top != writer.placement().top ||
                     placement.left != writer.placement().left ||
                     placement.rows != writer.placement().rows;
        if (!readingKey || moves || windowShowsScreen(now.columns, now.rows) == windowTooSmall)
            checkWindow(true);
    }
}

void TerminalSession::suspend() {
    bool wasHolding = holding;
    if (wasHolding)
        giveBack();
    ports.stopUntilContinued();
    takeSignalRequests();
    if (wasHolding)
        reassert();
}

// What came from the terminal since it was last asked, waiting for it at most
// timeoutNanoseconds. A request noted already is served first: the wake that
// it sent may have been taken by another wait, such as that of a write.
void TerminalSession::awaitInput(int64_t timeoutNanoseconds, bool readingKey) {
    if (signalRequestsWaiting()) {
        serviceSignals(readingKey);
        return;
    }
    TerminalDevice::Wake wake = device.wait(timeoutNanoseconds);
    if (wake == TerminalDevice::Wake::hangUp)
        ports.endProcess(1);
    if (wake == TerminalDevice::Wake::input)
        readInput(readingKey);
    if (signalRequestsWaiting())
        serviceSignals(readingKey);
}

void TerminalSession::readInput(bool readingKey) {
    uint8_t buffer[readChunk];
    // A terminal that never stops sending still lets the read return.
    for (size_t chunk = 0; chunk < chunksPerRead; ++chunk) {
        long count = device.read(buffer, sizeof buffer);
        if (count < 0)
            ports.endProcess(1); // the terminal hung up
        parseAndDispatch(buffer, static_cast<size_t>(count), nanosecondsSinceStart(), readingKey);
        if (static_cast<size_t>(count) < sizeof buffer)
            return;
    }
}

// In pieces of what the parser takes at a time, the events of each handled
// before the next: a key or a resize among them acts in the order sent.
void TerminalSession::parseAndDispatch(const uint8_t* bytes, size_t count, int64_t now,
                                       bool readingKey) {
    size_t done = 0;
    do {
        done += parser.feed(bytes + done, count - done, now, events);
        dispatch(readingKey);
    } while (done < count);
}

// The one place where what the terminal sent becomes the machine's input:
// mouse reports go to the driver, keystrokes to the keyboard's buffer.
void TerminalSession::dispatch(bool readingKey) {
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::deviceAttributes)
            notedAnswer();
        if (event.kind == InputEvent::Kind::key && event.code == repaintCharacter) {
            // What the terminal shows is taken to be garbage: all of it is
            // written again, the notice or the message included.
            if (holding)
                checkWindow(true);
        } else if (event.kind == InputEvent::Kind::mouse && !readingKey) {
            if (!mouseReported)
                presentedSinceRead = true; // the pointer appears: a change to show
            mouseReported = true;
            MouseReport report = event.mouse;
            report.column -= writer.placement().left;
            report.row -= writer.placement().top;
            mouse.apply(report);
        } else if (event.kind == InputEvent::Kind::key ||
                   event.kind == InputEvent::Kind::extendedKey) {
            // A key is a change like a button's: the round that took it in
            // does not wait, so that the screen reads it in the next. Beyond
            // what the PC's keyboard buffer holds, keys are dropped, as the
            // BIOS drops them.
            if (!typed.full())
                typed.push_back(event);
            keyCameSinceRead = true;
        }
    }
    events.clear();
}

// A lone escape is the Escape key once nothing has followed it for a while.
// What came meanwhile is read first: on a loaded machine the rest of a
// sequence may be waiting already, though the program did not run to read it.
void TerminalSession::endLoneEscapeAfterItsWait(bool readingKey) {
    if (!parser.hasPending() || nanosecondsSinceStart() < parser.pendingDeadline())
        return;
    if (holding)
        readInput(readingKey);
    parser.expire(nanosecondsSinceStart(), events);
    dispatch(readingKey);
}

// How long a wait may last before a held sequence ends: -1 without limit.
int64_t TerminalSession::nanosecondsUntilHeldInputEnds() const {
    if (!parser.hasPending())
        return -1;
    int64_t left = parser.pendingDeadline() - nanosecondsSinceStart();
    return left > 0 ? left : 0;
}

// A read costs no system call: it gives what the reports that came built,
// each button change for a whole widget round. A screen that keeps changing
// still shows at the frame rate, and hears from the terminal as often; one that
// settled is shown, and heard from, in the program's wait for input.
platform::MouseReading TerminalSession::readMouse() {
    if (signalRequestsWaiting())
        serviceSignals(false);
    endLoneEscapeAfterItsWait(false);
    platform::MouseReading reading = mouse.next();
    bool changed = !sameReading(reading, lastReading) || presentedSinceRead;
    presentedSinceRead = false;
    lastReading = reading;
    // A change seen just now has a whole interval to wait.
    if (changeSeenAt == noChangeSeen) {
        if (changed)
            changeSeenAt = nanosecondsSinceStart();
    } else if (nanosecondsSinceStart() - changeSeenAt >= frameIntervalNanoseconds) {
        presentFrame();
        if (holding)
            awaitInput(0, false);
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
        serviceSignals(false);
    endLoneEscapeAfterItsWait(false);
    mouse.roundSawCurrent();
    bool keyCame = keyCameSinceRead;
    keyCameSinceRead = false;
    if (!holding || mouse.changesPending() || keyCame)
        return;
    presentFrame();
    int64_t timeout = tickEnds ? nanosecondsUntilNextTick() : -1;
    int64_t heldLeft = nanosecondsUntilHeldInputEnds();
    if (heldLeft >= 0 && (timeout < 0 || heldLeft < timeout))
        timeout = heldLeft;
    awaitInput(timeout, false);
    endLoneEscapeAfterItsWait(false);
}

uint8_t TerminalSession::readKey() {
    if (!holding) {
        uint8_t key = 0;
        ssize_t got = read(device.isOpen() ? device.descriptor() : 0, &key, 1);
        return got == 1 ? key : '\r';
    }
    presentFrame();
    keyAwaited = messageShown;
    for (;;) {
        bool covered = noticeShown;
        if (signalRequestsWaiting())
            serviceSignals(true);
        // A message that the notice covers is answered by no key: only one
        // typed once it is seen again.
        if (covered && !noticeShown)
            discardTypedKeys();
        if (noticeShown) {
            typed.clear();
            keys.clear();
        }
        if (keys.empty() && !typed.empty()) {
            const InputEvent& key = typed.front();
            if (key.kind == InputEvent::Kind::extendedKey)
                keys.push_back(0);
            keys.push_back(key.code);
            typed.pop_front();
        }
        if (!keys.empty()) {
            uint8_t key = keys.front();
            keys.pop_front();
            return key;
        }
        TerminalDevice::Wake wake = device.wait(nanosecondsUntilHeldInputEnds());
        if (wake == TerminalDevice::Wake::hangUp)
            ports.endProcess(1);
        if (wake == TerminalDevice::Wake::input)
            readInput(true);
        endLoneEscapeAfterItsWait(true);
    }
}

// Keys that the PC keyboard does not have are passed over.
uint16_t TerminalSession::readKeystrokeIfTyped() {
    keyCameSinceRead = false;
    while (!typed.empty()) {
        uint16_t keystroke = typed.front().keystroke;
        typed.pop_front();
        if (keystroke != 0)
            return keystroke;
    }
    return 0;
}

// Whatever signals come between: a signal served is no reason to leave what
// the terminal sent unread, since a key among it would answer a later question.
void TerminalSession::discardTypedKeys() {
    if (holding)
        readAllSentByNow();
    parser.flushPending(events);
    events.clear();
    typed.clear();
    keys.clear();
}

// A terminal that never stops sending still lets this return.
void TerminalSession::readAllSentByNow() {
    for (size_t round = 0; round < chunksPerRead; ++round) {
        if (signalRequestsWaiting())
            serviceSignals(true);
        TerminalDevice::Wake wake = device.wait(0);
        if (wake == TerminalDevice::Wake::hangUp)
            ports.endProcess(1);
        if (wake == TerminalDevice::Wake::input)
            readInput(true);
        else if (wake != TerminalDevice::Wake::signal)
            return;
    }
}

void TerminalSession::showFrameNow() {
    if (signalRequestsWaiting())
        serviceSignals(false);
    presentFrame();
}

void TerminalSession::waitForNextTick() {
    presentFrame();
    uint32_t begun = tickCount();
    while (tickCount() == begun) {
        if (holding)
            awaitInput(nanosecondsUntilNextTick(), false);
        else
            device.wait(nanosecondsUntilNextTick());
    }
}

int64_t TerminalSession::nanosecondsSinceStart() const {
    return ports.now() - start;
}

uint32_t TerminalSession::tickCount() const {
    return ticksAt(nanosecondsSinceStart());
}

uint32_t TerminalSession::ticksAt(int64_t sinceStart) {
    __int128 counts = static_cast<__int128>(sinceStart) * timerInputHertz;
    return static_cast<uint32_t>(counts /
                                 (static_cast<__int128>(nanosecondsPerSecond) * countsPerTick));
}

int64_t TerminalSession::nanosecondsUntilNextTick() const {
    int64_t now = nanosecondsSinceStart();
    __int128 nextTick = static_cast<__int128>(ticksAt(now)) + 1;
    __int128 scale = static_cast<__int128>(nanosecondsPerSecond) * countsPerTick;
    int64_t at = static_cast<int64_t>((nextTick * scale + timerInputHertz - 1) / timerInputHertz);
    int64_t left = at - now;
    return left > 0 ? left : 0;
}

// The rows above the cursor as lines on the normal screen, in colour, so that
// the shell's prompt goes on below them; below them what standard output wrote
// while the terminal was held, so that a message stays in the scrollback.
// A terminal that stopped reading gets none of it: the settings are back, and
// the process is to end at once.
void TerminalSession::writeExitScreen() {
    if (device.outputStalled())
        return;
    int rows = cursorRow < screenRows ? cursorRow : screenRows;
    out.clear();
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    device.size(windowColumns, windowRows);
    writer.writeLines(display, rows, windowColumns, glyphSet, out);
    flushOutput();
    size_t kept = keyAwaited ? lengthWithoutPrompt(message.data(), message.size()) : message.size();
    device.write(message.data(), kept);
    message.clear();
}

// A message written before the terminal is taken, by a check that fails,
// stands on the terminal all the same where standard output goes elsewhere.
void TerminalSession::showOnTerminalBeforeTakingIt(const char* bytes, size_t size) {
    if (!ports.standardOutputIsTerminal && device.isOpen())
        writeAllTo(device.descriptor(), bytes, size);
}

void TerminalSession::giveBackAtExit() {
    if (holding)
        giveBack();
}

} // namespace terminal
