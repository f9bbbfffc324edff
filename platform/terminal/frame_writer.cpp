// SPDX-License-Identifier: GPL-2.0-or-later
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

constexpr int rowsAtOnce = 5; // frames compared with the last so many rows at a time

constexpr const char* eraseWindow = "\x1b[2J";
constexpr const char* lineFeeds = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
constexpr const char* backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

// A glyph's text is one character of the Basic Multilingual Plane in UTF-8.
uint16_t decode(const char* text) {
    auto byte = [text](int i) { return static_cast<uint8_t>(text[i]); };
    return static_cast<uint16_t>(byte(0) < 0x80   ? byte(0)
                                 : byte(0) < 0xE0 ? (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F)
                                                  : (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 |
                                                        (byte(2) & 0x3F));
}
size_t bytesOf(int point) {
    return point < 0x80 ? 1 : point < 0x800 ? 2 : 3;
}
void putText(int point, OutputBytes& out) {
    char text[3];
    size_t size = bytesOf(point);
    for (size_t k = size - 1; k > 0; --k, point >>= 6)
        text[k] = static_cast<char>(0x80 | (point & 0x3F));
    text[0] = static_cast<char>(size == 1 ? point : (size == 2 ? 0xC0 : 0xE0) | point);
    out.append(text, size);
}

size_t digits(int number) {
    return number < 10 ? 1 : number < 100 ? 2 : number < 1000 ? 3 : number < 10000 ? 4 : 5;
}
// A control sequence with one number, left out where it is the default of 1.
size_t sequenceCost(int number) {
    return 3 + (number != 1 ? digits(number) : 0);
}
void putSequence(int number, int second, char final, OutputBytes& out) {
    char text[24] = "\x1b[";
    char* end = number != 1 ? std::to_chars(text + 2, text + 10, number).ptr : text + 2;
    if (second > 1)
        *end++ = ';', end = std::to_chars(end, text + 20, second).ptr;
    *end++ = final;
    out.append(text, static_cast<size_t>(end - text));
}

} // namespace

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

FrameWriter::FrameWriter(ColourDepth colours, GlyphEncoding encoding)
    : colours(colours), encoding(encoding), shown{}, written{} {
    for (int code = 0; code < 256; ++code)
        for (GlyphSet set : {GlyphSet::program, GlyphSet::standard})
            codePoints[static_cast<int>(set)][code] =
                decode(glyphText(static_cast<uint8_t>(code), set, encoding));
    trackCodePoint = decode(scrollBarTrackText(encoding));
    for (int attribute = 0; attribute < 256; ++attribute)
        shownAttributes[attribute] = shownAttribute(colours, static_cast<uint8_t>(attribute));
    for (int colour = 0; colour < 32; ++colour)
        colourParameterBytes[colour] = static_cast<uint8_t>(terminal::colourParameters(
            colourParameters[colour], colours, colour % 16, colour >= 16));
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
    if (shownForeground && wantedForeground != state.foreground)
        add(state.foreground = wantedForeground);
    if (wantedBackground != state.background)
        add(16 + (state.background = wantedBackground));
    *end++ = 'm';
    if (out != nullptr)
        out->append(text, static_cast<size_t>(end - text));
    return static_cast<size_t>(end - text);
}

void FrameWriter::setColours(uint8_t attribute, OutputBytes& out) {
    attribute = shownAttributes[attribute];
    colourChange(attribute & 0x0F, attribute >> 4, true, cursor.pen, &out);
}

