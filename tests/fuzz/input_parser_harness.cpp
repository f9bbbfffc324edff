// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_harness.h"
#include "harness_support.h"
#include "platform/terminal/input_parser.h"
#include "platform/terminal/mouse_queue.h"

#include <algorithm>
#include <vector>

namespace {

// The same bytes are parsed twice, once in a single read and once in pseudo-random pieces, and the
// two event lists must match. Each call to the parser is also held to a limit on the events it may
// give. The events of the single read then drive a mouse queue, whose readings are checked against
// the screen's bounds. The first two input bytes choose the mode and the seed; the parser gets the
// rest.
constexpr uint16_t pixelsPerCell = 8;
constexpr uint16_t screenWidthPixels = screenColumns * pixelsPerCell;
constexpr uint16_t screenHeightPixels = screenRows * pixelsPerCell;
constexpr uint16_t allButtons = 7;
constexpr size_t longestRead = 16;

bool sameEvent(const terminal::InputEvent& a, const terminal::InputEvent& b) {
    if (a.kind != b.kind || a.code != b.code || a.keystroke != b.keystroke)
        return false;
    // The mouse fields are compared only for mouse events; for other kinds they do not count.
    if (a.kind != terminal::InputEvent::Kind::mouse)
        return true;
    return a.mouse.buttonCode == b.mouse.buttonCode && a.mouse.column == b.mouse.column &&
           a.mouse.row == b.mouse.row && a.mouse.release == b.mouse.release;
}

// A call's events, which a byte gives at most one more of than it was fed.
void gather(const terminal::InputEvents& list, size_t taken,
            std::vector<terminal::InputEvent>& events) {
    if (list.overflowed() || list.size() > taken + 1)
        harnessFailure("a call gave more events than one per byte and one held");
    events.insert(events.end(), list.begin(), list.end());
}

// What the bytes give once nothing more comes, read in pieces of the lengths
// that the generator chooses; 0 reads everything at once.
std::vector<terminal::InputEvent> parse(bool utf8, const uint8_t* bytes, size_t size,
                                        uint8_t seed) {
    terminal::InputParser parser(utf8);
    terminal::InputEvents list;
    std::vector<terminal::InputEvent> events;
    // The lengths depend on the seed alone, so a failing input fails the same way again.
    uint32_t state = seed;
    for (size_t at = 0; at < size;) {
        size_t length = size - at;
        if (seed != 0) {
            state = state * 1103515245u + 12345u;
            // The high bits are used because the low bits of such a generator repeat quickly. Seed
            // 1 gives a state of 1103527590, whose upper half is 16838, so the first read is 16838
            // % 16 + 1 = 7 bytes, or fewer if the input ends sooner.
            length = std::min(length, static_cast<size_t>(state >> 16) % longestRead + 1);
        }
        // A call may take fewer bytes than it is offered, so the remainder is offered again. This
        // ends only if each call takes at least one byte.
        for (size_t done = 0; done < length;) {
            size_t taken = parser.feed(bytes + at + done, length - done, list);
            gather(list, taken, events);
            done += taken;
        }
        at += length;
    }
    // An unfinished sequence may still be held here. With no bytes taken, the flush may give one
    // event at most.
    parser.flushPending(list);
    gather(list, 0, events);
    if (parser.hasPending())
        harnessFailure("something is still held after the flush");
    return events;
}

// The pointer that the mouse reports make stays on the screen, on a cell's
// first pixel, with no button but the driver's three.
void checkPointer(const std::vector<terminal::InputEvent>& events) {
    terminal::MouseQueue mouse(2);
    for (const terminal::InputEvent& event : events)
        if (event.kind == terminal::InputEvent::Kind::mouse)
            mouse.apply(event.mouse);
    // At least four readings are taken, even with no mouse events, so the queue's resting state is
    // checked as well.
    for (int read = 0; read < 4 || mouse.changesPending(); ++read) {
        platform::MouseReading reading = mouse.next();
        if (reading.x >= screenWidthPixels || reading.y >= screenHeightPixels ||
            reading.x % pixelsPerCell != 0 || reading.y % pixelsPerCell != 0 ||
            (reading.buttons & ~allButtons) != 0)
            harnessFailure("a mouse reading is off the screen or has an unknown button");
    }
}

} // namespace

void exerciseInputParser(const uint8_t* data, size_t size) {
    InputBytes input(data, size);
    bool utf8 = (input.next() & 1) != 0;
    // Setting the low bit keeps the seed from being 0, which would mean a single read: 6 becomes
    // 7.
    uint8_t seed = static_cast<uint8_t>(input.next() | 1);
    std::vector<terminal::InputEvent> whole = parse(utf8, input.rest(), input.restSize(), 0);
    std::vector<terminal::InputEvent> pieces = parse(utf8, input.rest(), input.restSize(), seed);
    if (whole.size() != pieces.size())
        harnessFailure("the events depend on how the bytes were split into reads");
    // Both sizes bound the loop, because a runner may return from the failure above.
    for (size_t i = 0; i < whole.size() && i < pieces.size(); ++i)
        if (!sameEvent(whole[i], pieces[i]))
            harnessFailure("an event depends on how the bytes were split into reads");
    // Over the whole input the limit is tighter than for one call: the extra held event is not
    // allowed here.
    if (whole.size() > input.restSize())
        harnessFailure("more events than bytes");
    checkPointer(whole);
}
