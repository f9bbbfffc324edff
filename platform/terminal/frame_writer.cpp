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

// Light grey on black, which monochrome shows as plain text.
constexpr uint8_t plainMonochrome = attrLightGreyOnBlack;

// The first frame tries a clear in each of the two attributes it uses most.
constexpr int clearCandidates = 2;
// Frames are compared with the last this many rows at a time, then by row.
constexpr int rowsAtOnce = 5;

constexpr const char* eraseWindow = "\x1b[2J";
constexpr const char* lineFeeds = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
constexpr const char* backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

uint32_t makeLook(int codePoint, int foreground, int background) {
    return static_cast<uint32_t>(codePoint) << 16 | static_cast<uint32_t>(foreground) << 8 |
           static_cast<uint32_t>(background);
}
int codePointOf(uint32_t look) {
    return static_cast<int>(look >> 16);
}
int foregroundOf(uint32_t look) {
    return static_cast<int>(look >> 8 & 0xFF);
}
int backgroundOf(uint32_t look) {
    return static_cast<int>(look & 0xFF);
}
uint8_t characterOf(Cell cell) {
    return static_cast<uint8_t>(cell & 0xFF);
}
uint8_t attributeOf(Cell cell) {
    return static_cast<uint8_t>(cell >> 8);
}

