// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

class Mouse;
class Screen;

// A framed read-only text with a scroll bar. Byte 1 in a line switches to
// `normalAttr`, byte 2 to `alternateAttr`; neither takes a cell.
class TextPanel {
  public:
    TextPanel(int16_t normalAttr, int16_t alternateAttr, Mouse& mouse, Screen& screen, int16_t row,
              int16_t column, int16_t width, int16_t height, const char* text);
    ~TextPanel();
    TextPanel(const TextPanel&) = delete;
    TextPanel& operator=(const TextPanel&) = delete;

    void draw();
    void poll();

    int16_t row;
    int16_t column;
    int16_t width;  // at least 5
    int16_t height; // at least 5
    int16_t lineCount;
    int16_t shownTop;
    int16_t maxTop;
    int16_t normalAttr;
    int16_t alternateAttr;
    char* text;
    const char* topLineText;
    Mouse* mouse;
    Screen* screen;
    int16_t needsRedraw;
    int16_t topLine;

  private:
    void adjustWindow();
    void scrollBy(int16_t lines);
};
