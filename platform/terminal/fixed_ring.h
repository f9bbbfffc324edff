// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>

namespace terminal {

// A queue of at most Capacity items, oldest first, built without the heap.
// A push onto a full ring is the caller's to avoid.
template <typename T, size_t Capacity> class FixedRing {
  public:
    static constexpr size_t capacity = Capacity;

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    bool full() const { return count == Capacity; }
    T& front() { return items[first]; }
    T& back() { return items[(first + count - 1) % Capacity]; }

    void push_back(const T& item) {
        if (count < Capacity)
            items[(first + count++) % Capacity] = item;
    }
    void pop_front() {
        first = (first + 1) % Capacity;
        --count;
    }
    void clear() { first = count = 0; }

  private:
    T items[Capacity]{};
    size_t first = 0;
    size_t count = 0;
};

} // namespace terminal
