// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "app/globals.h"
#include "platform/scripted/scripted.h"

#include <cstdint>
#include <string>

// A fresh scripted machine under the two globals, the pointer shown.
inline void freshMachine() {
    theMouse.hide();
    scripted::reset();
    theMouse.show();
}

// Reads bytes from the front of a fuzz input; past its end every read gives 0.
class InputBytes {
  public:
    InputBytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint8_t next() { return at < size ? data[at++] : 0; }
    const uint8_t* rest() const { return data + at; }
    size_t restSize() const { return size - at; }

  private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

template <typename F> void untilOutOfScript(F&& f) {
    try {
        f();
    } catch (const scripted::ScriptExhausted&) {
    }
}
