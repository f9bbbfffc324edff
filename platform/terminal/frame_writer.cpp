// SPDX-License-Identifier: GPL-2.0-or-later
//
// How the frame writer finds short output.
//
// The cost of a frame is the bytes that reach the terminal. A cell is written
// only where its look (its glyph's code point, its background, and its
// foreground unless the glyph is a blank) differs from what the terminal
// shows. Around the text of those cells go the colour changes (one SGR
// sequence with only the colours that differ from those set; a blank needs no
// foreground, but in monochrome under reverse video) and the cursor moves. A
// move (a Move: a VerticalMove, then a HorizontalMove) is the shortest of
// (bestMove, horizontalMove):
// - CUP to the row and column at once;
// - a vertical part (VPA, CUU, CUD or line feeds) or none, then a carriage
//   return or none, then a horizontal part: CHA, CUF, CUB, backspaces, or the
//   cells passed over written again where each shows already what it is to
//   show in the colours set (rewriteCost);
// and a run of cells written one after another needs no move at all.
//
// Three orders of writing the changed cells, each able to win:
// - screen order (writeInScanOrder): row by row, left to right. It wins where
//   the changes are runs of a few colours, as when a line of a list changes.
// - cheapest first (writeCheapestFirst), where at most reorderedCells cells
//   changed: each time the cell that costs the fewest bytes to reach and to
//   colour from where the last one left the cursor and the colours. It wins
//   on small scattered changes, such as the pointer's two cells, where screen
//   order would set the same colours twice or move the cursor back and forth.
// - by colours (writeByColours): the cells of one pair of colours in screen
//   order, then the next group, the one cheapest to set from the colours
//   left; a blank goes with the group of its background that has the most
//   inked cells. It wins on whole screens (the first frame, a change of
//   screen), where screen order changes colours at each edge of a widget.
//
// chooseOrder writes one order as it costs it: screen order, or by colours
// for the first frame after a clear. It then costs the other (cheapest first
// where few cells changed, else by colours, or screen order after by colours)
// without building bytes, gives that up as soon as it costs as much, and
// writes it instead only where it costs less. The other is not tried where
// fewer than two cells changed or the first cost no more than their text.
// The bench's output rows show what each order is worth: without writing by
// colours the first frame and the changes of screen take 21 to 43 % more
// bytes, without cheapest first the click on a line 20 % more, and screen
// order alone writes a pointer move in up to 1.8 times the bytes.
//
// Finding the changes costs little: each frame is compared with the last
// (looksOf) five rows, then a row, then eight cells at a time, and the looks
// are worked out again only for the cells that changed. The first frame after
// the window was cleared (clearFirst) starts with an erase in the colours of
// most blanks, so that those cells need no output at all, where the terminal
// has back colour erase; without it, nothing relies on an erase to paint a
// colour: the erase is in the terminal's own colours, and every cell written.
#include "platform/terminal/frame_writer.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"

#include <charconv>
#include <cstring>

namespace terminal {
namespace {

constexpr int minimumRows = screenRows - 1;
constexpr int lastRowStart = (screenRows - 1) * screenColumns;
// The texture that fills every screen where nothing else stands.
constexpr Cell backgroundTexture = attrWhiteOnLightBlue << 8 | glyphLightShade;

constexpr uint32_t unknownLook = 0xFFFFFFFF;
constexpr int noForeground = 0xFF;
constexpr int colourCount = 16;

constexpr int rowsAtOnce = 5;    // frames compared with the last so many rows at a time
constexpr int cellsAtOnce = 8;   // and in a row so many cells at a time
constexpr int sequenceBytes = 3; // ESC, '[' and the final byte

constexpr const char* eraseWindow = "\x1b[2J";
// Longer runs of line feeds or backspaces never win: a CUP costs less.
constexpr const char* lineFeeds = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
constexpr const char* backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

size_t bytesOf(int point) {
    if (point < 0x80)
        return 1;
    if (point < 0x800)
        return 2;
    return 3;
}

void putText(int point, OutputBytes& out) {
    size_t size = bytesOf(point);
    if (size == 1) {
        char text = static_cast<char>(point);
        out.append(&text, 1);
        return;
    }
    char text[3];
    for (size_t k = size - 1; k > 0; --k) {
        text[k] = static_cast<char>(0x80 | (point & 0x3F));
        point >>= 6;
    }
    text[0] = static_cast<char>((size == 2 ? 0xC0 : 0xE0) | point);
    out.append(text, size);
}

size_t digits(int number) {
    size_t count = 1;
    for (; number >= 10; number /= 10)
        ++count;
    return count;
}

// A control sequence with one number, left out where it is the default of 1.
size_t sequenceCost(int number) {
    return sequenceBytes + (number != 1 ? digits(number) : 0);
}

// A control sequence with one number, or two where second is over 1, the
// first left out where it is 1.
void putSequence(int number, int second, char final, OutputBytes& out) {
    char text[24] = "\x1b[";
    char* end = text + 2;
    if (number != 1)
        end = std::to_chars(end, text + 10, number).ptr;
    if (second > 1) {
        *end++ = ';';
        end = std::to_chars(end, text + 20, second).ptr;
    }
    *end++ = final;
    out.append(text, static_cast<size_t>(end - text));
}

// A pair of colours that changed cells share. Blanks show no foreground: they
// have a group of their own for each background, anyForeground.
struct ColourGroup {
    static constexpr int anyForeground = colourCount;
    static constexpr int count = (anyForeground + 1) * colourCount;

