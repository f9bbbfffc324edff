// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstring>

namespace terminal {

// Bytes of output in a buffer of a fixed size, built without the heap. What
// does not fit is left out, and the buffer says so.
template <size_t Capacity> class FixedBytes {
  public:
    static constexpr size_t capacity = Capacity;

    void append(const char* bytes, size_t count) {
        if (count > Capacity - length) {
            count = Capacity - length;
            overflow = true;
        }
        memcpy(buffer + length, bytes, count);
        length += count;
    }
    void append(const char* text) { append(text, strlen(text)); }
    FixedBytes& operator+=(const char* text) {
        append(text);
        return *this;
    }
    // The first count bytes, written out, leave.
    void dropFront(size_t count) {
        count = count < length ? count : length;
        memmove(buffer, buffer + count, length - count);
        length -= count;
    }
    // The first count bytes stay: what follows them is taken back.
    void keep(size_t count) { length = count < length ? count : length; }
    void clear() {
        length = 0;
        overflow = false;
    }

    const char* data() const { return buffer; }
    size_t size() const { return length; }
    bool empty() const { return length == 0; }
    bool overflowed() const { return overflow; }

  private:
    char buffer[Capacity];
    size_t length = 0;
    bool overflow = false;
};

// Room for any frame: 2000 cells, each in colours of its own in true colour
// (under 50 bytes with the move to it), with the clear before them.
constexpr size_t frameBytes = 128 * 1024;
using OutputBytes = FixedBytes<frameBytes>;

} // namespace terminal