// A glyph's text is one character of the Basic Multilingual Plane in UTF-8.
uint16_t decode(const char* text) {
    auto byte = [text](int i) { return static_cast<uint8_t>(text[i]); };
    if (byte(0) < 0x80)
        return byte(0);
    if (byte(0) < 0xE0)
        return static_cast<uint16_t>((byte(0) & 0x1F) << 6 | (byte(1) & 0x3F));
    return static_cast<uint16_t>((byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F));
}
size_t textBytesOf(uint32_t look) {
    return codePointOf(look) < 0x80 ? 1 : codePointOf(look) < 0x800 ? 2 : 3;
}
void putText(uint32_t look, OutputBytes& out) {
    int point = codePointOf(look);
    char text[3] = {static_cast<char>(point), static_cast<char>(0x80 | (point >> 6 & 0x3F)),
                    static_cast<char>(0x80 | (point & 0x3F))};
    if (point >= 0x800)
        text[0] = static_cast<char>(0xE0 | point >> 12);
    else if (point >= 0x80)
        text[0] = static_cast<char>(0xC0 | point >> 6), text[1] = text[2];
    out.append(text, textBytesOf(look));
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
        uint8_t character = characterOf(screen[i]);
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
    char* end = text + 2;
    auto add = [&](int parameter) {
        if (end > text + 2)
            *end++ = ';';
        memcpy(end, colourParameters[parameter], colourParameterBytes[parameter]);
        end += colourParameterBytes[parameter];
    };
    // From an unknown state the reset also clears bold, underline and the like
    // that the shell may have left on.
    if (!known) {
        ++end;
        state = Pen{resetForeground(colours), resetBackground(colours)};
    }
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
            uint64_t four = 0, lastFour = 0; // cells passed over four at a time where alike
            if (!all && column % 4 == 0) {
                memcpy(&four, cells + column, sizeof four);
                memcpy(&lastFour, last + column, sizeof four);
                column += four == lastFour ? 3 : 0;
            }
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
        int last = rows != nullptr ? rows[row].last : screenColumns - 1;
        for (int column = rows != nullptr ? rows[row].first : 0; column <= last; ++column) {
            int i = row * screenColumns + column;
            if (shown[i] != looks[i]) {
                changed[changedCount++] = static_cast<int16_t>(i);
                textBytes += textBytesOf(looks[i]);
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
        cost += textBytesOf(looks[i]);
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
    best.horizontal = 'G';
    best.horizontalNumber = column + 1;
    best.cost = sequenceCost(column + 1);
    auto consider = [&best](bool carriageReturn, char horizontal, int number, size_t cost) {
        if (cost < best.cost)
            best = Move{0, 0, carriageReturn, horizontal, number, cost};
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

// Of every way there the shortest: an absolute move, or a vertical one
// followed by a horizontal one. A line feed is only ever sent to move down
// within the window, so it never scrolls; where the terminal's output turns
// it into two bytes, it costs two.
void FrameWriter::bestMove(const Cursor& from, int row, int column, Move& best) const {
    best = Move{};
    if (row == from.row && column == from.column)
        return;
    best.vertical = 'H';
    best.cost = 3 + (row != 0 ? digits(row + 1) : 0) + (column != 0 ? 1 + digits(column + 1) : 0);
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
    if (from.row < 0)
        return;
    int distance = row - from.row;
    if (distance == 0)
        return tryVertical(0, 0, 0, from.column);
    // Of the vertical moves that keep the column, which all go on alike, only
    // the shortest (the first of equals) is tried.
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

void FrameWriter::put(const Move& move, int row, int column, OutputBytes& out) const {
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
            putText(looks[i], out);
    } else if (move.horizontal != 0) {
        putSequence(move.horizontalNumber, 0, move.horizontal, out);
    }
}

void FrameWriter::moveTo(int row, int column, Trial& trial, const Move* chosen) {
    if (row == trial.cursor.row && column == trial.cursor.column)
        return;
    Move move;
    if (chosen == nullptr)
        bestMove(trial.cursor, row, column, move);
    trial.cost += (chosen != nullptr ? *chosen : move).cost;
    if (trial.out != nullptr)
        put(chosen != nullptr ? *chosen : move, row, column, *trial.out);
    trial.cursor.row = row;
    trial.cursor.column = column;
}

void FrameWriter::moveCursor(int row, int column, OutputBytes& out) {
    Trial trial{cursor, &out};
    trial.cursor.pen = Pen{}; // no cell is written again on the way
    moveTo(place.top + (row < place.rows ? row : place.rows - 1), place.left + column, trial);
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
    if (pen.foreground < 0 || pen.background < 0 || wantedBackground != pen.background ||
        (wantedForeground != noForeground && wantedForeground != pen.foreground)) {
        if (wantedForeground == noForeground && next != unknownLook &&
            foregroundOf(next) != noForeground && backgroundOf(next) == wantedBackground)
            wantedForeground = foregroundOf(next);
        trial.cost += colourChange(wantedForeground, wantedBackground,
                                   wantedForeground != noForeground, pen, trial.out);
    }
    trial.cost += textBytesOf(look);
    if (trial.out != nullptr)
        putText(look, *trial.out);
    written[index] = true;
    // With wrapping off the cursor stays in the window's last column; where
    // exactly a terminal keeps it there is not certain, so it counts as unknown.
    trial.cursor.column = trial.cursor.column == windowColumns - 1 ? -1 : trial.cursor.column + 1;
}

void FrameWriter::clearIn(uint8_t attribute, Trial& trial) {
    attribute = shownAttributes[attribute];
    // An erase fills in the background colour but not in reverse video.
    if (colours == ColourDepth::monochrome && attribute >> 4 != resetBackground(colours))
        attribute = plainMonochrome;
    trial.cost +=
        colourChange(attribute & 0x0F, attribute >> 4, true, trial.cursor.pen, trial.out) +
        strlen(eraseWindow);
    if (trial.out != nullptr)
        trial.out->append(eraseWindow);
    for (Look& look : shown)
        look = makeLook(' ', noForeground, attribute >> 4);
    screenKnown = true;
    cleared = true;
}

void FrameWriter::clearScreen(Cell blank, OutputBytes& out) {
    Trial trial{cursor, &out};
    clearIn(attributeOf(blank), trial);
    cursor = trial.cursor;
}

void FrameWriter::writeInScanOrder(Trial& trial, size_t limit) {
    for (int k = 0; k < changedCount && trial.cost < limit; ++k) {
        int i = changed[k];
        moveTo(i, trial);
        bool nextChanged =
            (i + 1) % screenColumns != 0 && k + 1 < changedCount && changed[k + 1] == i + 1;
        writeLook(i, nextChanged ? looks[i + 1] : unknownLook, trial);
    }
}

// Each time the cell that costs the fewest bytes from where the cursor stands
// and in the colours set: the cells already in those colours go first.
void FrameWriter::writeCheapestFirst(Trial& trial) {
    for (int k = 0; trial.out != nullptr && k < changedCount; ++k) {
        moveTo(cheapestOrder[k], trial, &cheapestMoves[k]);
        writeLook(cheapestOrder[k], unknownLook, trial);
    }
    int cells[reorderedCells];
    int count = trial.out != nullptr ? 0 : changedCount;
    for (int k = 0; k < count; ++k)
        cells[k] = changed[k];
    for (; count > 0; --count) {
        int cheapest = 0;
        size_t leastCost = 0;
        Move& cheapestMove = cheapestMoves[changedCount - count];
        for (int k = 0; k < count; ++k) {
            Pen state = trial.cursor.pen;
            Look look = looks[cells[k]];
            size_t cost = count == 1
                              ? 0
                              : colourChange(foregroundOf(look), backgroundOf(look),
                                             foregroundOf(look) != noForeground, state, nullptr);
            if (k > 0 && cost >= leastCost)
                continue;
            Move move;
            bestMove(trial.cursor, place.top + cells[k] / screenColumns,
                     place.left + cells[k] % screenColumns, move);
            if (k == 0 || cost + move.cost < leastCost) {
                cheapest = k;
                leastCost = cost + move.cost;
                cheapestMove = move;
            }
        }
        cheapestOrder[changedCount - count] = static_cast<int16_t>(cells[cheapest]);
        moveTo(cells[cheapest], trial, &cheapestMove);
        writeLook(cells[cheapest], unknownLook, trial);
        for (int k = cheapest; k + 1 < count; ++k)
            cells[k] = cells[k + 1];
    }
}

// The changed cells one group of colours after another, each group in screen
// order, the groups in the order that costs the fewest colour changes: first
// each time the one whose colours are the cheapest to set from those set. A
// blank goes with the most inked group of its background.
void FrameWriter::writeByColours(Trial& trial, size_t limit) {
    constexpr int anyForeground = 16;
    constexpr int groupCount = (anyForeground + 1) * 16;
    auto keyOf = [](Look look) {
        int foreground = foregroundOf(look);
        return (foreground == noForeground ? anyForeground : foreground) * 16 + backgroundOf(look);
    };
    int inkedCells[groupCount] = {}, firstCell[groupCount] = {}, groups[groupCount];
    int groupsLeft = 0;
    for (int k = 0; k < changedCount; ++k)
        ++inkedCells[keyOf(looks[changed[k]])];
    int16_t groupOf[screenCells];
    for (int k = 0; k < changedCount; ++k) {
        Look look = looks[changed[k]];
        int key = keyOf(look);
        for (int inked = backgroundOf(look), most = 0;
             foregroundOf(look) == noForeground && inked < anyForeground * 16; inked += 16) {
            if (inkedCells[inked] > most) {
                key = inked;
                most = inkedCells[inked];
            }
        }
        groupOf[k] = static_cast<int16_t>(key);
        if (firstCell[key] == 0) {
            firstCell[key] = k + 1; // one past, to tell it from none
            groups[groupsLeft++] = key;
        }
    }
    for (; groupsLeft > 0; --groupsLeft) {
        int cheapest = 0;
        size_t leastCost = 0;
        auto groupColours = [&](int key, Pen& state, OutputBytes* out) {
            int foreground = key / 16 == anyForeground ? noForeground : key / 16;
            return colourChange(foreground, key % 16, foreground != noForeground, state, out);
        };
        for (int g = 0; g < groupsLeft; ++g) {
            Pen state = trial.cursor.pen;
            size_t cost = groupColours(groups[g], state, nullptr);
            if (g == 0 || cost < leastCost ||
                (cost == leastCost && firstCell[groups[g]] < firstCell[groups[cheapest]])) {
                cheapest = g;
                leastCost = cost;
            }
        }
        int key = groups[cheapest];
        groups[cheapest] = groups[groupsLeft - 1];
        trial.cost += groupColours(key, trial.cursor.pen, trial.out);
        for (int k = firstCell[key] - 1; k < changedCount; ++k) {
            if (groupOf[k] != key)
                continue;
            moveTo(changed[k], trial);
            writeLook(changed[k], unknownLook, trial);
            if (trial.cost >= limit)
                return;
        }
    }
}

void FrameWriter::write(Order order, Trial& trial, size_t limit) {
    for (int k = 0; k < changedCount; ++k)
        written[changed[k]] = false;
    if (order == Order::scan)
        writeInScanOrder(trial, limit);
    else if (order == Order::cheapestFirst)
        writeCheapestFirst(trial);
    else
        writeByColours(trial, limit);
}

// Of the orders tried, the one that costs the fewest bytes: screen order, and
// the cheapest cell each time where few cells changed, else by groups of
// colours. The other can only win on moves and colours: where screen order
// spends nothing but the cells' text, it is not tried. Screen order goes out
// as it is costed, and gives way where the other wins.
FrameWriter::Trial FrameWriter::chooseOrder(const Cursor& start, OutputBytes* out, size_t limit,
                                            bool reorder, size_t scanCost) {
    size_t mark = out != nullptr ? out->size() : 0;
    bool scanKnown = scanCost != noLimit;
    Trial best{start, scanKnown ? nullptr : out, scanKnown ? scanCost : 0};
    if (!scanKnown)
        write(Order::scan, best, limit);
    bool bestWritten = !scanKnown;
    Order winner = Order::scan;
    if (reorder && changedCount > 1 && best.cost > textBytes) {
        Order other = changedCount <= reorderedCells ? Order::cheapestFirst : Order::byColours;
        // Where screen order was only costed, groups of colours go out as tried.
        Trial trial{start, scanKnown && other == Order::byColours ? out : nullptr};
        write(other, trial, best.cost < limit ? best.cost : limit);
        if (trial.cost < best.cost) {
            best = trial;
            winner = other;
            bestWritten = trial.out != nullptr;
        }
    }
    if (!bestWritten && out != nullptr) {
        out->keep(mark);
        best = Trial{start, out};
        write(winner, best, noLimit);
    }
    return best;
}

// The first frame after the window was cleared. Where the screen fills the
// window, the clear is in the attribute that makes the frame shortest in
// screen order, of those it uses most (one whose cells' text alone costs more than the shortest
// found is not tried); around a smaller screen the window is cleared in the
// terminal's own colours and the screen written whole.
void FrameWriter::clearFirst(const Cell* frame, OutputBytes& out) {
    if (windowColumns > screenColumns || windowRows > place.rows) {
        Cursor start{
            cursor.row, cursor.column, {resetForeground(colours), resetBackground(colours)}};
        if (cursor.pen.foreground != start.pen.foreground ||
            cursor.pen.background != start.pen.background)
            out += "\x1b[0m";
        out += eraseWindow;
        for (Look& look : shown)
            look = unknownLook;
        findChanges(nullptr);
        return commit(chooseOrder(start, &out, noLimit, true));
    }
    int uses[256] = {};
    size_t allTextBytes = 0, blankBytes[16] = {};
    for (int i = 0; i < place.rows * screenColumns; ++i) {
        ++uses[attributeOf(frame[i])];
        allTextBytes += textBytesOf(looks[i]);
        if (looks[i] == makeLook(' ', noForeground, backgroundOf(looks[i])))
            blankBytes[backgroundOf(looks[i])] += textBytesOf(looks[i]);
    }
    int bestAttribute = -1;
    size_t bestCost = 0, bestClearCost = 0;
    for (int candidate = 0; candidate < clearCandidates; ++candidate) {
        int most = 0;
        for (int attribute = 1; attribute < 256; ++attribute)
            most = uses[attribute] > uses[most] ? attribute : most;
        if (uses[most] == 0)
            break;
        uses[most] = 0;
        uint8_t clearAttribute = static_cast<uint8_t>(most);
        Trial clear{cursor};
        clearIn(clearAttribute, clear);
        size_t least = clear.cost + allTextBytes - blankBytes[backgroundOf(shown[0])];
        if (bestAttribute >= 0 && least >= bestCost)
            continue;
        findChanges(nullptr);
        size_t cost =
            clear.cost + chooseOrder(clear.cursor, nullptr,
                                     bestAttribute >= 0 ? bestCost - clear.cost : noLimit, false)
                             .cost;
        if (bestAttribute < 0 || cost < bestCost) {
            bestAttribute = clearAttribute;
            bestCost = cost;
            bestClearCost = clear.cost;
        }
    }
    Trial clear{cursor, &out};
    clearIn(static_cast<uint8_t>(bestAttribute), clear);
    findChanges(nullptr);
    commit(chooseOrder(clear.cursor, &out, noLimit, true, bestCost - bestClearCost));
}

void FrameWriter::commit(const Trial& trial) {
    cursor = trial.cursor;
    for (int k = 0; k < changedCount; ++k)
        shown[changed[k]] = looks[changed[k]];
    screenKnown = true;
    cleared = false;
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, OutputBytes& out) {
    Span rows[screenRows];
    looksOf(frame, set, rows);
    if (!screenKnown)
        return clearFirst(frame, out);
    findChanges(cleared ? nullptr : rows);
    commit(chooseOrder(cursor, &out, noLimit, true));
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