    int foreground;
    int background;

    int index() const { return foreground * colourCount + background; }
    static ColourGroup ofIndex(int index) {
        return ColourGroup{index / colourCount, index % colourCount};
    }
};

} // namespace

// The changed cells in groups, each group's in screen order, and the groups
// left to write.
struct FrameWriter::ColourGroups {
    int cellsIn[ColourGroup::count] = {};
    int firstCell[ColourGroup::count]; // of changed, -1 for an empty group
    int16_t nextCell[screenCells];     // in its group, -1 after the last
    int pending[ColourGroup::count];
    int pendingCount = 0;

    // A blank goes with the group of its background that has the most inked
    // cells (the first such), or into its own where there is none.
    int groupOfBlank(int background) const {
        int best = ColourGroup{ColourGroup::anyForeground, background}.index();
        int bestCells = 0;
        for (int foreground = 0; foreground < ColourGroup::anyForeground; ++foreground) {
            int group = ColourGroup{foreground, background}.index();
            if (cellsIn[group] > bestCells) {
                best = group;
                bestCells = cellsIn[group];
            }
        }
        return best;
    }
};

ScreenPlacement placeScreen(int windowColumns, int windowRows) {
    ScreenPlacement placement{0, 0, screenRows};
    if (windowColumns > screenColumns)
        placement.left = (windowColumns - screenColumns) / 2;
    if (windowRows > screenRows)
        placement.top = (windowRows - screenRows) / 2;
    else if (windowRows < screenRows)
        placement.rows = minimumRows;
    return placement;
}

bool windowShowsScreen(int windowColumns, int windowRows) {
    return windowColumns >= screenColumns && windowRows >= minimumRows;
}

bool lastRowLosesNothing(const Cell* screen) {
    Cell texture = 0;
    for (int i = lastRowStart; i < screenCells; ++i)
        texture = static_cast<Cell>(texture | (screen[i] ^ backgroundTexture));
    bool blank = true;
    for (int i = lastRowStart; texture != 0 && blank && i < screenCells; ++i) {
        uint8_t character = static_cast<uint8_t>(screen[i]);
        blank = character == 0x00 || character == glyphSpace || character == 0xFF;
    }
    return texture == 0 || blank;
}

FrameWriter::FrameWriter(TerminalColours terminalColours, GlyphEncoding encoding)
    : colours(terminalColours.depth),
      backColourErase(terminalColours.backColourErase || colours == ColourDepth::monochrome),
      encoding(encoding), shown{}, written{} {
    for (int code = 0; code < 256; ++code)
        for (GlyphSet set : {GlyphSet::program, GlyphSet::standard})
            codePoints[static_cast<int>(set)][code] =
                glyphCodePoint(glyphText(static_cast<uint8_t>(code), set, encoding));
    trackCodePoint = glyphCodePoint(scrollBarTrackText(encoding));
    for (int attribute = 0; attribute < 256; ++attribute)
        shownAttributes[attribute] = shownAttribute(colours, static_cast<uint8_t>(attribute));
    for (int colour = 0; colour < 2 * colourCount; ++colour)
        colourParameterBytes[colour] = static_cast<uint8_t>(terminal::colourParameters(
            colourParameters[colour], colours, colour % colourCount, colour >= colourCount));
}

void FrameWriter::setWindow(int columns, int rows) {
    windowColumns = columns;
    windowRows = rows;
    place = placeScreen(columns, rows);
    forgetScreen();
}

// Most cells of a frame need no change: they are decided before any text.
size_t FrameWriter::colourChange(int wantedForeground, int wantedBackground, bool shownForeground,
                                 Pen& state, OutputBytes* out) const {
    bool known = state.foreground >= 0 && state.background >= 0;
    if (known && wantedBackground == state.background &&
        (!shownForeground || wantedForeground == state.foreground))
        return 0;
    char text[8 + 2 * colourParametersSize] = "\x1b[0";
    char* end = text + (known ? 2 : 3);
    auto add = [&](int parameter) {
        if (end > text + 2)
            *end++ = ';';
        memcpy(end, colourParameters[parameter], colourParameterBytes[parameter]);
        end += colourParameterBytes[parameter];
    };
    // From an unknown state the reset also clears bold, underline and the like
    // that the shell may have left on.
    if (!known)
        state = Pen{resetForeground(colours), resetBackground(colours)};
    if (shownForeground && wantedForeground != state.foreground) {
        state.foreground = wantedForeground;
        add(wantedForeground);
    }
    if (wantedBackground != state.background) {
        state.background = wantedBackground;
        add(colourCount + wantedBackground);
    }
    *end++ = 'm';
    if (out != nullptr)
        out->append(text, static_cast<size_t>(end - text));
    return static_cast<size_t>(end - text);
}

void FrameWriter::setColours(uint8_t attribute, OutputBytes& out) {
    attribute = shownAttributes[attribute];
    colourChange(attribute & 0x0F, attribute >> 4, true, cursor.pen, &out);
}

// A blank shows no foreground, but in monochrome under reverse video, where
// bold would light up the cell in some terminals: it is written plain.
FrameWriter::Look FrameWriter::lookOf(Cell cell, int codePoint) const {
    uint8_t attribute = shownAttributes[attributeOf(cell)];
    int background = attribute >> 4;
    int foreground = attribute & 0x0F;
    if (codePoint == ' ') {
        bool reversed =
            colours == ColourDepth::monochrome && background != resetBackground(colours);
        foreground = reversed ? resetForeground(colours) : noForeground;
    }
    return makeLook(static_cast<Look>(codePoint), static_cast<Look>(foreground),
                    static_cast<Look>(background));
}

void FrameWriter::setLook(int index, Look look, Span* rows) {
    looks[index] = look;
    Span& span = rows[index / screenColumns];
    int column = index % screenColumns;
    if (column < span.first)
        span.first = column;
    if (column > span.last)
        span.last = column;
}

// The looks are worked out again only for the cells that changed, and the
// scroll-bar tracks only in the columns of those that hold an up arrow or held
// one. A change of glyph set changes every look.
void FrameWriter::looksOf(const Cell* frame, GlyphSet set, Span* rows) {
    bool all = static_cast<int>(set) != lastSet;
    lastSet = static_cast<int>(set);
    if (all)
        memset(upArrows, 0, sizeof upArrows);
    ChangedColumns columns;
    for (int row = 0; row < screenRows; ++row) {
        const Cell* cells = frame + row * screenColumns;
        const Cell* last = lastFrame + row * screenColumns;
        if (!all && row % rowsAtOnce == 0 &&
            memcmp(cells, last, rowsAtOnce * screenColumns * sizeof(Cell)) == 0) {
            row += rowsAtOnce - 1;
            continue;
        }
        if (all || memcmp(cells, last, screenColumns * sizeof(Cell)) != 0)
            lookAtRow(frame, row, all, rows, columns);
    }
    if (set != GlyphSet::program)
        return;
    for (int k = 0; k < columns.count; ++k) {
        int column = columns.list[k];
        if (columns.arrowLost[column] || upArrows[column] != 0)
            lookAtTrack(frame, column, rows);
    }
}

// The cells of a row that differ from the last frame (all of them where all
// is set) take their new looks, and the last frame takes them.
void FrameWriter::lookAtRow(const Cell* frame, int row, bool all, Span* rows,
                            ChangedColumns& columns) {
    const uint16_t* points = codePoints[lastSet];
    const Cell* cells = frame + row * screenColumns;
    Cell* last = lastFrame + row * screenColumns;
    for (int column = 0; column < screenColumns; ++column) {
        if (!all && column % cellsAtOnce == 0 &&
            memcmp(cells + column, last + column, cellsAtOnce * sizeof(Cell)) == 0)
            column += cellsAtOnce - 1;
        if (!all && cells[column] == last[column])
            continue;
        bool wasArrow = !all && characterOf(last[column]) == glyphUpArrow;
        bool isArrow = characterOf(cells[column]) == glyphUpArrow;
        upArrows[column] = static_cast<uint8_t>(upArrows[column] + isArrow - wasArrow);
        if (wasArrow)
            columns.arrowLost[column] = true;
        if (!columns.changed[column]) {
            columns.changed[column] = true;
            columns.list[columns.count] = column;
            ++columns.count;
        }
        last[column] = cells[column];
        setLook(row * screenColumns + column,
                lookOf(cells[column], points[characterOf(cells[column])]), rows);
    }
}

// A light shade in the column below an up arrow, in the arrow's colours, with
// nothing but shades and the thumb's blocks between, is a track.
void FrameWriter::lookAtTrack(const Cell* frame, int column, Span* rows) {
    const uint16_t* points = codePoints[lastSet];
    int barAttribute = -1;
    for (int i = column; i < screenCells; i += screenColumns) {
        uint8_t character = characterOf(frame[i]);
        uint8_t attribute = shownAttributes[attributeOf(frame[i])];
        bool onBar = (character == glyphLightShade || character == glyphFullBlock) &&
                     attribute == barAttribute;
        if (character == glyphUpArrow)
            barAttribute = attribute;
        else if (!onBar)
            barAttribute = -1;
        Look look = lookOf(frame[i], onBar ? trackCodePoint : points[character]);
        if (character == glyphLightShade && look != looks[i])
            setLook(i, look, rows);
    }
}

void FrameWriter::findChanges(const Span* rows) {
    changedCount = 0;
    textBytes = 0;
    for (int row = 0; row < place.rows; ++row) {
        Span span = rows != nullptr ? rows[row] : Span{0, screenColumns - 1};
        for (int column = span.first; column <= span.last; ++column) {
            int i = row * screenColumns + column;
            if (shown[i] != looks[i]) {
                changed[changedCount] = static_cast<int16_t>(i);
                ++changedCount;
                textBytes += bytesOf(codePointOf(looks[i]));
            }
        }
    }
}

// Writing again the cells from one column to another on a row, which is only
// as good as a move when every one of them shows on the terminal what it is to
// show (unchanged, or written already by the order), in the colours set.
size_t FrameWriter::rewriteCost(const Pen& pen, int row, int fromColumn, int toColumn,
                                size_t limit) const {
    int screenRow = row - place.top;
    if (screenRow < 0 || screenRow >= place.rows)
        return noLimit;
    size_t cost = 0;
    for (int column = fromColumn; column < toColumn; ++column) {
        int screenColumn = column - place.left;
        if (screenColumn < 0 || screenColumn >= screenColumns)
            return noLimit;
        int i = screenRow * screenColumns + screenColumn;
        bool showsIt = shown[i] == looks[i] || written[i];
        int foreground = foregroundOf(looks[i]);
        bool inPen = backgroundOf(looks[i]) == pen.background &&
                     (foreground == noForeground || foreground == pen.foreground);
        if (!showsIt || !inPen)
            return noLimit;
        cost += bytesOf(codePointOf(looks[i]));
        if (cost >= limit)
            return noLimit;
    }
    return cost;
}

// The shortest way along a row to a column, from a known one or an unknown
// one (-1).
void FrameWriter::horizontalMove(const Pen& pen, int fromColumn, int row, int column, size_t limit,
                                 Move& best) const {
    best = Move{};
    if (fromColumn == column)
        return;
    best.horizontal = HorizontalMove::column;
    best.horizontalCount = column + 1;
    best.cost = sequenceCost(column + 1);
    auto consider = [&best](bool carriageReturn, HorizontalMove horizontal, int count,
                            size_t cost) {
        if (cost < best.cost)
            best = Move{VerticalMove::none, 0, carriageReturn, horizontal, count, cost};
    };
    if (fromColumn >= 0 && column > fromColumn) {
        int distance = column - fromColumn;
        consider(false, HorizontalMove::right, distance, sequenceCost(distance));
        size_t rewriteLimit = best.cost < limit ? best.cost : limit;
        consider(false, HorizontalMove::rewrite, fromColumn,
                 rewriteCost(pen, row, fromColumn, column, rewriteLimit));
    } else if (fromColumn >= 0) {
        int distance = fromColumn - column;
        consider(false, HorizontalMove::left, distance, sequenceCost(distance));
        consider(false, HorizontalMove::backspaces, distance, static_cast<size_t>(distance));
    }
    // From a carriage return, which costs one byte.
    if (column == 0) {
        consider(true, HorizontalMove::none, 0, 1);
    } else if (fromColumn != 0) {
        consider(true, HorizontalMove::right, column, 1 + sequenceCost(column));
        consider(true, HorizontalMove::rewrite, 0,
                 1 + rewriteCost(pen, row, 0, column, best.cost - 1));
    }
}

// A vertical move, then the shortest way along the row from columnAfter,
// where the vertical move leaves the cursor; taken where it beats best.
void FrameWriter::tryVertical(const Cursor& from, int row, int column, const Move& vertical,
                              int columnAfter, Move& best) const {
    if (vertical.cost >= best.cost)
        return;
    Move along;
    horizontalMove(from.pen, columnAfter, row, column, best.cost - vertical.cost, along);
    if (vertical.cost + along.cost < best.cost) {
        best = along;
        best.vertical = vertical.vertical;
        best.verticalCount = vertical.verticalCount;
        best.cost += vertical.cost;
    }
}

// Of every way there the shortest. A line feed is only ever sent to move down
// within the window, so it never scrolls; where the terminal's output turns
// it into two bytes, it costs two.
void FrameWriter::bestMove(const Cursor& from, int row, int column, Move& best) const {
    best = Move{};
    if (row == from.row && column == from.column)
        return;
    best.vertical = VerticalMove::position;
    best.cost = sequenceBytes + (row != 0 ? digits(row + 1) : 0) +
                (column != 0 ? 1 + digits(column + 1) : 0);
    if (from.row < 0)
        return;
    int distance = row - from.row;
    if (distance == 0)
        return tryVertical(from, row, column, Move{}, from.column, best);
    // Of the vertical moves that keep the column the shortest goes on alike.
    int rows = distance < 0 ? -distance : distance;
    Move vertical;
    if (sequenceCost(rows) < sequenceCost(row + 1)) {
        vertical.vertical = distance < 0 ? VerticalMove::up : VerticalMove::down;
        vertical.verticalCount = rows;
    } else {
        vertical.vertical = VerticalMove::row;
        vertical.verticalCount = row + 1;
    }
    vertical.cost = sequenceCost(vertical.verticalCount);
    if (distance < 0)
        return tryVertical(from, row, column, vertical, from.column, best);
    Move feeds{VerticalMove::lineFeeds, distance};
    feeds.cost = static_cast<size_t>(distance) * (lineFeedReturns ? 2 : 1);
    bool feedsWin = feeds.cost < best.cost;
    if (feedsWin && !lineFeedReturns && feeds.cost < vertical.cost)
        vertical = feeds;
    tryVertical(from, row, column, vertical, from.column, best);
    // Line feeds that return the cursor leave it in the first column.
    if (feedsWin && lineFeedReturns)
        tryVertical(from, row, column, feeds, 0, best);
}

void FrameWriter::moveTo(int row, int column, Trial& trial, const Move* chosen) {
    Move best;
    if (chosen == nullptr)
        bestMove(trial.cursor, row, column, best);
    const Move& move = chosen != nullptr ? *chosen : best;
    trial.cost += move.cost;
    trial.cursor.row = row;
    trial.cursor.column = column;
    if (trial.out != nullptr && move.cost != 0)
        putMove(move, row, column, *trial.out);
}

void FrameWriter::moveTo(int index, Trial& trial, const Move* chosen) {
    int row = place.top + index / screenColumns;
    int column = place.left + index % screenColumns;
    if (row != trial.cursor.row || column != trial.cursor.column)
        moveTo(row, column, trial, chosen);
}

void FrameWriter::putMove(const Move& move, int row, int column, OutputBytes& out) const {
    switch (move.vertical) {
    case VerticalMove::position:
        return putSequence(row + 1, column + 1, 'H', out);
    case VerticalMove::row:
        putSequence(move.verticalCount, 0, 'd', out);
        break;
    case VerticalMove::up:
        putSequence(move.verticalCount, 0, 'A', out);
        break;
    case VerticalMove::down:
        putSequence(move.verticalCount, 0, 'B', out);
        break;
    case VerticalMove::lineFeeds:
        out.append(lineFeeds, static_cast<size_t>(move.verticalCount));
        break;
    case VerticalMove::none:
        break;
    }
    if (move.carriageReturn)
        out.append("\r", 1);
    switch (move.horizontal) {
    case HorizontalMove::column:
        putSequence(move.horizontalCount, 0, 'G', out);
        break;
    case HorizontalMove::right:
        putSequence(move.horizontalCount, 0, 'C', out);
        break;
    case HorizontalMove::left:
        putSequence(move.horizontalCount, 0, 'D', out);
        break;
    case HorizontalMove::backspaces:
        out.append(backspaces, static_cast<size_t>(move.horizontalCount));
        break;
    case HorizontalMove::rewrite: {
        int first = (row - place.top) * screenColumns + move.horizontalCount - place.left;
        int end = first + column - move.horizontalCount;
        for (int i = first; i < end; ++i)
            putText(codePointOf(looks[i]), out);
        break;
    }
    case HorizontalMove::none:
        break;
    }
}

void FrameWriter::moveCursor(int row, int column, OutputBytes& out) {
    Trial trial{{cursor.row, cursor.column, Pen{}}, &out}; // no pen: no cell is written again
    int shownRow = row < place.rows ? row : place.rows - 1;
    moveTo(place.top + shownRow, place.left + column, trial);
    cursor.row = trial.cursor.row;
    cursor.column = trial.cursor.column;
}

// A blank that needs a new background takes the foreground of the cell after
// it as well, where that one is written next in the same background: one
// sequence instead of two.
void FrameWriter::writeLook(int index, Look next, Trial& trial) {
    Pen& pen = trial.cursor.pen;
    Look look = looks[index];
    int wantedForeground = foregroundOf(look);
    int wantedBackground = backgroundOf(look);
    bool penKnown = pen.foreground >= 0 && pen.background >= 0;
    bool inPen = penKnown && wantedBackground == pen.background &&
                 (wantedForeground == noForeground || wantedForeground == pen.foreground);
    if (!inPen) {
        if (wantedForeground == noForeground && next != unknownLook &&
            foregroundOf(next) != noForeground && backgroundOf(next) == wantedBackground)
            wantedForeground = foregroundOf(next);
        trial.cost += colourChange(wantedForeground, wantedBackground,
                                   wantedForeground != noForeground, pen, trial.out);
    }
    trial.cost += bytesOf(codePointOf(look));
    if (trial.out != nullptr)
        putText(codePointOf(look), *trial.out);
    written[index] = true;
    // With wrapping off the cursor stays in the window's last column; where
    // exactly a terminal keeps it there is not certain, so it counts as unknown.
    if (trial.cursor.column == windowColumns - 1)
        trial.cursor.column = -1;
    else
        ++trial.cursor.column;
}

// An erase in the terminal's own colours, which leaves what each cell of the
// window shows unknown to the writer.
void FrameWriter::clearInOwnColours(Trial& trial) {
    constexpr const char* reset = "\x1b[0m";
    trial.cursor.pen = Pen{resetForeground(colours), resetBackground(colours)};
    trial.cost += strlen(reset) + strlen(eraseWindow);
    if (trial.out != nullptr) {
        trial.out->append(reset);
        trial.out->append(eraseWindow);
    }
    for (Look& look : shown)
        look = unknownLook;
}

void FrameWriter::clearIn(uint8_t attribute, Trial& trial) {
    if (!backColourErase) {
        clearInOwnColours(trial);
        screenKnown = true;
        return;
    }
    attribute = shownAttributes[attribute];
    // An erase fills in the background colour but not in reverse video.
    if (colours == ColourDepth::monochrome && attribute >> 4 != resetBackground(colours))
        attribute = attrLightGreyOnBlack; // plain text in monochrome
    trial.cost += colourChange(attribute & 0x0F, attribute >> 4, true, trial.cursor.pen, trial.out);
    trial.cost += strlen(eraseWindow);
    if (trial.out != nullptr)
        trial.out->append(eraseWindow);
    for (Look& look : shown)
        look = makeLook(' ', noForeground, attribute >> 4);
    screenKnown = true;
}

void FrameWriter::clearScreen(Cell blank, OutputBytes& out) {
    Trial trial{cursor, &out};
    clearIn(attributeOf(blank), trial);
    cursor = trial.cursor;
    lastSet = -1; // the next frame is compared whole with what the terminal shows
}

void FrameWriter::writeInScanOrder(Trial& trial, size_t limit) {
    size_t textLeft = textBytes; // the least that the cells still to write can cost
    for (int k = 0; k < changedCount && trial.cost + textLeft < limit; ++k) {
        int i = changed[k];
        textLeft -= bytesOf(codePointOf(looks[i]));
        moveTo(i, trial);
        bool nextChanged =
            k + 1 < changedCount && changed[k + 1] == i + 1 && (i + 1) % screenColumns != 0;
        writeLook(i, nextChanged ? looks[i + 1] : unknownLook, trial);
    }
    trial.cost += textLeft; // where it gave up, at least the limit
}

// Each time the cell that costs the fewest bytes from where the cursor stands
// and in the colours set: the cells already in those colours go first. The
// order is found while it is costed, and written out as it was found.
void FrameWriter::writeCheapestFirst(Trial& trial) {
    for (int n = 0; n < changedCount; ++n) {
        if (trial.out == nullptr)
            findCheapestNext(n, trial.cursor);
        moveTo(cheapestOrder[n], trial, &cheapestMoves[n]);
        writeLook(cheapestOrder[n], unknownLook, trial);
    }
}

// The cell to write n-th, of those not written yet; the last one's colours
// cost nothing to choose it by, since no other is left.
void FrameWriter::findCheapestNext(int n, const Cursor& from) {
    size_t leastCost = noLimit;
    for (int k = 0; k < changedCount; ++k) {
        int i = changed[k];
        if (written[i])
            continue;
        size_t cost = 0;
        if (n + 1 != changedCount) {
            Pen pen = from.pen;
            Look look = looks[i];
            cost = colourChange(foregroundOf(look), backgroundOf(look),
                                foregroundOf(look) != noForeground, pen, nullptr);
        }
        if (cost >= leastCost)
            continue;
        Move move;
        bestMove(from, place.top + i / screenColumns, place.left + i % screenColumns, move);
        if (cost + move.cost < leastCost) {
            leastCost = cost + move.cost;
            cheapestMoves[n] = move;
            cheapestOrder[n] = static_cast<int16_t>(i);
        }
    }
}

// The changed cells one group of colours after another, each group in screen
// order, the groups in the order that costs the fewest colour changes: first
// each time the one whose colours are the cheapest to set from those set, of
// two alike the one whose first cell comes first.
void FrameWriter::writeByColours(Trial& trial, size_t limit) {
    ColourGroups groups;
    groupChangedCells(groups);
    for (; groups.pendingCount > 0; --groups.pendingCount) {
        int cheapest = cheapestGroup(groups, trial.cursor.pen);
        int group = groups.pending[cheapest];
        groups.pending[cheapest] = groups.pending[groups.pendingCount - 1];
        trial.cost += setGroupColours(group, trial.cursor.pen, trial.out);
        for (int k = groups.firstCell[group]; k >= 0 && trial.cost < limit;
             k = groups.nextCell[k]) {
            moveTo(changed[k], trial);
            writeLook(changed[k], unknownLook, trial);
        }
    }
}

void FrameWriter::groupChangedCells(ColourGroups& groups) const {
    auto groupOf = [](Look look) {
        int foreground = foregroundOf(look);
        if (foreground == noForeground)
            foreground = ColourGroup::anyForeground;
        return ColourGroup{foreground, backgroundOf(look)}.index();
    };
    memset(groups.firstCell, 0xFF, sizeof groups.firstCell);
    for (int k = 0; k < changedCount; ++k)
        ++groups.cellsIn[groupOf(looks[changed[k]])];
    // From the last cell to the first, so that each group's list is in
    // screen order and the groups are pending in the order they are met.
    for (int k = changedCount - 1; k >= 0; --k) {
        int group = groupOf(looks[changed[k]]);
        ColourGroup pair = ColourGroup::ofIndex(group);
        if (pair.foreground == ColourGroup::anyForeground)
            group = groups.groupOfBlank(pair.background);
        if (groups.firstCell[group] < 0) {
            groups.pending[groups.pendingCount] = group;
            ++groups.pendingCount;
        }
        groups.nextCell[k] = static_cast<int16_t>(groups.firstCell[group]);
        groups.firstCell[group] = k;
    }
}

// Of the pending groups the one whose colours cost the fewest bytes to set
// from pen, of two alike the one whose first cell comes first.
int FrameWriter::cheapestGroup(const ColourGroups& groups, const Pen& pen) const {
    int cheapest = 0;
    size_t leastCost = noLimit;
    for (int g = 0; g < groups.pendingCount; ++g) {
        Pen trialPen = pen;
        size_t cost = setGroupColours(groups.pending[g], trialPen, nullptr);
        bool earlier =
            groups.firstCell[groups.pending[g]] < groups.firstCell[groups.pending[cheapest]];
        if (cost < leastCost || (cost == leastCost && earlier)) {
            cheapest = g;
            leastCost = cost;
        }
    }
    return cheapest;
}

size_t FrameWriter::setGroupColours(int group, Pen& pen, OutputBytes* out) const {
    ColourGroup pair = ColourGroup::ofIndex(group);
    bool blank = pair.foreground == ColourGroup::anyForeground;
    int foreground = blank ? noForeground : pair.foreground;
    return colourChange(foreground, pair.background, !blank, pen, out);
}

// An order may give up once its cost reaches limit: it can then no longer win.
void FrameWriter::writeInOrder(Order order, Trial& trial, size_t limit) {
    for (int k = 0; k < changedCount; ++k)
        written[changed[k]] = false;
    switch (order) {
    case Order::scan:
        return writeInScanOrder(trial, limit);
    case Order::cheapestFirst:
        return writeCheapestFirst(trial);
    case Order::byColours:
        return writeByColours(trial, limit);
    }
}

// Of two orders the one that costs fewer bytes: the first is written as it is
// costed; the second, screen order, or the cheapest cell each time where few
// cells changed, else by groups of colours, is costed aside where it can win.
FrameWriter::Trial FrameWriter::chooseOrder(const Cursor& start, OutputBytes& out, Order first) {
    size_t mark = out.size();
    Trial best{start, &out};
    writeInOrder(first, best, noLimit);
    if (changedCount < 2 || best.cost <= textBytes)
        return best;
    Order second = Order::scan;
    if (first == Order::scan)
        second = changedCount <= reorderedCells ? Order::cheapestFirst : Order::byColours;
    Trial trial{start};
    writeInOrder(second, trial, best.cost);
    if (trial.cost >= best.cost)
        return best;
    out.keep(mark);
    best = Trial{start, &out};
    writeInOrder(second, best, noLimit);
    return best;
}

// The attribute to clear the window in: the background of the most blanks
// (one an erase can fill: not reverse video), in the colours used most with it.
uint8_t FrameWriter::mostBlankAttribute(const Cell* frame) const {
    int uses[256] = {};
    int blanks[colourCount] = {};
    for (int i = 0; i < place.rows * screenColumns; ++i) {
        ++uses[attributeOf(frame[i])];
        int background = backgroundOf(looks[i]);
        if (looks[i] == makeLook(' ', noForeground, static_cast<Look>(background)))
            ++blanks[background];
    }
    int clear = 0;
    int most = -1;
    for (int attribute = 0; attribute < 256; ++attribute) {
        int background = shownAttributes[attribute] >> 4;
        int score = blanks[background] * (screenCells + 1) + uses[attribute];
        bool erasable =
            colours != ColourDepth::monochrome || background == resetBackground(colours);
        if (erasable && score > most) {
            clear = attribute;
            most = score;
        }
    }
    return static_cast<uint8_t>(clear);
}

// The first frame after the window was cleared. Where the screen fills the
// window and an erase fills in the colour set, the clear is in the colours of
// mostBlankAttribute; else the window is cleared in the terminal's own
// colours and every cell of the screen written.
FrameWriter::Trial FrameWriter::clearFirst(const Cell* frame, OutputBytes& out) {
    Trial cleared{cursor, &out};
    if (windowColumns > screenColumns || windowRows > place.rows || !backColourErase)
        clearInOwnColours(cleared);
    else
        clearIn(mostBlankAttribute(frame), cleared);
    findChanges(nullptr);
    return chooseOrder(cleared.cursor, out, Order::byColours);
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, OutputBytes& out) {
    Span rows[screenRows];
    looksOf(frame, set, rows);
    Trial done;
    if (screenKnown) {
        findChanges(rows);
        done = chooseOrder(cursor, out, Order::scan);
    } else {
        done = clearFirst(frame, out);
    }
    cursor = done.cursor;
    for (int k = 0; k < changedCount; ++k)
        shown[changed[k]] = looks[changed[k]];
    screenKnown = true;
}

void FrameWriter::writeLines(const Cell* cells, int rows, int windowWidth, GlyphSet set,
                             OutputBytes& out) {
    int columns = windowWidth < screenColumns ? windowWidth : screenColumns;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Cell cell = cells[row * screenColumns + column];
            setColours(attributeOf(cell), out);
            out += glyphText(characterOf(cell), set, encoding);
        }
        out += "\x1b[0m\r\n";
        cursor.pen = Pen{};
    }
    forgetScreen();
}

} // namespace terminal
