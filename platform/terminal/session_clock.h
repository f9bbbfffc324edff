// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace terminal {

// The one clock of every part of the session: nanoseconds since the session
// began, on the monotonic clock that it was given.
class SessionClock {
  public:
    explicit SessionClock(int64_t (*now)()) : now(now), start(now()) {}
    int64_t sinceStart() const { return now() - start; }

  private:
    int64_t (*now)();
    int64_t start;
};

} // namespace terminal
