// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

class Mouse;
class Screen;

// A framed list of lines with one selected line and a scroll bar in the right
// frame column. The text is lines each ended by a line feed, the whole by NUL.
class ListBox {
  public:
    ListBox(int16_t normalAttr, int16_t selectedAttr, Mouse& mouse, Screen& screen, int16_t row,
            int16_t column, int16_t height, const char* text);
    ~ListBox();
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    void draw();
    void poll();
    // Up and Down move the selection a line, Page Up and Page Down a window,
    // Home and End to the ends; the window follows as in a drag. True when the
    // key is one of these.
    bool takeKey(uint16_t keystroke);
    // Selects a line (0: none) and shows it at once, as a press does.
    void select(int16_t line);

    int16_t row;
    int16_t column;
    int16_t lineCount;
    int16_t width;  // 4 + longest line counted with its line feed
    int16_t height; // at least 4
    int16_t shownTop;
    int16_t topLine;
    int16_t maxTop;
    int16_t normalAttr;
    int16_t selectedAttr;
    char* text;
    const char* topLineText; // start of line `shownTop` within `text`
    Mouse* mouse;
    Screen* screen;
    int16_t selection; // 1-based; 0 selects no line
    int16_t needsRedraw;
    // Set by the last poll when a mouse press moved the selection or landed on
    // a line: a choice made by the mouse, as opposed to a wheel or a key.
    bool pressChoseLine;

  private:
    void adjustWindow();
    void moveSelectionTo(int16_t line);
    void stepByWheel(int16_t notches);
};
