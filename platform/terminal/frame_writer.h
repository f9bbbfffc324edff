// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/cp437_unicode.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/types.h"

#include <cstdint>
#include <string>

namespace terminal {

// Where the 80x25 screen stands in the terminal's window, 0-based.
struct ScreenPlacement {
    int top;  // the window row of the screen's first row
    int left; // the window column of the screen's first column
    int rows; // how many of the screen's rows the window shows, from the first
};

// A larger window shows the screen in its middle; one of 24 rows shows all but
// the screen's last row. A window of fewer than 80 columns or 24 rows cannot
// show the screen (the placement is then that of an 80x24 window).
ScreenPlacement placeScreen(int windowColumns, int windowRows);
bool windowShowsScreen(int windowColumns, int windowRows);
// A window of 24 rows leaves out the screen's last row, which loses nothing
// while that row holds the background texture alone, as on every screen of
// the program, or blanks alone, as on a screen cleared for a message.
bool lastRowLosesNothing(const Cell* screen);

// Turns screens of cells into the xterm output that shows them. It remembers
// what the terminal shows, where its cursor stands and which colours are set,
// so that a frame costs only the cells that look different, the shortest
// cursor moves between them and the colours that those cells show; an
// unchanged frame costs nothing.
class FrameWriter {
  public:
    FrameWriter(ColourDepth colours, GlyphEncoding encoding);

    // The window's size in cells; the screen stands in it as placeScreen
    // says. What the window shows is unknown after a change.
    void setWindow(int columns, int rows);
    const ScreenPlacement& placement() const { return place; }
    // Whether the terminal's output processing turns a line feed into a
    // carriage return and a line feed.
    void setLineFeedReturns(bool returns) { lineFeedReturns = returns; }

    // What the terminal shows is unknown (a resize, a clear, a return from
    // suspension): the next frame clears the window and is written whole.
    void forgetScreen();
    // Something else wrote to the terminal: the cursor and colours are unknown.
    void forgetCursor();

    // Appends the bytes that clear the terminal to blank cells, which the
    // terminal fills in the blank's colours.
    void clearScreen(Cell blank, std::string& out);
    // Appends the bytes that make the terminal show frame (2000 cells).
    void writeFrame(const Cell* frame, GlyphSet set, std::string& out);
    // Appends the bytes that put the cursor on a cell of the screen (0-based).
    void moveCursor(int row, int column, std::string& out);
    // Appends the bytes that select both colours of an attribute.
    void setColours(uint8_t attribute, std::string& out);

    // Appends rows of cells written from the cursor on as lines of output, each
    // ended by a line break with the colours reset, for the normal screen where
    // the shell goes on below them. A window narrower than a row gets its left
    // part rather than a row broken over two lines.
    void writeLines(const Cell* cells, int rows, int windowWidth, GlyphSet set, std::string& out);

  private:
    // What a cell shows: its glyph, its background, and its foreground unless
    // the glyph is blank.
    using Look = uint32_t;

    void looksOf(const Cell* frame, GlyphSet set, Look* looks) const;
    void clearFirst(const Cell* frame, const Look* looks, std::string& out);
    void clearIn(uint8_t attribute, std::string& out);
    // The colours set: -1 where unknown.
    struct Pen {
        int foreground = -1;
        int background = -1;
    };

    // An order may give up once its output reaches limit bytes: it can then no
    // longer be the shortest, and what it wrote is thrown away.
    static constexpr size_t noLimit = SIZE_MAX;
    void writeChanges(const Look* looks, std::string& out, size_t limit = noLimit);
    void writeInScanOrder(const Look* looks, std::string& out, size_t limit);
    void writeCheapestFirst(const Look* looks, int* cells, int count, std::string& out);
    void writeByColours(const Look* looks, std::string& out, size_t limit);
    void writeLook(int index, Look look, Look next, std::string& out);
    std::string colourChange(int wantedForeground, int wantedBackground, bool shownForeground,
                             Pen& state) const;
    void selectColours(int wantedForeground, int wantedBackground, bool shownForeground,
                       std::string& out);
    // The bytes that reach the terminal.
    size_t costOf(const std::string& bytes) const;
    std::string bestMove(int row, int column, const Look* looks) const;
    void moveTo(int row, int column, const Look* looks, std::string& out);
    std::string horizontalMove(int fromColumn, int row, int column, const Look* looks,
                               size_t limit) const;
    bool rewrite(int row, int fromColumn, int toColumn, const Look* looks, size_t limit,
                 std::string& text) const;
    const char* textOf(Look look) const;

    ColourDepth colours;
    GlyphEncoding encoding;
    bool lineFeedReturns = false;
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    ScreenPlacement place{0, 0, screenRows};
    Look shown[screenCells];
    bool screenKnown = false;
    int cursorRow = -1;    // in the window; -1 when unknown
    int cursorColumn = -1; // in the window; -1 when unknown
    Pen pen;
    // Glyphs by the first code, in either set, that has the same text.
    uint16_t sameGlyph[2][256];
};

} // namespace terminal
