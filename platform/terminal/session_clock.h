// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

namespace terminal {

// The one clock of every part of the session: nanoseconds since the session
// began, on the monotonic clock that it was given, and the BIOS timer's ticks
// counted on it.
class SessionClock {
  public:
    explicit SessionClock(int64_t (*now)()) : now(now), start(now()) {}
    int64_t sinceStart() const { return now() - start; }

    uint32_t ticks() const { return ticksAt(sinceStart()); }
    // Rounded up, so that a wait for the next tick does not wake before it.
    int64_t nanosecondsUntilNextTick() const {
        int64_t since = sinceStart();
        __int128 nextTick = static_cast<__int128>(ticksAt(since)) + 1;
        int64_t at = static_cast<int64_t>(
            (nextTick * nanosecondsPerTickTimesHertz + timerInputHertz - 1) / timerInputHertz);
        int64_t left = at - since;
        return left > 0 ? left : 0;
    }

  private:
    // The BIOS timer runs at 1193182 / 65536 ticks a second.
    static constexpr int64_t timerInputHertz = 1193182;
    static constexpr int64_t countsPerTick = 65536;
    static constexpr int64_t nanosecondsPerSecond = 1000000000;
    static constexpr __int128 nanosecondsPerTickTimesHertz =
        static_cast<__int128>(nanosecondsPerSecond) * countsPerTick;

    static uint32_t ticksAt(int64_t sinceStart) {
        return static_cast<uint32_t>(static_cast<__int128>(sinceStart) * timerInputHertz /
                                     nanosecondsPerTickTimesHertz);
    }

    int64_t (*now)();
    int64_t start;
};

// A screen that keeps changing still shows at the frame rate: a change that a
// mouse read sees waits at most a frame interval for the frame that shows it.
class FramePacing {
  public:
    // Whatever waited is shown.
    void presented() { changeSeenAt = noChangeSeen; }
    // At a mouse read that saw a change or not: whether a change has waited
    // its whole interval. A change seen just now has the whole interval to
    // wait.
    bool frameDue(bool changed, const SessionClock& clock) {
        if (changeSeenAt == noChangeSeen) {
            if (changed)
                changeSeenAt = clock.sinceStart();
            return false;
        }
        return clock.sinceStart() - changeSeenAt >= frameIntervalNanoseconds;
    }

  private:
    // The longest that a screen that keeps changing goes without a frame.
    static constexpr int64_t frameIntervalNanoseconds = 20 * 1000000;
    static constexpr int64_t noChangeSeen = -1;
    int64_t changeSeenAt = noChangeSeen; // since when a change waits for its frame
};

} // namespace terminal
