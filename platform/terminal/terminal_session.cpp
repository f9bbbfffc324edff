#include "platform/terminal/terminal_session.h"
#include "platform/process.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace terminal {
namespace {

constexpr uint8_t displayCodeNone = 0x00;
constexpr uint8_t displayCodeColourVga = 0x08;
constexpr Cell blankCell = 0x0720;
constexpr uint8_t messageAttribute = 0x07;
constexpr Cell pointerMask = 0x7700;
constexpr int pixelsPerCell = 8;

// The BIOS timer runs at 1193182 / 65536 ticks a second.
constexpr int64_t timerInputHertz = 1193182;
constexpr int64_t countsPerTick = 65536;
constexpr int64_t nanosecondsPerSecond = 1000000000;

// A screen's loop polls its widgets one after another without pausing, each
// reading the mouse once. In this many reads every widget has had its turn:
// each button change lasts that long, so that the widget under the pointer sees
// it; and while a read gives the same state as the one before with nothing
// presented in between, every widget has drawn what it had to draw by then.
constexpr int readsPerWidgetRound = 64;

// How long a lone escape may wait for the rest of a sequence before it counts
// as the Escape key.
constexpr int64_t escapeWaitNanoseconds = 50 * 1000000;
// How long the end may wait for the terminal's answer behind the last mouse
// reports in flight.
constexpr int64_t drainWaitNanoseconds = 300 * 1000000;

constexpr size_t readChunk = 4096;

// The longest that a screen that keeps changing goes without a frame.
constexpr int64_t frameIntervalNanoseconds = 20 * 1000000;
constexpr int64_t noChangeSeen = -1;

constexpr const char* enterModes = "\x1b[?1049h"  // alternate screen
                                   "\x1b[?25l"    // cursor hidden
                                   "\x1b[?7l"     // no wrap at the right edge
                                   "\x1b[?1000h"  // button presses and releases
                                   "\x1b[?1002h"  // motion while a button is held
                                   "\x1b[?1003h"  // all motion, for the pointer
                                   "\x1b[?1006h"; // SGR reports, any column
constexpr const char* mouseOff = "\x1b[?1003l\x1b[?1002l\x1b[?1000l\x1b[?1006l";
constexpr const char* leaveModes = "\x1b[0m\x1b[?7h\x1b[?25h\x1b[?1049l";
constexpr const char* askDeviceAttributes = "\x1b[c";
// Short lines, so that the notice still reads in a window of 20 columns.
constexpr const char* tooSmallNotice = "\x1b[0m\x1b[2J\x1b[H"
                                       "The window is\r\n"
                                       "too small.\r\n"
                                       "It needs 80x25.";

constexpr int minimumColumns = screenColumns;
constexpr int minimumRows = screenRows;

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

ColourDepth colourDepthOfTerminal() {
    static const char* const trueColourNames[] = {"truecolor", "24bit", nullptr};
    return environmentSays("COLORTERM", trueColourNames) ? ColourDepth::trueColour
                                                         : ColourDepth::ansi16;
}

// The character encoding as the locale names it, by the variables' precedence.
bool localeIsUtf8() {
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = getenv(name);
        if (value != nullptr && *value != '\0')
            return strcasestr(value, "UTF-8") != nullptr || strcasestr(value, "UTF8") != nullptr;
    }
    return false;
}

// Terminals that draw but send no mouse reports.
bool terminalWithoutMouse() {
    static const char* const names[] = {"dumb", "linux", "cons25", "vt52", nullptr};
    const char* term = getenv("TERM");
    return term == nullptr || *term == '\0' || environmentSays("TERM", names);
}

bool terminalCannotDraw() {
    static const char* const names[] = {"dumb", nullptr};
    return environmentSays("TERM", names);
}

bool sameReading(const platform::MouseReading& a, const platform::MouseReading& b) {
    return a.buttons == b.buttons && a.x == b.x && a.y == b.y;
}