// The looks are worked out again only for the cells that changed, and the
// scroll-bar tracks only in the columns of those that hold an up arrow or held
// one: a light shade in the column below an up arrow, in the arrow's colours,
// with nothing but shades and the thumb's blocks between, is a track.
void FrameWriter::looksOf(const Cell* frame, GlyphSet set, Span* rows) {
    bool all = static_cast<int>(set) != lastSet;
    lastSet = static_cast<int>(set);
    const uint16_t* points = codePoints[lastSet];
    auto lookOf = [&](Cell cell, int point) {
        uint8_t attribute = shownAttributes[attributeOf(cell)];
        return makeLook(point, point == ' ' ? noForeground : attribute & 0x0F, attribute >> 4);
    };
    auto change = [&](int i, Look look) {
        looks[i] = look;
        Span& span = rows[i / screenColumns];
        span.first = i % screenColumns < span.first ? i % screenColumns : span.first;
        span.last = i % screenColumns > span.last ? i % screenColumns : span.last;
    };
    bool columnChanged[screenColumns] = {}, arrowLost[screenColumns] = {};
    int changedColumns[screenColumns], changedColumnCount = 0;
    if (all)
        memset(upArrows, 0, sizeof upArrows);
    for (int row = 0; row < screenRows; ++row) {
        const Cell* cells = frame + row * screenColumns;
        Cell* last = lastFrame + row * screenColumns;
        if (!all && row % rowsAtOnce == 0 &&
            memcmp(cells, last, rowsAtOnce * screenColumns * sizeof(Cell)) == 0) {
            row += rowsAtOnce - 1;
            continue;
        }
        if (!all && memcmp(cells, last, screenColumns * sizeof(Cell)) == 0)
            continue;
        for (int column = 0; column < screenColumns; ++column) {
            if (!all && column % 8 == 0 && memcmp(cells + column, last + column, 16) == 0)
                column += 7; // eight cells passed over at a time where alike
            if (!all && cells[column] == last[column])
                continue;
            bool wasArrow = !all && characterOf(last[column]) == glyphUpArrow;
            upArrows[column] = static_cast<uint8_t>(
                upArrows[column] + (characterOf(cells[column]) == glyphUpArrow) - wasArrow);
            arrowLost[column] = arrowLost[column] || wasArrow;
            if (!columnChanged[column])
                changedColumns[changedColumnCount++] = column;
            columnChanged[column] = true;
            last[column] = cells[column];
            change(row * screenColumns + column,
                   lookOf(cells[column], points[characterOf(cells[column])]));
        }
    }
    for (int k = 0; set == GlyphSet::program && k < changedColumnCount; ++k) {
        int column = changedColumns[k];
        if (!arrowLost[column] && upArrows[column] == 0)
            continue;
        for (int i = column, barAttribute = -1; i < screenCells; i += screenColumns) {
            uint8_t character = characterOf(frame[i]);
            uint8_t attribute = shownAttributes[attributeOf(frame[i])];
            bool onBar = (character == glyphLightShade || character == glyphFullBlock) &&
                         attribute == barAttribute;
            barAttribute = character == glyphUpArrow ? attribute : onBar ? barAttribute : -1;
            Look look = lookOf(frame[i], onBar ? trackCodePoint : points[character]);
            if (character == glyphLightShade && look != looks[i])
                change(i, look);
        }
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
                changed[changedCount++] = static_cast<int16_t>(i);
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
        int i = screenRow * screenColumns + screenColumn;
        if (screenColumn < 0 || screenColumn >= screenColumns ||
            (shown[i] != looks[i] && !written[i]) || backgroundOf(looks[i]) != pen.background ||
            (foregroundOf(looks[i]) != noForeground && foregroundOf(looks[i]) != pen.foreground))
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
    best = fromColumn == column ? Move{}
                                : Move{0, 'G', 0, column + 1, false, sequenceCost(column + 1)};
    if (fromColumn == column)
        return;
    auto consider = [&best](bool carriageReturn, char horizontal, int number, size_t cost) {
        if (cost < best.cost)
            best = Move{0, horizontal, 0, number, carriageReturn, cost};
    };
    if (fromColumn >= 0 && column > fromColumn) {
        consider(false, 'C', column - fromColumn, sequenceCost(column - fromColumn));
        consider(false, 'w', fromColumn,
                 rewriteCost(pen, row, fromColumn, column, best.cost < limit ? best.cost : limit));
    } else if (fromColumn >= 0) {
        consider(false, 'D', fromColumn - column, sequenceCost(fromColumn - column));
        consider(false, '\b', fromColumn - column, static_cast<size_t>(fromColumn - column));
    }
    if (column == 0) {
        consider(true, 0, 0, 1);
    } else if (fromColumn != 0) {
        consider(true, 'C', column, 1 + sequenceCost(column));
        consider(true, 'w', 0, 1 + rewriteCost(pen, row, 0, column, best.cost - 1));
    }
}

// Of every way there the shortest. A line feed is only ever sent to move down
// within the window, so it never scrolls; where the terminal's output turns
// it into two bytes, it costs two.
void FrameWriter::bestMove(const Cursor& from, int row, int column, Move& best) const {
    best = Move{
        'H',   0,
        0,     0,
        false, 3 + (row != 0 ? digits(row + 1) : 0) + (column != 0 ? 1 + digits(column + 1) : 0)};
    if (row == from.row && column == from.column)
        best = Move{};
    auto tryVertical = [&](char vertical, int number, size_t verticalCost, int alongFrom) {
        if (verticalCost >= best.cost)
            return;
        Move along;
        horizontalMove(from.pen, alongFrom, row, column, best.cost - verticalCost, along);
        if (verticalCost + along.cost < best.cost) {
            best = along;
            best.vertical = vertical;
            best.verticalNumber = number;
            best.cost += verticalCost;
        }
    };
    if (from.row < 0 || best.cost == 0)
        return;
    int distance = row - from.row;
    if (distance == 0)
        return tryVertical(0, 0, 0, from.column);
    // Of the vertical moves that keep the column the shortest goes on alike.
    int rows = distance < 0 ? -distance : distance;
    size_t feedCost = static_cast<size_t>(distance) * (lineFeedReturns ? 2 : 1);
    bool feeds = distance > 0 && feedCost < best.cost;
    char vertical = sequenceCost(rows) < sequenceCost(row + 1) ? (distance < 0 ? 'A' : 'B') : 'd';
    int number = vertical == 'd' ? row + 1 : rows;
    size_t cost = sequenceCost(number);
    if (feeds && !lineFeedReturns && feedCost < cost)
        vertical = '\n', number = distance, cost = feedCost;
    tryVertical(vertical, number, cost, from.column);
    if (feeds && lineFeedReturns)
        tryVertical('\n', distance, feedCost, 0);
}

void FrameWriter::moveTo(int row, int column, Trial& trial, const Move* chosen) {
    Move best;
    if (chosen == nullptr)
        bestMove(trial.cursor, row, column, best);
    const Move& move = chosen != nullptr ? *chosen : best;
    trial.cost += move.cost;
    trial.cursor.row = row;
    trial.cursor.column = column;
    if (trial.out == nullptr || move.cost == 0)
        return;
    OutputBytes& out = *trial.out;
    if (move.vertical == 'H')
        return putSequence(row + 1, column + 1, 'H', out);
    if (move.vertical == '\n')
        out.append(lineFeeds, static_cast<size_t>(move.verticalNumber));
    else if (move.vertical != 0)
        putSequence(move.verticalNumber, 0, move.vertical, out);
    if (move.carriageReturn)
        out.append("\r", 1);
    if (move.horizontal == '\b') {
        out.append(backspaces, static_cast<size_t>(move.horizontalNumber));
    } else if (move.horizontal == 'w') {
        int i = (row - place.top) * screenColumns + move.horizontalNumber - place.left;
        for (int end = i + column - move.horizontalNumber; i < end; ++i)
            putText(codePointOf(looks[i]), out);
    } else if (move.horizontal != 0) {
        putSequence(move.horizontalNumber, 0, move.horizontal, out);
    }
}

void FrameWriter::moveCursor(int row, int column, OutputBytes& out) {
    Trial trial{{cursor.row, cursor.column, Pen{}}, &out}; // no pen: no cell is written again
    moveTo(place.top + (row < place.rows ? row : place.rows - 1), place.left + column, trial);
    cursor = Cursor{trial.cursor.row, trial.cursor.column, cursor.pen};
}

// A blank that needs a new background takes the foreground of the cell after
// it as well, where that one is written next in the same background: one
// sequence instead of two.
void FrameWriter::writeLook(int index, Look next, Trial& trial) {
    Pen& pen = trial.cursor.pen;
    Look look = looks[index];
    int wantedForeground = foregroundOf(look), wantedBackground = backgroundOf(look);
    if (pen.foreground < 0 || pen.background < 0 || wantedBackground != pen.background ||
        (wantedForeground != noForeground && wantedForeground != pen.foreground)) {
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
    trial.cursor.column = trial.cursor.column == windowColumns - 1 ? -1 : trial.cursor.column + 1;
}

void FrameWriter::clearIn(uint8_t attribute, Trial& trial) {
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
// order found is written out as it was found.
void FrameWriter::writeCheapestFirst(Trial& trial) {
    for (int n = 0; n < changedCount; ++n) {
        size_t leastCost = noLimit;
        for (int k = 0; trial.out == nullptr && k < changedCount; ++k) {
            if (written[changed[k]])
                continue;
            Pen state = trial.cursor.pen;
            Look look = looks[changed[k]];
            size_t cost = n + 1 == changedCount
                              ? 0
                              : colourChange(foregroundOf(look), backgroundOf(look),
                                             foregroundOf(look) != noForeground, state, nullptr);
            Move move;
            if (cost >= leastCost)
                continue;
            bestMove(trial.cursor, place.top + changed[k] / screenColumns,
                     place.left + changed[k] % screenColumns, move);
            if (cost + move.cost < leastCost) {
                leastCost = cost + move.cost;
                cheapestMoves[n] = move;
                cheapestOrder[n] = changed[k];
            }
        }
        moveTo(cheapestOrder[n], trial, &cheapestMoves[n]);
        writeLook(cheapestOrder[n], unknownLook, trial);
    }
}

// The changed cells one group of colours after another, each group in screen
// order, the groups in the order that costs the fewest colour changes: first
// each time the one whose colours are the cheapest to set from those set. A
// blank goes with the most inked group of its background.
void FrameWriter::writeByColours(Trial& trial, size_t limit) {
    constexpr int anyForeground = 16, groupCount = (anyForeground + 1) * 16;
    auto keyOf = [](Look look) {
        int foreground = foregroundOf(look);
        return (foreground == noForeground ? anyForeground : foreground) * 16 + backgroundOf(look);
    };
    int inkedCells[groupCount] = {}, firstCell[groupCount], groups[groupCount], left = 0;
    int16_t nextCell[screenCells]; // in each group's screen order from its first, -1 after the last
    memset(firstCell, 0xFF, sizeof firstCell);
    for (int k = 0; k < changedCount; ++k)
        ++inkedCells[keyOf(looks[changed[k]])];
    for (int k = changedCount - 1; k >= 0; --k) {
        int own = keyOf(looks[changed[k]]), key = own;
        for (int inked = own % 16; own / 16 == anyForeground && inked < own; inked += 16)
            key = inkedCells[inked] > (key == own ? 0 : inkedCells[key]) ? inked : key;
        if (firstCell[key] < 0)
            groups[left++] = key;
        nextCell[k] = static_cast<int16_t>(firstCell[key]);
        firstCell[key] = k;
    }
    auto groupColours = [&](int key, Pen& state, OutputBytes* out) {
        int foreground = key / 16 == anyForeground ? noForeground : key / 16;
        return colourChange(foreground, key % 16, foreground != noForeground, state, out);
    };
    for (; left > 0; --left) {
        int cheapest = 0;
        size_t leastCost = noLimit;
        for (int g = 0; g < left; ++g) {
            Pen state = trial.cursor.pen;
            size_t cost = groupColours(groups[g], state, nullptr);
            if (cost < leastCost ||
                (cost == leastCost && firstCell[groups[g]] < firstCell[groups[cheapest]]))
                cheapest = g, leastCost = cost;
        }
        int key = groups[cheapest];
        groups[cheapest] = groups[left - 1];
        trial.cost += groupColours(key, trial.cursor.pen, trial.out);
        for (int k = firstCell[key]; k >= 0 && trial.cost < limit; k = nextCell[k]) {
            moveTo(changed[k], trial);
            writeLook(changed[k], unknownLook, trial);
        }
    }
}

// Of two orders the one that costs fewer bytes: the first is written as it is
// costed; the second, screen order, or the cheapest cell each time where few
// cells changed, else by groups of colours, is costed aside where it can win.
FrameWriter::Trial FrameWriter::chooseOrder(const Cursor& start, OutputBytes& out, Order first) {
    // An order may give up once its cost reaches limit: it can then no longer win.
    auto write = [this](Order order, Trial& trial, size_t limit) {
        for (int k = 0; k < changedCount; ++k)
            written[changed[k]] = false;
        if (order == Order::scan)
            return writeInScanOrder(trial, limit);
        if (order == Order::cheapestFirst)
            return writeCheapestFirst(trial);
        writeByColours(trial, limit);
    };
    size_t mark = out.size();
    Trial best{start, &out};
    write(first, best, noLimit);
    Order second = first != Order::scan             ? Order::scan
                   : changedCount <= reorderedCells ? Order::cheapestFirst
                                                    : Order::byColours;
    Trial trial{start};
    if (changedCount < 2 || best.cost <= textBytes ||
        (write(second, trial, best.cost), trial.cost >= best.cost))
        return best;
    out.keep(mark);
    best = Trial{start, &out};
    write(second, best, noLimit);
    return best;
}

// The first frame after the window was cleared. Where the screen fills the
// window, the clear is in the background of the most blanks (one an erase can
// fill: not reverse video), in the colours used most with it; around a smaller
// screen the window is cleared in the terminal's own colours.
FrameWriter::Trial FrameWriter::clearFirst(const Cell* frame, OutputBytes& out) {
    Cursor start = cursor;
    if (windowColumns > screenColumns || windowRows > place.rows) {
        // The colours are unknown here: the screen was forgotten with the cursor.
        start.pen = Pen{resetForeground(colours), resetBackground(colours)};
        out += "\x1b[0m";
        out += eraseWindow;
        for (Look& look : shown)
            look = unknownLook;
    } else {
        int uses[256] = {}, blanks[16] = {}, clear = 0, most = -1;
        for (int i = 0; i < place.rows * screenColumns; ++i) {
            ++uses[attributeOf(frame[i])];
            blanks[backgroundOf(looks[i])] +=
                looks[i] == makeLook(' ', noForeground, backgroundOf(looks[i]));
        }
        for (int attribute = 0; attribute < 256; ++attribute) {
            int background = shownAttributes[attribute] >> 4;
            int score = blanks[background] * (screenCells + 1) + uses[attribute];
            if ((colours != ColourDepth::monochrome || background == resetBackground(colours)) &&
                score > most)
                clear = attribute, most = score;
        }
        Trial cleared{cursor, &out};
        clearIn(static_cast<uint8_t>(clear), cleared);
        start = cleared.cursor;
    }
    findChanges(nullptr);
    return chooseOrder(start, out, Order::byColours);
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, OutputBytes& out) {
    Span rows[screenRows];
    looksOf(frame, set, rows);
    Trial done = screenKnown ? (findChanges(rows), chooseOrder(cursor, out, Order::scan))
                             : clearFirst(frame, out);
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
