// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/scripted/scripted.h"
#include "platform/console.h"
#include "platform/display_memory.h"
#include "platform/input_wait.h"
#include "platform/keyboard.h"
#include "platform/mouse_driver.h"
#include "platform/phase.h"
#include "platform/process.h"
#include "platform/timer.h"
#include "platform/video_bios.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

namespace scripted {
namespace {

using platform::blankCell;
constexpr uint16_t cursorUnderline = platform::cursorShapeColourUnderline;

// Waiting this many mouse reads for a keystroke that nothing reads means the
// program never reads the keyboard there: the script ends.
constexpr uint32_t readsWhileKeystrokeWaits = 1u << 16;
// The high byte of a buttons word carries the wheel's turn as a signed count of notches, and the
// low byte carries the buttons. One notch up, -1, is FF00h.
constexpr uint16_t wheelBits = 0xFF00;

// Pointer states and keystrokes share one queue, which keeps their order relative to each other. A
// pointer state leaves the queue once its reads are used up; a keystroke has reads 0 and leaves
// when the keyboard side takes or discards it.
struct MouseStep {
    uint16_t x, y, buttons;
    uint32_t reads, ticksPerRead;
    uint16_t keystroke; // nonzero: a keystroke rather than a pointer state
};

// The whole state of the machine. The functions of namespace scripted queue the script and inspect
// results, while those of namespace platform use the script up and change the display, cursor and
// clock. A new field needs its initial value here, since reset() goes back to these values.
struct Machine {
    uint8_t displayCode = platform::displayCodeVgaColour;
    uint8_t videoMode = 3;
    bool mouseInstalled = true;
    bool mouseAnswersReset = true;
    bool outputIsTerminal = false;
    Cell display[screenCells];
    // The baseline that the display is compared with to find writes. Whatever changes the display
    // on the machine's own behalf has to refresh it too, or the change is counted as the
    // program's.
    Cell displayAtLastCheck[screenCells];
    Cell shownNow[screenCells]; // as the last showDisplayMemoryNow found it
    std::vector<std::string> log;
    std::deque<MouseStep> mouseSteps;
    MouseStep lastMouse{0, 0, 0, 0, 0, 0};
    uint32_t mouseReads = 0;
    uint32_t readsSinceKeystrokeCame = 0;
    bool wheelPresent = true;
    bool wheelEnabled = false;
    std::deque<uint8_t> keys;
    // The scan code that the next key read returns after an extended key answered 0; zero means
    // that none is owed.
    uint8_t extendedSecondHalf = 0;
    uint32_t tick = 0;
    uint32_t waits[2] = {0, 0};      // by platform::Wake
    bool heldStepMovesClock = false; // the step read last holds on and moves the clock
    bool pointerShown = false;
    uint32_t displayUpdates = 0;
    uint32_t writesWhileShown = 0;
    bool blinking = true;
    bool glyphsLoaded = false;
    uint8_t glyphs[4096];
    int cursorRow = 0, cursorColumn = 0;
    uint16_t cursorShape = cursorUnderline;
    int logFile = -1;
};

Machine& machine();

void fillBlank(Cell* cells) {
    for (int i = 0; i < screenCells; ++i)
        cells[i] = blankCell;
}

// Writes the raw cells row after row, in the host's byte order and without a header. The machine
// is never deleted, so it can still be read this late.
void dumpDisplayAtExit() {
    FILE* dump = fopen(getenv("SCRIPTED_DISPLAY_DUMP"), "wb");
    if (dump == nullptr)
        return;
    fwrite(machine().display, 1, sizeof machine().display, dump);
    fclose(dump);
}

// A runner process (the real entry linked with this backend) is configured
// through the environment, since its objects of static lifetime are built
// before any test code could speak.
void configureFromEnvironment(Machine& m) {
    // The code is read as hexadecimal, so "10" means 16, whereas the keys below are decimal.
    if (const char* code = getenv("SCRIPTED_DISPLAY_CODE"))
        m.displayCode = static_cast<uint8_t>(strtoul(code, nullptr, 16));
    if (const char* mouse = getenv("SCRIPTED_MOUSE"))
        m.mouseInstalled = strcmp(mouse, "0") != 0;
    // A list of decimal codes parted by commas: "27,13" queues 27 and then 13. An empty item
    // converts to 0, so "0,72" and ",72" both queue an extended key. The list ends at the first
    // number that no comma follows.
    if (const char* keys = getenv("SCRIPTED_KEYS")) {
        const char* p = keys;
        while (*p) {
            char* end;
            m.keys.push_back(static_cast<uint8_t>(strtoul(p, &end, 10)));
            p = *end == ',' ? end + 1 : end;
            if (end == p && *p != ',')
                break;
        }
    }
    // If the file cannot be opened, logFile stays negative and the calls are logged in memory
    // alone.
    if (const char* path = getenv("SCRIPTED_LOG"))
        m.logFile = open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Registered while the first object of static lifetime is still being
    // built, so it runs after every destructor: the display as left at the end.
    if (getenv("SCRIPTED_DISPLAY_DUMP") != nullptr)
        atexit(dumpDisplayAtExit);
}

// Built on first use, so that an object of static lifetime calling the platform from its
// constructor finds the machine ready. It is allocated and never freed, so destructors and exit
// handlers can use it as well.
Machine& machine() {
    static Machine* instance = [] {
        auto* m = new Machine;
        fillBlank(m->display);
        memcpy(m->displayAtLastCheck, m->display, sizeof m->display);
        // The machine is passed in because a call of machine() from here would re-enter the
        // initialisation of its own static.
        configureFromEnvironment(*m);
        return m;
    }();
    return *instance;
}

// Counts changes found, not single writes: ten cells written between two checks count once. Moving
// the baseline afterwards keeps the same change from being counted again at the next check.
void checkPointerDiscipline(Machine& m) {
    if (m.pointerShown && memcmp(m.display, m.displayAtLastCheck, sizeof m.display) != 0) {
        ++m.writesWhileShown;
        memcpy(m.displayAtLastCheck, m.display, sizeof m.display);
    }
}

// The attribute lets the compiler check the arguments of each call against its format.
void record(const char* format, ...) __attribute__((format(printf, 1, 2)));
void record(const char* format, ...) {
    Machine& m = machine();
    // The check comes before the logged call takes effect. A write made just before
    // hideMousePointer is therefore still judged with the pointer shown.
    checkPointerDiscipline(m);
    char line[128];
    va_list args;
    va_start(args, format);
    // A line longer than 127 characters is cut to fit rather than overrunning the buffer.
    vsnprintf(line, sizeof line, format, args);
    va_end(args);
    m.log.emplace_back(line);
    if (m.logFile >= 0) {
        std::string entry = std::string(line) + "\n";
        // Each line goes out in a write of its own, unbuffered, so the file already holds the
        // calls made so far if the process ends abruptly.
        ssize_t written = write(m.logFile, entry.data(), entry.size());
        (void)written;
    }
}

} // namespace

// The machine is assigned in place, so a pointer got from display() stays valid. The open log file
// is carried over, but the other settings taken from the environment give way to the defaults.
void reset() {
    Machine& m = machine();
    int logFile = m.logFile;
    m = Machine();
    m.logFile = logFile;
    fillBlank(m.display);
    // Both copies have to match the blank display, or the first showMousePointer would count an
    // update that nobody made.
    memcpy(m.displayAtLastCheck, m.display, sizeof m.display);
    memcpy(m.shownNow, m.display, sizeof m.display);
}

void setDisplayCode(uint8_t code) {
    machine().displayCode = code;
}
void setVideoMode(uint8_t mode) {
    machine().videoMode = mode;
}
void setMouseInstalled(bool installed) {
    machine().mouseInstalled = installed;
}
void setMouseDriverAnswersReset(bool answers) {
    machine().mouseAnswersReset = answers;
}
void setStandardOutputIsTerminal(bool terminal) {
    machine().outputIsTerminal = terminal;
}

const std::vector<std::string>& callLog() {
    return machine().log;
}
void clearCallLog() {
    machine().log.clear();
}

void queueMouse(uint16_t x, uint16_t y, uint16_t buttons, uint32_t reads, uint32_t ticksPerRead) {
    // A step of 0 reads must not enter the queue: the mouse read counts down before it tests for
    // zero, and 0 would wrap round to 4294967295 further reads.
    if (reads > 0)
        machine().mouseSteps.push_back({x, y, buttons, reads, ticksPerRead, 0});
}

void queueMouseAtCell(int row, int column, uint16_t buttons, uint32_t reads,
                      uint32_t ticksPerRead) {
    // The middle of the cell.
    constexpr uint16_t half = platform::pixelsPerCell / 2;
    // Cells count from 1 and pixels from 0, so column 1 lands half a cell from the left edge.
    queueMouse(static_cast<uint16_t>((column - 1) * platform::pixelsPerCell + half),
               static_cast<uint16_t>((row - 1) * platform::pixelsPerCell + half), buttons, reads,
               ticksPerRead);
}

void holdAtCell(int row, int column, uint16_t buttons, uint32_t ticks) {
    // Holding for 5 ticks queues 5 reads of 1 tick each; holding for 0 ticks queues nothing.
    queueMouseAtCell(row, column, buttons, ticks, 1);
}

void clickCell(int row, int column, uint16_t buttons) {
    // Both steps use the defaults of one read and no ticks, so the press and the release fall on
    // the same tick.
    queueMouseAtCell(row, column, buttons);
    queueMouseAtCell(row, column, 0);
}

void turnWheelAtCell(int row, int column, int8_t steps) {
    // The cast to an unsigned byte comes first so that no negative number is shifted. A turn of -2
    // becomes FEh and then FE00h, with no button held.
    queueMouseAtCell(row, column, static_cast<uint16_t>(static_cast<uint8_t>(steps) << 8));
}

// Counts queue entries, not reads: a step with 100 reads left counts as one.
size_t pendingMouseSteps() {
    size_t count = 0;
    for (const MouseStep& step : machine().mouseSteps)
        count += step.keystroke == 0 ? 1 : 0;
    return count;
}
uint32_t mouseReadCount() {
    return machine().mouseReads;
}

void setMouseWheelPresent(bool present) {
    machine().wheelPresent = present;
}
bool mouseWheelEnabled() {
    return machine().wheelEnabled;
}

void typeKeystroke(uint16_t keystroke) {
    machine().mouseSteps.push_back({0, 0, 0, 0, 0, keystroke});
}
size_t pendingKeystrokes() {
    // What is not a pointer state is a keystroke. The keys of queueKeys live in a separate queue
    // and are not included.
    return machine().mouseSteps.size() - pendingMouseSteps();
}

void queueKeys(const std::vector<uint8_t>& keys) {
    for (uint8_t key : keys)
        machine().keys.push_back(key);
}
size_t pendingKeys() {
    return machine().keys.size();
}

uint32_t inputWaits(platform::Wake wake) {
    return machine().waits[static_cast<int>(wake)];
}

void advanceTicks(uint32_t ticks) {
    machine().tick += ticks;
}
uint32_t currentTick() {
    return machine().tick;
}

// This is the same memory that displayMemory() gives the program, so a test that writes through it
// is counted like the program itself.
Cell* display() {
    return machine().display;
}
Cell cellAt(int row, int column) {
    // Row 2, column 1 is index screenColumns, the first cell after the top row.
    return machine().display[(row - 1) * screenColumns + column - 1];
}
// The character is the low byte of a cell and the attribute the high one: 0741h is character 41h
// in attribute 07h.
uint8_t characterAt(int row, int column) {
    return static_cast<uint8_t>(cellAt(row, column) & 0xFF);
}
uint8_t attributeAt(int row, int column) {
    return static_cast<uint8_t>(cellAt(row, column) >> 8);
}

namespace {
std::string textOf(const Cell* cells, int row, int column, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        // The index runs on through memory, so a length that passes the last column continues at
        // the start of the next row.
        int index = (row - 1) * screenColumns + column - 1 + i;
        text += static_cast<char>(cells[index] & 0xFF);
    }
    return text;
}
} // namespace

