// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
    enum class Kind {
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

    // The bytes that came at `now`, nanoseconds on any clock that only goes up.
    void feed(const uint8_t* bytes, size_t count, int64_t now, std::vector<InputEvent>& events);
    void feed(const uint8_t* bytes, size_t count, std::vector<InputEvent>& events) {
        feed(bytes, count, lastByteAt, events);
    }
    // True while the start of a sequence waits for its end.
    bool hasPending() const { return state != State::ground; }
    // While hasPending: when what is held ends as it stands unless more comes.
    int64_t pendingDeadline() const;
    // Ends what is held once its deadline has come.
    void expire(int64_t now, std::vector<InputEvent>& events);
    // Ends what is held as it stands: a lone escape is the Escape key.
    void flushPending(std::vector<InputEvent>& events);
    size_t bytesHeld() const { return pending.size(); }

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

    void feedByte(uint8_t byte, std::vector<InputEvent>& events);
    void finishCsi(uint8_t final, std::vector<InputEvent>& events);
    void finishUtf8(std::vector<InputEvent>& events);
    void emit(InputEvent::Kind kind, uint8_t code, std::vector<InputEvent>& events);
    void restart() {
        state = State::ground;
        pending.clear();
    }

    bool utf8;
    State state;
    std::string pending;
    size_t utf8Length;
    size_t pasteEndMatched = 0; // bytes of the paste's end mark seen so far
    int64_t lastByteAt = 0;
};

} // namespace terminal