// Standard output as the program writes it, passed on to the terminal at once.
ssize_t writeStandardOutput(void*, const char* bytes, size_t size) {
    TerminalSession::instance().noteStandardOutput(bytes, size);
    size_t done = 0;
    while (done < size) {
        ssize_t written = write(STDOUT_FILENO, bytes + done, size - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return -1;
        done += static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(size);
}

} // namespace

TerminalSession& TerminalSession::instance() {
    static TerminalSession* session = new TerminalSession;
    return *session;
}

TerminalSession::TerminalSession()
    : writer(colourDepthOfTerminal(), localeIsUtf8() ? GlyphEncoding::utf8 : GlyphEncoding::ascii),
      parser(localeIsUtf8()), mouse(readsPerWidgetRound) {
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (Cell& cell : display)
        cell = blankCell;
}

// The phases are the only moments at which the terminal changes hands: taken
// once the screens run, given back at the end, the exit screen then written
// where the shell goes on.
void TerminalSession::enterPhase(platform::ProgramPhase phase) {
    switch (phase) {
    case platform::ProgramPhase::running:
        if (device.isOpen() && !holding) {
            static bool hooked = false;
            if (!hooked) {
                // Whatever else ends the process, the terminal is given back.
                atexit(atExit);
                hooked = true;
            }
            takeOver();
        }
        break;
    case platform::ProgramPhase::showingFatalMessage:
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
        if (device.isOpen())
            writeExitScreen();
        break;
    }
}

uint8_t TerminalSession::readDisplayCombination() {
    if (terminalCannotDraw() || !device.open())
        return displayCodeNone;
    return displayCodeColourVga;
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
    installSignalHandlers();
    captureStandardOutput();
    holding = true;
    std::string giveBackBytes = std::string(mouseOff) + leaveModes;
    setCrashRestore(device.descriptor(), &device.originalSettings(), giveBackBytes.data(),
                    giveBackBytes.size());
    out = enterModes;
    checkWindow();
}

// Back after a stop: the shell had the terminal meanwhile and may have changed
// its modes and what it shows.
void TerminalSession::reassert() {
    if (!device.enterProgramMode())
        return;
    holding = true;
    out = enterModes;
    checkWindow();
}

void TerminalSession::giveBack() {
    device.writeAll(std::string(mouseOff) + askDeviceAttributes);
    drainMouseReports();
    device.writeAll(leaveModes);
    device.restore();
    setCrashRestore(-1, nullptr, nullptr, 0);
    holding = false;
    writer.forgetScreen();
    lastFrameValid = false;
}

// The terminal answers the request for its attributes after every mouse report
// that it sent before the reports were turned off: what comes before the
// answer is dropped, so that no report reaches the shell.
void TerminalSession::drainMouseReports() {
    InputParser answers(false);
    std::vector<InputEvent> found;
    int64_t deadline = nanosecondsSinceStart() + drainWaitNanoseconds;
    for (;;) {
        int64_t left = deadline - nanosecondsSinceStart();
        if (left <= 0)
            return;
        TerminalDevice::Wake wake = device.wait(left);
        if (wake == TerminalDevice::Wake::signal) {
            SignalRequests requests = takeSignalRequests();
            heldRequests.terminate |= requests.terminate;
            heldRequests.resized |= requests.resized;
            continue;
        }
        if (wake != TerminalDevice::Wake::input)
            return;
        uint8_t buffer[readChunk];
        size_t count = device.read(buffer, sizeof buffer);
        if (count == 0)
            return;
        found.clear();
        answers.feed(buffer, count, found);
        for (const InputEvent& event : found) {
            if (event.kind == InputEvent::Kind::deviceAttributes)
                return;
        }
    }
}

// A message goes to standard output, not into display memory, so a redraw of
// the frame would lose it: standard output passes through here, and what it
// wrote since the cursor was placed for a message is written again after every
// redraw.
void TerminalSession::captureStandardOutput() {
    if (standardOutputCaptured || isatty(STDOUT_FILENO) != 1)
        return;
    cookie_io_functions_t functions{nullptr, writeStandardOutput, nullptr, nullptr};
    FILE* passing = fopencookie(nullptr, "w", functions);
    if (passing == nullptr)
        return;
    setvbuf(passing, nullptr, _IONBF, 0);
    fflush(stdout);
    stdout = passing;
    standardOutputCaptured = true;
}

void TerminalSession::noteStandardOutput(const char* bytes, size_t size) {
    if (messageShown)
        message.append(bytes, size);
}

void TerminalSession::checkWindow() {
    int columns = 0;
    int rows = 0;
    windowTooSmall = device.size(columns, rows) && (columns < minimumColumns || rows < minimumRows);
    if (windowTooSmall) {
        out += tooSmallNotice;
        writer.forgetScreen();
    } else {
        writer.clearScreen(blankCell, out);
        cursorMoved = cursorMoved || messageShown;
    }
    lastFrameValid = false;
    presentFrame();
    if (messageShown && !windowTooSmall)
        device.writeAll(message);
}

void TerminalSession::flushOutput() {
    if (!out.empty())
        device.writeAll(out);
    out.clear();
}

// The frame is display memory with the pointer drawn over it, the way a text
// mode mouse driver draws it, so that display memory itself never holds it.
// It goes out in one write with whatever output waits before it.
void TerminalSession::presentFrame() {
    if (!holding || windowTooSmall) {
        flushOutput();
        return;
    }
    Cell frame[screenCells];
    memcpy(frame, display, sizeof frame);
    if (pointerVisible) {
        int index = lastReading.y / pixelsPerCell * screenColumns + lastReading.x / pixelsPerCell;
        frame[index] ^= pointerMask;
    }
    if (lastFrameValid && !cursorMoved && memcmp(frame, lastFrame, sizeof frame) == 0) {
        flushOutput();
        return;
    }
    changeSeenAt = noChangeSeen;
    writer.writeFrame(frame, glyphSet, out);
    if (cursorMoved) {
        // Where a message written to standard output is to begin, in its colours.
        writer.moveCursor(cursorRow, cursorColumn, out);
        writer.setColours(messageAttribute, out);
        writer.forgetCursor();
        cursorMoved = false;
    }
    flushOutput();
    memcpy(lastFrame, frame, sizeof frame);
    lastFrameValid = true;
}

bool TerminalSession::mouseReportable() {
    return device.isOpen() && !terminalWithoutMouse();
}

void TerminalSession::resetMouse() {
    mouse = MouseQueue(readsPerWidgetRound);
    lastReading = mouse.next();
    pointerVisible = false;
    quietReads = 0;
}

// A present waits for the reads, which write the frame once the screen has
// settled.
void TerminalSession::showPointer() {
    pointerVisible = true;
    presentedSinceRead = true;
}

void TerminalSession::serviceSignals(bool readingKey) {
    SignalRequests requests = takeSignalRequests();
    requests.terminate |= heldRequests.terminate;
    requests.resized |= heldRequests.resized;
    heldRequests = SignalRequests{false, false, false, false};
    if (requests.terminate)
        platform::endProcess(1);
    if (requests.suspend) {
        suspend();
        return;
    }
    if (requests.resumed && holding) {
        reassert();
        return;
    }
    // While a fatal message waits for its key the message stands only on the
    // terminal; a redraw would wipe it, so the terminal keeps it as it reflows.
    if (requests.resized && holding) {
        int columns = 0;
        int rows = 0;
        bool small = device.size(columns, rows) && (columns < minimumColumns || rows < minimumRows);
        if (!readingKey || small != windowTooSmall)
            checkWindow();
    }
}

void TerminalSession::suspend() {
    bool wasHolding = holding;
    if (wasHolding)
        giveBack();
    stopUntilContinued();
    takeSignalRequests();
    if (wasHolding)
        reassert();
}

void TerminalSession::waitForInput(int64_t timeoutNanoseconds) {
    if (device.wait(timeoutNanoseconds) == TerminalDevice::Wake::hangUp)
        platform::endProcess(1);
}

void TerminalSession::readInput(bool readingKey) {
    if (!device.isOpen())
        return;
    for (;;) {
        TerminalDevice::Wake wake = device.wait(0);
        if (wake == TerminalDevice::Wake::hangUp)
            platform::endProcess(1);
        if (wake != TerminalDevice::Wake::input)
            return;
        uint8_t buffer[readChunk];
        size_t count = device.read(buffer, sizeof buffer);
        if (count == 0)
            platform::endProcess(1); // the terminal hung up
        events.clear();
        parser.feed(buffer, count, events);
        dispatch(readingKey);
    }
}

// Mouse reports go to the driver; keystrokes count only while a key is
// awaited, the keyboard being read for nothing else.
void TerminalSession::dispatch(bool readingKey) {
    for (const InputEvent& event : events) {
        if (event.kind == InputEvent::Kind::mouse && !readingKey) {
            mouse.apply(event.mouse);
        } else if (event.kind == InputEvent::Kind::key && readingKey) {
            keys.push_back(event.code);
        } else if (event.kind == InputEvent::Kind::extendedKey && readingKey) {
            keys.push_back(0);
            keys.push_back(event.code);
        }
    }
    events.clear();
}

// Nothing on the screen can change while the state stays the same and no
// button is held, so then the read waits for the terminal; while a button is
// held it waits no longer than the next tick, for the scroll arrows' repeat.
platform::MouseReading TerminalSession::readMouse() {
    serviceSignals(false);
    readInput(false);
    if (holding && !mouse.changesPending() && quietReads >= readsPerWidgetRound) {
        waitForInput(mouse.buttonHeld() ? nanosecondsUntilNextTick() : -1);
        serviceSignals(false);
        readInput(false);
    }
    platform::MouseReading reading = mouse.next();
    if (sameReading(reading, lastReading) && !presentedSinceRead) {
        if (quietReads < readsPerWidgetRound)
            ++quietReads;
    } else {
        quietReads = 0;
    }
    presentedSinceRead = false;
    lastReading = reading;
    // A screen draws its widgets one present after another; the frame goes out
    // once a widget round has passed without a change, so the terminal gets
    // the screen as it settled rather than every step on the way. A screen
    // that keeps changing still shows at the frame rate.
    if (quietReads == 0 && changeSeenAt == noChangeSeen)
        changeSeenAt = nanosecondsSinceStart();
    if (quietReads >= readsPerWidgetRound ||
        (changeSeenAt != noChangeSeen &&
         nanosecondsSinceStart() - changeSeenAt >= frameIntervalNanoseconds))
        presentFrame();
    return reading;
}

uint8_t TerminalSession::readKey() {
    if (!holding) {
        uint8_t key = 0;
        ssize_t got = read(device.isOpen() ? device.descriptor() : 0, &key, 1);
        return got == 1 ? key : '\r';
    }
    presentFrame();
    for (;;) {
        serviceSignals(true);
        if (!keys.empty()) {
            uint8_t key = keys.front();
            keys.pop_front();
            return key;
        }
        TerminalDevice::Wake wake = device.wait(parser.hasPending() ? escapeWaitNanoseconds : -1);
        if (wake == TerminalDevice::Wake::hangUp)
            platform::endProcess(1);
        if (wake == TerminalDevice::Wake::timeout) {
            parser.flushPending(events);
            dispatch(true);
        } else if (wake == TerminalDevice::Wake::input) {
            readInput(true);
        }
    }
}

int64_t TerminalSession::nanosecondsSinceStart() const {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (static_cast<int64_t>(now.tv_sec) - start.tv_sec) * nanosecondsPerSecond +
           (now.tv_nsec - start.tv_nsec);
}

uint32_t TerminalSession::tickCount() const {
    __int128 counts = static_cast<__int128>(nanosecondsSinceStart()) * timerInputHertz;
    return static_cast<uint32_t>(counts /
                                 (static_cast<__int128>(nanosecondsPerSecond) * countsPerTick));
}

int64_t TerminalSession::nanosecondsUntilNextTick() const {
    __int128 nextTick = static_cast<__int128>(tickCount()) + 1;
    __int128 scale = static_cast<__int128>(nanosecondsPerSecond) * countsPerTick;
    int64_t at = static_cast<int64_t>((nextTick * scale + timerInputHertz - 1) / timerInputHertz);
    int64_t left = at - nanosecondsSinceStart();
    return left > 0 ? left : 0;
}

// The rows above the cursor as lines on the normal screen, in colour, so that
// the shell's prompt goes on below them.
void TerminalSession::writeExitScreen() {
    int rows = cursorRow < screenRows ? cursorRow : screenRows;
    out.clear();
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    device.size(windowColumns, windowRows);
    writer.writeLines(display, rows, windowColumns, glyphSet, out);
    device.writeAll(out);
}

void TerminalSession::atExit() {
    TerminalSession& session = instance();
    if (session.holding)
        session.giveBack();
}

} // namespace terminal
