#pragma once
#include "platform/terminal/cp437_unicode.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace terminal {

enum class ColourDepth { ansi16, trueColour };

// Turns screens of cells into the xterm output that shows them. It remembers
// what the terminal shows, where its cursor stands and which colours are set,
// so that a frame costs only the cells that changed, the cursor moves between
// them and the colour changes they need; an unchanged frame costs nothing.
class FrameWriter {
  public:
    FrameWriter(ColourDepth colours, GlyphEncoding encoding);

    // What the terminal shows is unknown (a resize, a clear, a return from
    // suspension): the next frame is written whole.
    void forgetScreen();
    // Something else wrote to the terminal: the cursor and colours are unknown.
    void forgetCursor();

    // Appends the bytes that clear the terminal to blank cells, which the
    // terminal fills in the blank's colours.
    void clearScreen(Cell blank, std::string& out);
    // Appends the bytes that make the terminal show frame (2000 cells).
    void writeFrame(const Cell* frame, GlyphSet set, std::string& out);
    // Appends the bytes that put the cursor on a cell (0-based).
    void moveCursor(int row, int column, std::string& out);
    // Appends the bytes that select the colours of an attribute.
    void setColours(uint8_t attribute, std::string& out);

    // Appends rows of cells written from the cursor on as lines of output, each
    // ended by a line break with the colours reset, for the normal screen where
    // the shell goes on below them. A window narrower than a row gets its left
    // part rather than a row broken over two lines.
    void writeLines(const Cell* cells, int rows, int windowColumns, GlyphSet set, std::string& out);

  private:
    void writeCell(int index, Cell cell, GlyphSet set, std::string& out);
    void moveCursorOnScreen(int row, int column, const Cell* frame, GlyphSet set, std::string& out);

    ColourDepth colours;
    GlyphEncoding encoding;
    Cell shown[screenCells];
    bool screenKnown;
    int cursorRow;    // -1 when unknown
    int cursorColumn; // -1 when unknown
    int foreground;   // -1 when unknown
    int background;   // -1 when unknown
};

} // namespace terminal
