// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/output_bytes.h"

#include <cstddef>

namespace terminal {

// What standard output wrote while the terminal was held, since the fatal
// message began if one did: it is written again after every redraw and after
// the exit screen, since a redraw and the end would take it away. The
// program's messages take a line or two; should more come, the newest is kept.
class MessageKeeper {
  public:
    bool standing() const { return now != State::none; }

    // The message begins: what was kept before it is dropped.
    void begin() {
        text.clear();
        if (now == State::none)
            now = State::standing;
    }
    void awaitKey() {
        if (now == State::standing)
            now = State::awaitingKey;
    }
    // The message's key came: the screens draw over it again.
    void end() {
        now = State::none;
        text.clear();
    }
    void clear() { text.clear(); }

    void keep(const char* bytes, size_t size);
    const char* data() const { return text.data(); }
    size_t size() const { return text.size(); }
    // What stays below the exit screen: all of it, but for the prompt that
    // a key has answered.
    size_t sizeForSignOff() const;

  private:
    enum class State {
        none,       // the screens draw
        standing,   // a fatal message is shown
        awaitingKey // and the key that it asks for is awaited
    };
    static constexpr size_t messageBytes = 4096;
    FixedBytes<messageBytes> text;
    State now = State::none;
};

} // namespace terminal
