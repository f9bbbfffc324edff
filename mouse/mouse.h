// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/input_wait.h"
#include "platform/mouse_driver.h"
#include <cstdint>

// The mouse driver for the whole run: the pointer in text cells and its buttons.
class Mouse {
  public:
    Mouse();
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    void show();
    void hide();
    void poll();
    void setRange(int16_t top, int16_t left, int16_t bottom, int16_t right);
    void setTextPointer(uint16_t screenMask, uint16_t pointerMask);
    void moveTo(int16_t row, int16_t column);
    // The wheel's notches not yet taken; they are gone once taken.
    int16_t takeWheel();
    // The program's idle wait, where every poll loop ends a round: when
    // nothing came since the last call (each reading the same as the one
    // before it, nothing presented) and the round itself has nothing pending
    // (`pending`: a keystroke, a change not yet drawn), waits for input.
    void waitIfIdle(platform::Wake wake, bool pending = false);

    uint8_t visible;
    int16_t row;
    int16_t column;
    uint16_t buttons; // bit 0 left, bit 1 right, bit 2 middle
    // Notches the wheel turned with the pointer on its present cell, negative
    // up, until a widget takes them; always 0 with a driver that has no wheel.
    int16_t wheel;
    bool hasWheel;

  private:
    platform::MouseReading lastReading;
    bool changedSinceLastWait;
};
