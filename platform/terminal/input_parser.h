// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

namespace terminal {

// One mouse report of the terminal, as xterm numbers it: the button code with
// its motion (32), wheel (64) and modifier bits, and the cell, 1-based.
struct MouseReport {
    int buttonCode;
    int column;
    int row;
    bool release;
};

struct InputEvent {
    enum class Kind : uint8_t {
        key,              // code: the character typed
        extendedKey,      // code: the second half of a 0-prefixed key
        mouse,            // mouse: the report
        deviceAttributes, // the terminal's answer to a device attributes request
        other             // any other answer or string of the terminal
    };
    Kind kind;
    uint8_t code;
    MouseReport mouse;
    // A key as the BIOS keyboard gives it: scan code high, character low (0
    // for an extended key); 0 for the other kinds and for keys the PC lacks.
    uint16_t keystroke;
};

// The next keystroke of the keys typed ahead, or 0: the keys that the PC
// keyboard does not have are passed over.
template <typename KeyQueue> uint16_t takeKeystroke(KeyQueue& typed) {
    while (!typed.empty()) {
        uint16_t keystroke = typed.front().keystroke;
        typed.pop_front();
        if (keystroke != 0)
            return keystroke;
    }
    return 0;
}

// What one call of the parser gives. A byte ends at most one sequence beyond
// the one held before it (a held escape and a control character give two
// events), so a feed of n bytes gives at most n + 1 events, and an end of what
// is held one: the list holds that many for a feed of mostBytesPerFeed.
class InputEvents {
  public:
    static constexpr size_t mostBytesPerFeed = 64;
    static constexpr size_t capacity = mostBytesPerFeed + 1;

    const InputEvent* begin() const { return list; }
    const InputEvent* end() const { return list + count; }
    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const InputEvent& operator[](size_t index) const { return list[index]; }
    void clear() {
        count = 0;
        overflow = false;
    }
    // The bound above keeps every event within the list: one left out would
    // be a fault of the parser, which the tests look for.
    void push(const InputEvent& event) {
        if (count < capacity)
            list[count++] = event;
        else
            overflow = true;
    }
    bool overflowed() const { return overflow; }

  private:
    InputEvent list[capacity];
    size_t count = 0;
    bool overflow = false;
};

// Splits the bytes that the terminal sends into keystrokes, mouse reports and
// answers. A sequence split across reads is held until its end arrives, or
// until nothing has come for a while (the escape wait after its last byte):
// then a lone escape is the Escape key. Terminal strings of any length and
// pasted text (between the bracketed-paste marks) are swallowed whole.
class InputParser {
  public:
    // How long a held sequence waits for its next byte, in nanoseconds.
    static constexpr int64_t escapeWait = 50 * 1000000;
    // A paste comes in bulk, but over a slow link in bursts.
    static constexpr int64_t pasteWait = 1000 * 1000000;

    explicit InputParser(bool utf8);

    // Each call puts what it gives in events, in place of what they held.

    // The bytes that came at `now`, nanoseconds on any clock that only goes
    // up: the first mostBytesPerFeed of them, the number taken returned.
    size_t feed(const uint8_t* bytes, size_t count, int64_t now, InputEvents& events);
    size_t feed(const uint8_t* bytes, size_t count, InputEvents& events) {
        return feed(bytes, count, lastByteAt, events);
    }
    // True while the start of a sequence waits for its end.
    bool hasPending() const { return state != State::ground; }
    // While hasPending: when what is held ends as it stands unless more comes.
    int64_t pendingDeadline() const;
    // Ends what is held once its deadline has come.
    void expire(int64_t now, InputEvents& events);
    // Ends what is held as it stands: a lone escape is the Escape key.
    void flushPending(InputEvents& events);
    size_t bytesHeld() const { return pendingLength; }

  private:
    enum class State {
        ground,
        escape,
        csi,
        runawayCsi,
        ss3,
        consoleFunctionKey, // ESC [ [ and the letter of F1 to F5
        x10Mouse,
        string,
        stringEscape,
        paste,
        utf8
    };

    // Beyond this length a sequence is taken to be garbage and dropped.
    static constexpr size_t longestControlSequence = 64;

    void endPending(InputEvents& events);
    void feedByte(uint8_t byte, InputEvents& events);
    // The byte in each state.
    void feedGround(uint8_t byte, InputEvents& events);
    void feedEscape(uint8_t byte, InputEvents& events);
    void feedCsi(uint8_t byte, InputEvents& events);
    void feedRunawayCsi(uint8_t byte, InputEvents& events);
    void feedSs3(uint8_t byte, InputEvents& events);
    void feedConsoleFunctionKey(uint8_t byte, InputEvents& events);
    void feedX10Mouse(uint8_t byte, InputEvents& events);
    void feedString(uint8_t byte, InputEvents& events);
    void feedStringEscape(uint8_t byte, InputEvents& events);
    void feedPaste(uint8_t byte, InputEvents& events);
    void feedUtf8(uint8_t byte, InputEvents& events);
    void finishCsi(uint8_t final, InputEvents& events);
    void finishUtf8(InputEvents& events);
    void emit(InputEvent::Kind kind, uint8_t code, InputEvents& events);
    void hold(uint8_t byte) { pending[pendingLength++] = static_cast<char>(byte); }
    void holdFirst(uint8_t byte) {
        pendingLength = 0;
        hold(byte);
    }
    void restart() {
        state = State::ground;
        pendingLength = 0;
    }

    bool utf8;
    State state;
    char pending[longestControlSequence];
    size_t pendingLength = 0;
    size_t utf8Length;
    size_t pasteEndMatched = 0; // bytes of the paste's end mark seen so far
    int64_t lastByteAt = 0;
};

} // namespace terminal
