// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/types.h"
#include <cstdint>

class Mouse;

// The 80x25 colour text display for the whole run. All drawing goes into the
// back buffer; the display changes only by whole-screen copies, each made with
// the mouse pointer hidden.
class Screen {
  public:
    Screen();
    ~Screen();
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    void putCell(int16_t character, int16_t row, int16_t column, int16_t attribute);
    void putString(const char* text, int16_t row, int16_t column, int16_t attribute);
    void fillCells(int16_t character, int16_t count, int16_t row, int16_t column,
                   int16_t attribute);

    void present(Mouse& mouse);
    void saveSnapshot(Mouse& mouse);
    void restoreSnapshot(Mouse& mouse);
    void clearForMessage(Mouse& mouse);

  private:
    void giveBackDisplay();

    Cell* backBuffer;
    Cell* display;
    Cell* snapshot;
    uint16_t normalCursorShape;
};
