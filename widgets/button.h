// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

class Mouse;
class Screen;

// A framed push button three rows high with a one-line label, worked by the
// mouse. A click is reported only through `pressed`, read right after `poll`.
class Button {
  public:
    Button(int16_t normalAttr, int16_t pressedAttr, Mouse& mouse, Screen& screen, int16_t row,
           int16_t column, const char* label);
    ~Button();
    Button(const Button&) = delete;
    Button& operator=(const Button&) = delete;

    void draw();
    void poll();
    // The click of a key that stands for the button: the pressed look for a
    // moment, then `pressed` set, as after a click.
    void press();

    int16_t row;
    int16_t column;
    int16_t width; // label length + 4
    int16_t normalAttr;
    int16_t pressedAttr;
    char* label;
    Mouse* mouse;
    Screen* screen;
    int16_t pressed;
    int16_t needsRedraw;
};
