// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/cp437_unicode.h"
#include "platform/terminal/output_bytes.h"
#include "platform/terminal/terminal_colours.h"
#include "platform/types.h"

#include <cstdint>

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
// unchanged frame costs nothing. The head of frame_writer.cpp says how.
class FrameWriter {
  public:
    FrameWriter(TerminalColours colours, GlyphEncoding encoding);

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
    // terminal fills in the blank's colours; without back colour erase, in its
    // own colours, each cell then written again by the next frame.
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

  private:
    // What a cell shows: its glyph's code point, its background, and its
    // foreground unless the glyph is blank (noForeground), packed into one
    // number so that two looks compare at once.
    using Look = uint32_t;
    static Look makeLook(Look point, Look foreground, Look background) {
        return point << 16 | foreground << 8 | background;
    }
    static int codePointOf(Look look) { return static_cast<int>(look >> 16); }
    static int foregroundOf(Look look) { return static_cast<int>(look >> 8 & 0xFF); }
    static int backgroundOf(Look look) { return static_cast<int>(look & 0xFF); }
    static uint8_t characterOf(Cell cell) { return static_cast<uint8_t>(cell & 0xFF); }
    static uint8_t attributeOf(Cell cell) { return static_cast<uint8_t>(cell >> 8); }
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
    // One order of writing the changed cells: where it leaves the cursor and
    // what it costs, its bytes going to out, or nowhere while orders are costed.
    struct Trial {
        Cursor cursor;
        OutputBytes* out = nullptr;
        size_t cost = 0; // the bytes that reach the terminal
    };
    // The vertical part of a cursor move, or the whole of it (position).
    enum class VerticalMove : uint8_t {
        none,
        position,  // CUP, to the row and the column at once
        row,       // VPA, to an absolute row
        up,        // CUU
        down,      // CUD
        lineFeeds, // down by line feeds
    };
    // The horizontal part of a cursor move, after the vertical one and a
    // carriage return, if any.
    enum class HorizontalMove : uint8_t {
        none,
        column,     // CHA, to an absolute column
        right,      // CUF
        left,       // CUB
        backspaces, // left by backspaces
        rewrite,    // right by writing again the cells passed over
    };
    struct Move {
        VerticalMove vertical = VerticalMove::none;
        int verticalCount = 0; // the row of VPA (1-based), or how many rows
        bool carriageReturn = false;
        HorizontalMove horizontal = HorizontalMove::none;
        // The column of CHA (1-based), how many columns, or for a rewrite the
        // window column it starts from.
        int horizontalCount = 0;
        size_t cost = 0;
    };
    // The columns of a row, first to last, whose looks may have changed.
    struct Span {
        int first = screenColumns;
        int last = -1;
    };
    // The columns in which cells of the last frame changed, for the tracks.
    struct ChangedColumns {
        bool changed[screenColumns] = {};
        bool arrowLost[screenColumns] = {}; // held an up arrow before
        int list[screenColumns] = {};
        int count = 0;
    };
    struct ColourGroups; // the changed cells by their colours, for writeByColours
    enum class Order { scan, cheapestFirst, byColours };
    static constexpr size_t noLimit = SIZE_MAX / 2; // with room to add to it
    static constexpr int reorderedCells = 8;

    void looksOf(const Cell* frame, GlyphSet set, Span* rows);
    void lookAtRow(const Cell* frame, int row, bool all, Span* rows, ChangedColumns& columns);
    void lookAtTrack(const Cell* frame, int column, Span* rows);
    Look lookOf(Cell cell, int codePoint) const;
    void setLook(int index, Look look, Span* rows);
    void findChanges(const Span* rows); // of the rows shown: in the spans, or in all
    Trial clearFirst(const Cell* frame, OutputBytes& out);
    uint8_t mostBlankAttribute(const Cell* frame) const;
    void clearIn(uint8_t attribute, Trial& trial);
    void clearInOwnColours(Trial& trial);
    Trial chooseOrder(const Cursor& start, OutputBytes& out, Order first);
    void writeInOrder(Order order, Trial& trial, size_t limit);
    void writeInScanOrder(Trial& trial, size_t limit);
    void writeCheapestFirst(Trial& trial);
    void findCheapestNext(int n, const Cursor& from);
    void writeByColours(Trial& trial, size_t limit);
    void groupChangedCells(ColourGroups& groups) const;
    int cheapestGroup(const ColourGroups& groups, const Pen& pen) const;
    size_t setGroupColours(int group, Pen& pen, OutputBytes* out) const;
    void writeLook(int index, Look next, Trial& trial);
    size_t colourChange(int wantedForeground, int wantedBackground, bool shownForeground,
                        Pen& state, OutputBytes* out) const;
    void bestMove(const Cursor& from, int row, int column, Move& best) const;
    void tryVertical(const Cursor& from, int row, int column, const Move& vertical, int columnAfter,
                     Move& best) const;
    void horizontalMove(const Pen& pen, int fromColumn, int row, int column, size_t limit,
                        Move& best) const;
    size_t rewriteCost(const Pen& pen, int row, int fromColumn, int toColumn, size_t limit) const;
    // To a cell of the window, by the move given or the best; or, by index, of the screen.
    void moveTo(int row, int column, Trial& trial, const Move* chosen = nullptr);
    void moveTo(int index, Trial& trial, const Move* chosen = nullptr);
    void putMove(const Move& move, int row, int column, OutputBytes& out) const;

    ColourDepth colours;
    bool backColourErase;
    GlyphEncoding encoding;
    bool lineFeedReturns = false;
    int windowColumns = screenColumns;
    int windowRows = screenRows;
    ScreenPlacement place{0, 0, screenRows};
    // What the terminal shows, and what the last frame is to show; they differ
    // only in its changed cells while a frame is written, or after a clear.
    Look shown[screenCells];
    Look looks[screenCells];
    bool screenKnown = false;
    Cursor cursor;
    uint16_t codePoints[2][256]; // of the glyphs, by set
    uint16_t trackCodePoint;
    uint8_t shownAttributes[256];
    Cell lastFrame[screenCells];
    int lastSet = -1;
    uint8_t upArrows[screenColumns];                 // in each column of the last frame
    char colourParameters[32][colourParametersSize]; // foregrounds, then backgrounds
    uint8_t colourParameterBytes[32];
    // The cells that differ from what the terminal shows, in screen order, the
    // bytes of their text, and which of them the order being tried has written.
    int16_t changed[screenCells];
    int changedCount = 0;
    size_t textBytes = 0;
    bool written[screenCells];
    int16_t cheapestOrder[reorderedCells]; // as found, to write it out
    Move cheapestMoves[reorderedCells];
};

} // namespace terminal
