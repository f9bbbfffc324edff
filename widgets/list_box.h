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

  private:
    void adjustWindow();
};
