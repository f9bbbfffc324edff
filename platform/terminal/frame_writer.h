// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/cp437_unicode.h"
#include "platform/terminal/output_bytes.h"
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
    void forgetScreen() {
        screenKnown = false;
        forgetCursor();
    }
    // Something else wrote to the terminal: the cursor and colours are unknown.
    void forgetCursor() { cursor = Cursor{}; }

    // Appends the bytes that clear the terminal to blank cells, which the
    // terminal fills in the blank's colours.
    void clearScreen(Cell blank, OutputBytes& out);
    // Appends the bytes that make the terminal show frame (2000 cells).
    void writeFrame(const Cell* frame, GlyphSet set, OutputBytes& out);
    // Appends the bytes that put the cursor on a cell of the screen (0-based).
    void moveCursor(int row, int column, OutputBytes& out);
    // Appends the bytes that select both colours of an attribute.
    void setColours(uint8_t attribute, OutputBytes& out);

    // Appends rows of cells written from the cursor on as lines of output, each
    // ended by a line break with the colours reset, for the normal screen where
    // the shell goes on below them. A window narrower than a row gets its left
    // part rather than a row broken over two lines.
    void writeLines(const Cell* cells, int rows, int windowWidth, GlyphSet set, OutputBytes& out);

    // The same, appended to a string.
    void clearScreen(Cell blank, std::string& out) {
        toString(out, [&](OutputBytes& bytes) { clearScreen(blank, bytes); });
    }
    void writeFrame(const Cell* frame, GlyphSet set, std::string& out) {
        toString(out, [&](OutputBytes& bytes) { writeFrame(frame, set, bytes); });
    }
    void moveCursor(int row, int column, std::string& out) {
        toString(out, [&](OutputBytes& bytes) { moveCursor(row, column, bytes); });
    }
    void setColours(uint8_t attribute, std::string& out) {
        toString(out, [&](OutputBytes& bytes) { setColours(attribute, bytes); });
    }
    void writeLines(const Cell* cells, int rows, int windowWidth, GlyphSet set, std::string& out) {
        toString(out,
                 [&](OutputBytes& bytes) { writeLines(cells, rows, windowWidth, set, bytes); });
    }

  private:
    template <typename Write> static void toString(std::string& out, Write write) {
        static OutputBytes bytes;
        bytes.clear();
        write(bytes);
        out.append(bytes.data(), bytes.size());
    }
    // What a cell shows: its glyph, its background, and its foreground unless
    // the glyph is blank.
    using Look = uint32_t;
    // The colours set: -1 where unknown.
    struct Pen {
        int foreground = -1;
        int background = -1;
    };
    // Where the cursor stands in the window (-1 where unknown) and the colours.
    struct Cursor {
        int row = -1;
        int column = -1;
        Pen pen;
    };
    // A few bytes of output, built without the heap: a move, a colour change.
    struct Piece;
    // One order of writing the changed cells: its bytes and where it leaves
    // the cursor. What the terminal shows is not changed while orders are tried.
    struct Trial {
        Cursor cursor;
        std::string bytes;
    };

    static constexpr size_t noLimit = SIZE_MAX;
    void looksOf(const Cell* frame, GlyphSet set, Look* looks);
    void clearFirst(const Cell* frame, const Look* looks, OutputBytes& out);
    void clearIn(uint8_t attribute, Trial& trial);
    // Leaves in best the shortest order from start. An order may give up once
    // its output reaches limit bytes: it can then no longer be the shortest.
    void chooseOrder(const Look* looks, const Cursor& start, Trial& best, size_t limit,
                     bool reorder = true);
    // Sends the order chosen, left in the first trial; the terminal then shows looks.
    void commit(const Look* looks, OutputBytes& out);
    void writeInScanOrder(const Look* looks, Trial& trial, size_t limit);
    void writeCheapestFirst(const Look* looks, Trial& trial);
    void writeByColours(const Look* looks, Trial& trial, size_t limit);
    void writeLook(int index, Look look, Look next, Trial& trial);
    void colourChange(int wantedForeground, int wantedBackground, bool shownForeground, Pen& state,
                      Piece& text) const;
    // The bytes that reach the terminal.
    size_t costOf(const char* bytes, size_t size) const;
    void bestMove(const Cursor& from, int row, int column, const Look* looks, Piece& best) const;
    // To a cell of the window; or, by index, of the screen.
    void moveTo(int row, int column, const Look* looks, Trial& trial);
    void moveTo(int index, const Look* looks, Trial& trial) {
        moveTo(place.top + index / screenColumns, place.left + index % screenColumns, looks, trial);
    }
    void horizontalMove(const Pen& pen, int fromColumn, int row, int column, const Look* looks,
                        size_t limit, Piece& best) const;
    bool rewrite(const Pen& pen, int row, int fromColumn, int toColumn, const Look* looks,
                 size_t limit, Piece& text) const;

    ColourDepth colours;
    GlyphEncoding encoding;
    bool lineFeedReturns = false;
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    ScreenPlacement place{0, 0, screenRows};
    Look shown[screenCells];
    bool screenKnown = false;
    Cursor cursor;
    // Glyphs by the first code, in either set, that has the same text; the
    // text of each (the track's last) and whether it is blank.
    uint16_t sameGlyph[2][256];
    const char* glyphTexts[2 * 256 + 1];
    uint8_t glyphBytes[2 * 256 + 1];
    bool blankGlyph[2 * 256 + 1];
    uint8_t shownAttributes[256];
    // The last frame and its looks, the track aside, by row.
    Cell lastFrame[screenCells];
    Look rowLooks[screenCells];
    bool arrowInRow[screenRows];
    const uint16_t* lastGlyphs = nullptr;
    std::string colourParameters[2][16]; // foregrounds, backgrounds
    // The cells that differ from what the terminal shows, in screen order, and
    // which of them the order being tried has written.
    int16_t changed[screenCells];
    int changedCount = 0;
    bool written[screenCells];
    Trial trials[3];
};

} // namespace terminal
