// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/fixed_ring.h"
#include "platform/terminal/input_parser.h"

#include <cstddef>
#include <cstdint>

namespace terminal {

// The keys typed ahead that wait to be read, in the order typed: as many as
// the PC's keyboard buffer holds. They are read as the BIOS gives them, a
// keystroke at a time or the awaited key a byte at a time.
class TypeAhead {
  public:
    // A key is a change like a button's: the round that took it in does not
    // wait, so that the screen reads it in the next. Beyond what the PC's
    // keyboard buffer holds, keys are dropped, as the BIOS drops them.
    void take(const InputEvent& key) {
        if (!typed.full())
            typed.push_back(key);
        keyCame = true;
    }
    // Whether a key was taken since the screens last read the keys or asked;
    // then no longer.
    bool takeNewsOfKey() {
        bool came = keyCame;
        keyCame = false;
        return came;
    }
    // The keystroke as the BIOS gives it, or 0.
    uint16_t nextKeystroke() {
        keyCame = false;
        return takeKeystroke(typed);
    }
    // The awaited key, a byte at a time (an extended key's 0, then its code):
    // false while none was typed.
    bool nextKeyByte(uint8_t& byte) {
        if (keys.empty() && !typed.empty()) {
            const InputEvent& key = typed.front();
            if (key.kind == InputEvent::Kind::extendedKey)
                keys.push_back(0);
            keys.push_back(key.code);
            typed.pop_front();
        }
        if (keys.empty())
            return false;
        byte = keys.front();
        keys.pop_front();
        return true;
    }
    void drop() {
        typed.clear();
        keys.clear();
    }
    size_t held() const { return typed.size() + keys.size(); }

  private:
    static constexpr size_t typeAheadKeys = 15;
    FixedRing<InputEvent, typeAheadKeys> typed;
    FixedRing<uint8_t, 2> keys; // what the awaited key gives, not yet read
    bool keyCame = false;
};

} // namespace terminal