std::string textAt(int row, int column, int length) {
    return textOf(machine().display, row, column, length);
}
std::string textShownNowAt(int row, int column, int length) {
    return textOf(machine().shownNow, row, column, length);
}

bool pointerShown() {
    return machine().pointerShown;
}
uint32_t displayUpdates() {
    return machine().displayUpdates;
}
uint32_t displayWritesWhilePointerShown() {
    // A write made since the last logged call has not been noticed yet, so it is looked for before
    // the count is given.
    checkPointerDiscipline(machine());
    return machine().writesWhileShown;
}
bool blinkingEnabled() {
    return machine().blinking;
}
bool glyphSetLoaded() {
    return machine().glyphsLoaded;
}
const uint8_t* loadedGlyphs() {
    return machine().glyphs;
}
int cursorRow() {
    return machine().cursorRow;
}
int cursorColumn() {
    return machine().cursorColumn;
}
uint16_t cursorShape() {
    return machine().cursorShape;
}

} // namespace scripted

namespace platform {

using scripted::machine;
using scripted::record;

uint8_t readDisplayCombination() {
    record("readDisplayCombination");
    return machine().displayCode;
}

uint8_t readVideoMode() {
    record("readVideoMode");
    return machine().videoMode;
}

void setTextMode3() {
    record("setTextMode3");
    auto& m = machine();
    scripted::fillBlank(m.display);
    // The clearing belongs to the mode set, so the baseline follows it and neither counter moves.
    memcpy(m.displayAtLastCheck, m.display, sizeof m.display);
    m.videoMode = 3;
    m.blinking = true;
    m.glyphsLoaded = false;
    m.cursorRow = m.cursorColumn = 0;
    m.cursorShape = scripted::cursorUnderline;
}

void loadGlyphSet(const uint8_t* glyphs) {
    record("loadGlyphSet");
    // Takes a full 4096 bytes from the caller, whatever the set contains, and keeps a copy.
    memcpy(machine().glyphs, glyphs, sizeof machine().glyphs);
    machine().glyphsLoaded = true;
}

void setBlinking(bool blinking) {
    record("setBlinking %d", blinking ? 1 : 0);
    machine().blinking = blinking;
}

void select400ScanLines() {
    record("select400ScanLines");
}

void setCursorPosition(uint8_t row, uint8_t column) {
    record("setCursorPosition %u %u", row, column);
    machine().cursorRow = row;
    machine().cursorColumn = column;
}

void setCursorShape(uint16_t startEndLines) {
    record("setCursorShape %04X", startEndLines);
    machine().cursorShape = startEndLines;
}

// Not logged: the program writes through this pointer without further calls, and its writes are
// found by comparing the display with the baseline.
Cell* displayMemory() {
    return machine().display;
}

void showDisplayMemoryNow() {
    record("showDisplayMemoryNow");
    auto& m = machine();
    // The baseline is left alone, so this does not hide a pending change from displayUpdates().
    memcpy(m.shownNow, m.display, sizeof m.display);
}

uint32_t readMouseInterruptVector() {
    record("readMouseInterruptVector");
    return machine().mouseInstalled ? 0xC8001234u : 0;
}

bool resetMouseDriver() {
    record("resetMouseDriver");
    // The baseline stays as it was, so cells changed while the pointer was hidden still count as
    // an update at the next show.
    machine().pointerShown = false;
    return machine().mouseAnswersReset;
}

void showMousePointer() {
    record("showMousePointer");
    auto& m = machine();
    // One update is counted however many cells differ from the baseline. If the pointer was
    // already shown, record() has just counted the change as a write under the pointer instead.
    if (!m.pointerShown && memcmp(m.display, m.displayAtLastCheck, sizeof m.display) != 0)
        ++m.displayUpdates;
    m.pointerShown = true;
    memcpy(m.displayAtLastCheck, m.display, sizeof m.display);
}

void hideMousePointer() {
    record("hideMousePointer");
    auto& m = machine();
    m.pointerShown = false;
    // The span that showMousePointer judges starts here.
    memcpy(m.displayAtLastCheck, m.display, sizeof m.display);
}

// Mouse reads are not logged, though they do check for writes under the pointer. The queue's front
// entry decides the answer, and an empty queue ends the script.
MouseReading readMousePositionAndButtons() {
    auto& m = machine();
    scripted::checkPointerDiscipline(m);
    if (m.mouseSteps.empty())
        throw scripted::ScriptExhausted{};
    scripted::MouseStep& step = m.mouseSteps.front();
    ++m.mouseReads;
    if (step.keystroke != 0) {
        // Reads 1 to 65536 are answered while the keystroke waits, and the next one ends the
        // script. Taking or discarding the keystroke starts the count again.
        if (++m.readsSinceKeystrokeCame > scripted::readsWhileKeystrokeWaits)
            throw scripted::ScriptExhausted{};
        // The wheel bits are dropped because the last step has already reported its turn;
        // repeating them would turn the wheel again on each read.
        return {static_cast<uint16_t>(m.lastMouse.buttons & ~scripted::wheelBits), m.lastMouse.x,
                m.lastMouse.y};
    }
    // Copied before the step can be removed from the queue, because step refers into the queue and
    // must not be used after pop_front.
    m.lastMouse = step;
    if (!m.wheelEnabled)
        m.lastMouse.buttons &= static_cast<uint16_t>(~scripted::wheelBits);
    m.tick += step.ticksPerRead;
    // Worked out before the countdown: in a hold of 3 reads it is true after the first two and
    // false after the last, when the hold is over.
    m.heldStepMovesClock = step.reads > 1 && step.ticksPerRead > 0;
    if (--step.reads == 0)
        m.mouseSteps.pop_front();
    return {m.lastMouse.buttons, m.lastMouse.x, m.lastMouse.y};
}

bool enableMouseWheel() {
    machine().wheelEnabled = machine().wheelPresent;
    return machine().wheelEnabled;
}

void setMousePosition(uint16_t x, uint16_t y) {
    // Logged only. The position that the program reads next still comes from the script.
    record("setMousePosition %u %u", x, y);
}
void setMouseHorizontalRange(uint16_t smallest, uint16_t largest) {
    record("setMouseHorizontalRange %u %u", smallest, largest);
}
void setMouseVerticalRange(uint16_t smallest, uint16_t largest) {
    record("setMouseVerticalRange %u %u", smallest, largest);
}
void defineTextPointer(uint16_t screenMask, uint16_t pointerMask) {
    record("defineTextPointer %04X %04X", screenMask, pointerMask);
}

uint32_t tickCount() {
    return machine().tick;
}

// Time passes only while the program waits for it.
void waitForNextTick() {
    ++machine().tick;
}

// The wait ends with whatever the script has next: the tick, while the step
// being held moves the clock; else the next step, the input that ends it.
void waitForInput(Wake wake) {
    auto& m = machine();
    ++m.waits[static_cast<int>(wake)];
    // This tick comes on top of the one made by the read. With holdAtCell for 3 ticks, a loop that
    // reads and then waits moves the clock by 5: three reads and two waits.
    if (wake == Wake::onInputOrTick && m.heldStepMovesClock)
        ++m.tick;
}

// A keystroke that waits in the script is in the keyboard buffer already, so
// it answers before any key pressed later.
uint8_t readKeyWithoutEcho() {
    record("readKeyWithoutEcho");
    auto& m = machine();
    // An extended key takes two calls. Keystroke 4800h has character 0, so the first call returns
    // 0 and this one returns 48h.
    if (m.extendedSecondHalf != 0) {
        uint8_t second = m.extendedSecondHalf;
        m.extendedSecondHalf = 0;
        return second;
    }
    if (uint16_t typed = readKeystrokeIfTyped(); typed != 0) {
        uint8_t character = characterOf(typed);
        if (character != 0 && character != characterExtended)
            return character;
        m.extendedSecondHalf = scanCodeOf(typed);
        return 0;
    }
    // No typed keystroke is at the front of the script, so the keys of queueKeys answer, even if
    // pointer steps are still queued. With none left the script ends, where a real keyboard would
    // go on waiting.
    if (m.keys.empty())
        throw scripted::ScriptExhausted{};
    uint8_t key = m.keys.front();
    m.keys.pop_front();
    return key;
}

uint16_t readKeystrokeIfTyped() {
    auto& m = machine();
    // A keystroke behind a pointer step is not typed yet: the mouse reads have to use that step up
    // first. Zero means that nothing was typed.
    if (m.mouseSteps.empty() || m.mouseSteps.front().keystroke == 0)
        return 0;
    uint16_t typed = m.mouseSteps.front().keystroke;
    m.mouseSteps.pop_front();
    m.readsSinceKeystrokeCame = 0;
    return typed;
}

// The machine stands for a PC: the keys panels show the core's keys alone.
const char* backendKeysHelp() {
    return "";
}

void discardTypedKeys() {
    record("discardTypedKeys");
    auto& m = machine();
    // Stops at the first pointer state, so keystrokes queued after it survive, as do the keys of
    // queueKeys.
    while (!m.mouseSteps.empty() && m.mouseSteps.front().keystroke != 0)
        m.mouseSteps.pop_front();
    m.readsSinceKeystrokeCame = 0;
}

bool standardOutputIsTerminal() {
    return machine().outputIsTerminal;
}

void enterPhase(ProgramPhase phase) {
    // Indexed by the phase's value, so the names have to stay in the order of ProgramPhase.
    static const char* const names[] = {"running", "showingMessage", "ending"};
    record("enterPhase %s", names[static_cast<int>(phase)]);
}

// A scripted program is set up through the environment.
void readCommandLine(int, char**) {}

void endProcess(int status) {
    record("endProcess %d", status);
    // exit() runs the static destructors and then the display dump, if one was registered.
    exit(status);
}

} // namespace platform
