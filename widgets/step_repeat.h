// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/timer.h"
#include <cstdint>

// The pace of the scroll arrows while a mouse button stays held: the first step
// at once, each further one after four changes of the tick count, between three
// and four tick periods (about 0.2 s). Lives for one poll.
class StepRepeat {
  public:
    StepRepeat() : lastTick(tick()), delay(0) {}

    void followClock() {
        int16_t now = tick();
        if (now != lastTick) {
            lastTick = now;
            if (delay > 0)
                --delay;
        }
    }
    bool ready() const { return delay == 0; }
    void stepTaken() { delay = ticksBetweenSteps; }

  private:
    static constexpr int16_t ticksBetweenSteps = 4;

    // Compared as 16 bits, like every other value of the widgets' loops.
    static int16_t tick() { return static_cast<int16_t>(platform::tickCount() & 0xFFFF); }

    int16_t lastTick;
    int16_t delay;
};
