// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/input_pump.h"
#include "platform/terminal/frame_presenter.h"

namespace terminal {
namespace {

using platform::buttonChangeReads;
using platform::pixelsPerCell;
// Ctrl-L, which has terminal programs draw their whole screen again.
constexpr uint8_t repaintCharacter = 0x0C;

// What one read takes: more than a burst of reports and keys, little stack.
constexpr size_t readChunk = 1024;
constexpr size_t chunksPerRead = 64;

} // namespace

InputPump::InputPump(TerminalDevice& device, const SessionClock& clock, bool utf8,
                     const ScreenPlacement& screen, void (*endProcess)(int status))
    : device(device), clock(clock), screen(screen), endProcess(endProcess), parser(utf8),
      mouse(buttonChangeReads) {}

Heard InputPump::read(InputFor reader) {
    Heard heard;
    uint8_t buffer[readChunk];
    // A terminal that never stops sending still lets the read return.
    for (size_t chunk = 0; chunk < chunksPerRead; ++chunk) {
        long count = device.read(buffer, sizeof buffer);
        if (count < 0)
            endProcess(1); // the terminal hung up
        parseAndDispatch(buffer, static_cast<size_t>(count), clock.sinceStart(), reader, heard);
        if (static_cast<size_t>(count) < sizeof buffer)
            break;
    }
    return heard;
}

// In pieces of what the parser takes at a time, the events of each handled
// before the next: a key or a report among them counts in the order sent.
void InputPump::parseAndDispatch(const uint8_t* bytes, size_t count, int64_t now, InputFor reader,
                                 Heard& heard) {
    size_t done = 0;
    do {
        done += parser.feed(bytes + done, count - done, now, events);
        dispatch(reader, heard);
    } while (done < count);
}

// The one place where what the terminal sent becomes the machine's input:
// mouse reports go to the driver, keystrokes to the keyboard's buffer.
void InputPump::dispatch(InputFor reader, Heard& heard) {
    for (const InputEvent& event : events) {
        bool key =
            event.kind == InputEvent::Kind::key || event.kind == InputEvent::Kind::extendedKey;
        if (event.kind == InputEvent::Kind::deviceAttributes) {
            ++heard.answers;
        } else if (event.kind == InputEvent::Kind::key && event.code == repaintCharacter) {
            ++heard.repaints;
        } else if (event.kind == InputEvent::Kind::mouse && reader == InputFor::screens) {
            if (reports == MouseReports::noneYet)
                changeToShow = News::waiting; // the pointer appears: a change to show
            reports = MouseReports::arrived;
            MouseReport report = event.mouse;
            report.column -= screen.left;
            report.row -= screen.top;
            mouse.apply(report);
        } else if (key) {
            keys.take(event);
        }
    }
    events.clear();
}

Heard InputPump::expireHeld(InputFor reader) {
    Heard heard;
    parser.expire(clock.sinceStart(), events);
    dispatch(reader, heard);
    return heard;
}

int64_t InputPump::nanosecondsUntilHeldInputEnds() const {
    if (!parser.hasPending())
        return -1;
    int64_t left = parser.pendingDeadline() - clock.sinceStart();
    return left > 0 ? left : 0;
}

void InputPump::resetMouse() {
    mouse = MouseQueue(buttonChangeReads);
    lastReading = mouse.next();
    pointer = Pointer::hidden;
}

// A present waits: the frame goes out in the program's wait for input, or
// after a frame interval of changes.
void InputPump::showPointer() {
    pointer = Pointer::shown;
    changeToShow = News::waiting;
}

// Until a mouse report arrives the pointer would stand still in the middle.
int InputPump::pointerCell() const {
    if (pointer == Pointer::hidden || reports == MouseReports::noneYet)
        return FramePresenter::noPointer;
    return lastReading.y / pixelsPerCell * screenColumns + lastReading.x / pixelsPerCell;
}

bool InputPump::roundEnds() {
    mouse.roundSawCurrent();
    bool keyCame = keys.takeNewsOfKey();
    return mouse.changesPending() || keyCame;
}

void InputPump::dropAll() {
    parser.flushPending(events);
    events.clear();
    dropKeys();
}

} // namespace terminal
