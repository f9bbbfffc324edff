// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/frame_writer.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace terminal {
namespace {

constexpr int minimumRows = screenRows - 1;
constexpr int lastRowStart = (screenRows - 1) * screenColumns;
// The texture that fills every screen where nothing else stands.
constexpr Cell backgroundTexture = attrWhiteOnLightBlue << 8 | glyphLightShade;

constexpr uint32_t unknownLook = 0xFFFFFFFF;
constexpr int noForeground = 0xFF;
constexpr int glyphsPerSet = 256;
constexpr int trackGlyph = 2 * glyphsPerSet;

// Light grey on black, which monochrome shows as plain text.
constexpr uint8_t plainMonochrome = attrLightGreyOnBlack;

// The first frame tries a clear in each of the two attributes it uses most.
constexpr int clearCandidates = 2;
// Up to this many changed cells the writer also tries another order.
constexpr int reorderedCells = 8;

constexpr const char* eraseWindow = "\x1b[2J";
constexpr const char* lineFeeds = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
constexpr const char* backspaces = "\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b\b";

uint32_t makeLook(int glyph, int foreground, int background) {
    return static_cast<uint32_t>(glyph) << 16 | static_cast<uint32_t>(foreground) << 8 |
           static_cast<uint32_t>(background);
}
int glyphOf(uint32_t look) {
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

const char* glyphTextById(int glyph, GlyphEncoding encoding) {
    if (glyph == trackGlyph)
        return scrollBarTrackText(encoding);
    return glyphText(static_cast<uint8_t>(glyph % glyphsPerSet),
                     glyph < glyphsPerSet ? GlyphSet::program : GlyphSet::standard, encoding);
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
    bool texture = true;
    bool blank = true;
    for (int i = lastRowStart; i < screenCells; ++i) {
        texture = texture && screen[i] == backgroundTexture;
        uint8_t character = characterOf(screen[i]);
        blank = blank && (character == 0x00 || character == glyphSpace || character == 0xFF);
    }
    return texture || blank;
}

// A few bytes of output, built without the heap: a move, a colour change.
struct FrameWriter::Piece {
    char bytes[48];
    size_t size = 0;
    Piece& add(const char* text, size_t length) {
        memcpy(bytes + size, text, length);
        size += length;
        return *this;
    }
    Piece& add(int number) {
        size = static_cast<size_t>(std::to_chars(bytes + size, bytes + sizeof bytes, number).ptr -
                                   bytes);
        return *this;
    }
    // A control sequence with one number, left out where it is the default.
    static Piece sequence(int number, int omitted, char final) {
        Piece piece;
        piece.add("\x1b[", 2);
        if (number != omitted)
            piece.add(number);
        return piece.add(&final, 1);
    }
};

FrameWriter::FrameWriter(ColourDepth colours, GlyphEncoding encoding)
    : colours(colours), encoding(encoding), shown{}, written{} {
    // Each glyph is named by the first one that the terminal shows alike.
    std::unordered_map<std::string, uint16_t> firstWithText;
    for (int glyph = 0; glyph <= trackGlyph; ++glyph) {
        glyphTexts[glyph] = glyphTextById(glyph, encoding);
        glyphBytes[glyph] = static_cast<uint8_t>(strlen(glyphTexts[glyph]));
        blankGlyph[glyph] = strcmp(glyphTexts[glyph], " ") == 0;
        auto entry = firstWithText.emplace(glyphTexts[glyph], static_cast<uint16_t>(glyph));
        if (glyph < trackGlyph)
            sameGlyph[glyph / glyphsPerSet][glyph % glyphsPerSet] = entry.first->second;
    }
    for (int attribute = 0; attribute < 256; ++attribute)
        shownAttributes[attribute] = shownAttribute(colours, static_cast<uint8_t>(attribute));
    for (int colour = 0; colour < 32; ++colour)
        appendColourParameters(colourParameters[colour / 16][colour % 16], colours, colour % 16,
                               colour >= 16);
}

void FrameWriter::setWindow(int columns, int rows) {
    windowColumns = columns;
    windowRows = rows;
    place = placeScreen(columns, rows);
    forgetScreen();
}

// Most cells of a frame need no change: they are decided before any text.
void FrameWriter::colourChange(int wantedForeground, int wantedBackground, bool shownForeground,
                               Pen& state, Piece& text) const {
    text.size = 0;
    bool known = state.foreground >= 0 && state.background >= 0;
    if (known && wantedBackground == state.background &&
        (!shownForeground || wantedForeground == state.foreground))
        return;
    auto add = [&text](const std::string& parameter) {
        text.add(";", text.size > 2 ? 1 : 0).add(parameter.data(), parameter.size());
    };
    text.add("\x1b[", 2);
    // From an unknown state the reset also clears bold, underline and the like
    // that the shell may have left on.
    if (!known) {
        text.add("0", 1);
        state = Pen{resetForeground(colours), resetBackground(colours)};
    }
    if (shownForeground && wantedForeground != state.foreground)
        add(colourParameters[0][state.foreground = wantedForeground]);
    if (wantedBackground != state.background)
        add(colourParameters[1][state.background = wantedBackground]);
    text.size = text.size == 2 ? 0 : text.add("m", 1).size;
}

void FrameWriter::setColours(uint8_t attribute, OutputBytes& out) {
    attribute = shownAttributes[attribute];
    Piece text;
    colourChange(attribute & 0x0F, attribute >> 4, true, cursor.pen, text);
    out.append(text.bytes, text.size);
}

// A light shade in the column below an up arrow, in the arrow's colours, with
// nothing but shades and the thumb's blocks between, is a scroll bar's track.
// The looks of a row are worked out again only where its cells changed.
void FrameWriter::looksOf(const Cell* frame, GlyphSet set, Look* looks) {
    const uint16_t* glyphs = sameGlyph[set == GlyphSet::program ? 0 : 1];
    bool arrowIn[screenColumns] = {};
    for (int row = 0; row < screenRows; ++row) {
        const Cell* cells = frame + row * screenColumns;
        Cell* last = lastFrame + row * screenColumns;
        if (glyphs != lastGlyphs || memcmp(cells, last, screenColumns * sizeof(Cell)) != 0) {
            arrowInRow[row] = false;
            for (int column = 0; column < screenColumns; ++column) {
                arrowInRow[row] = arrowInRow[row] || characterOf(cells[column]) == glyphUpArrow;
                if (glyphs == lastGlyphs && cells[column] == last[column])
                    continue;
                last[column] = cells[column];
                int glyph = glyphs[characterOf(cells[column])];
                uint8_t attribute = shownAttributes[attributeOf(cells[column])];
                rowLooks[row * screenColumns + column] = makeLook(
                    glyph, blankGlyph[glyph] ? noForeground : attribute & 0x0F, attribute >> 4);
            }
        }
        for (int column = 0; arrowInRow[row] && column < screenColumns; ++column)
            arrowIn[column] = arrowIn[column] || characterOf(cells[column]) == glyphUpArrow;
    }
    lastGlyphs = glyphs;
    memcpy(looks, rowLooks, sizeof rowLooks);
    for (int column = 0; set == GlyphSet::program && column < screenColumns; ++column) {
        int barAttribute = -1;
        for (int i = column; arrowIn[column] && i < screenCells; i += screenColumns) {
            uint8_t character = characterOf(frame[i]);
            uint8_t attribute = shownAttributes[attributeOf(frame[i])];
            if (character == glyphUpArrow) {
                barAttribute = attribute;
            } else if ((character == glyphLightShade || character == glyphFullBlock) &&
                       attribute == barAttribute) {
                if (character == glyphLightShade)
                    looks[i] = makeLook(trackGlyph, attribute & 0x0F, attribute >> 4);
            } else {
                barAttribute = -1;
            }
        }
    }
}

// Writing again the cells from one column to another on a row, which is only
// as good as a move when every one of them shows on the terminal what it is to
// show (unchanged, or written already by the order), in the colours set.
bool FrameWriter::rewrite(const Pen& pen, int row, int fromColumn, int toColumn, const Look* looks,
                          size_t limit, Piece& text) const {
    int screenRow = row - place.top;
    if (looks == nullptr || screenRow < 0 || screenRow >= place.rows)
        return false;
    for (int column = fromColumn; column < toColumn; ++column) {
        int screenColumn = column - place.left;
        int i = screenRow * screenColumns + screenColumn;
        if (screenColumn < 0 || screenColumn >= screenColumns ||
            (shown[i] != looks[i] && !written[i]) || backgroundOf(looks[i]) != pen.background ||
            (foregroundOf(looks[i]) != noForeground && foregroundOf(looks[i]) != pen.foreground))
            return false;
        text.add(glyphTexts[glyphOf(looks[i])], glyphBytes[glyphOf(looks[i])]);
        if (text.size >= limit)
            return false;
    }
    return true;
}

// The shortest way along a row to a column, from a known one or an unknown
// one (-1).
void FrameWriter::horizontalMove(const Pen& pen, int fromColumn, int row, int column,
                                 const Look* looks, size_t limit, Piece& best) const {
    best = fromColumn == column ? Piece() : Piece::sequence(column + 1, 1, 'G');
    if (fromColumn == column)
        return;
    auto consider = [&best](const Piece& move) {
        if (move.size < best.size)
            best = move;
    };
    Piece text;
    if (fromColumn >= 0 && column > fromColumn) {
        consider(Piece::sequence(column - fromColumn, 1, 'C'));
        if (rewrite(pen, row, fromColumn, column, looks, best.size < limit ? best.size : limit,
                    text))
            consider(text);
    } else if (fromColumn >= 0) {
        consider(Piece::sequence(fromColumn - column, 1, 'D'));
        if (static_cast<size_t>(fromColumn - column) < best.size)
            consider(Piece().add(backspaces, static_cast<size_t>(fromColumn - column)));
    }
    if (column == 0) {
        consider(Piece().add("\r", 1));
    } else if (fromColumn != 0) {
        Piece right = Piece::sequence(column, 1, 'C');
        consider(Piece().add("\r", 1).add(right.bytes, right.size));
        text = Piece().add("\r", 1);
        if (rewrite(pen, row, 0, column, looks, best.size, text))
            consider(text);
    }
}

// Where the terminal's output turns a line feed into two bytes, it costs two.
size_t FrameWriter::costOf(const char* bytes, size_t size) const {
    size_t cost = size;
    for (size_t i = 0; lineFeedReturns && i < size; ++i)
        cost += bytes[i] == '\n' ? 1 : 0;
    return cost;
}

// Of every way there the shortest: an absolute move; or a vertical one (an
// absolute row, up, down, line feeds) followed by a horizontal one (an
// absolute column, left, right, backspaces, a carriage return, writing cells
// again). A line feed is only ever sent to move down within the window, so it
// never scrolls.
void FrameWriter::bestMove(const Cursor& from, int row, int column, const Look* looks,
                           Piece& best) const {
    best.size = 0;
    if (row == from.row && column == from.column)
        return;
    best.add("\x1b[", 2);
    if (row != 0)
        best.add(row + 1);
    if (column != 0)
        best.add(";", 1).add(column + 1);
    best.add("H", 1);
    auto tryVertical = [&](const Piece& vertical, int alongFrom) {
        size_t verticalCost = costOf(vertical.bytes, vertical.size);
        size_t bestCost = costOf(best.bytes, best.size);
        if (verticalCost >= bestCost)
            return;
        Piece along;
        horizontalMove(from.pen, alongFrom, row, column, looks, bestCost - verticalCost, along);
        if (verticalCost + along.size < bestCost)
            best = Piece(vertical).add(along.bytes, along.size);
    };
    if (from.row < 0)
        return;
    int distance = row - from.row;
    if (distance == 0)
        return tryVertical(Piece(), from.column);
    // Line feeds only where they cost less than the absolute move.
    size_t feeds = distance > 0 ? static_cast<size_t>(distance) : 0;
    feeds = feeds * (lineFeedReturns ? 2 : 1) < best.size ? feeds : 0;
    tryVertical(Piece::sequence(row + 1, 1, 'd'), from.column);
    tryVertical(Piece::sequence(distance < 0 ? -distance : distance, 1, distance < 0 ? 'A' : 'B'),
                from.column);
    if (feeds > 0)
        tryVertical(Piece().add(lineFeeds, feeds), lineFeedReturns ? 0 : from.column);
}

void FrameWriter::moveTo(int row, int column, const Look* looks, Trial& trial) {
    Piece move;
    bestMove(trial.cursor, row, column, looks, move);
    trial.bytes.append(move.bytes, move.size);
    trial.cursor.row = row;
    trial.cursor.column = column;
}

void FrameWriter::moveCursor(int row, int column, OutputBytes& out) {
    Trial trial{cursor, {}};
    moveTo(place.top + (row < place.rows ? row : place.rows - 1), place.left + column, nullptr,
           trial);
    out.append(trial.bytes.data(), trial.bytes.size());
    cursor = trial.cursor;
}

// A blank that needs a new background takes the foreground of the cell after
// it as well, where that one is written next in the same background: one
// sequence instead of two.
void FrameWriter::writeLook(int index, Look look, Look next, Trial& trial) {
    Pen& pen = trial.cursor.pen;
    int wantedForeground = foregroundOf(look);
    int wantedBackground = backgroundOf(look);
    if (wantedForeground == noForeground &&
        (pen.foreground < 0 || pen.background < 0 || wantedBackground != pen.background) &&
        next != unknownLook && foregroundOf(next) != noForeground &&
        backgroundOf(next) == wantedBackground)
        wantedForeground = foregroundOf(next);
    Piece text;
    colourChange(wantedForeground, wantedBackground, wantedForeground != noForeground, pen, text);
    text.add(glyphTexts[glyphOf(look)], glyphBytes[glyphOf(look)]);
    trial.bytes.append(text.bytes, text.size);
    written[index] = true;
    // With wrapping off the cursor stays in the window's last column; where
    // exactly a terminal keeps it there is not certain, so it counts as unknown.
    trial.cursor.column = trial.cursor.column == windowColumns - 1 ? -1 : trial.cursor.column + 1;
}

void FrameWriter::clearIn(uint8_t attribute, Trial& trial) {
    attribute = shownAttributes[attribute];
    Piece text;
    colourChange(attribute & 0x0F, attribute >> 4, true, trial.cursor.pen, text);
    trial.bytes.append(text.bytes, text.size).append(eraseWindow);
    for (Look& look : shown)
        look = makeLook(sameGlyph[0][glyphSpace], noForeground, attribute >> 4);
    screenKnown = true;
}

void FrameWriter::clearScreen(Cell blank, OutputBytes& out) {
    Trial trial{cursor, {}};
    clearIn(attributeOf(blank), trial);
    cursor = trial.cursor;
    out.append(trial.bytes.data(), trial.bytes.size());
}

void FrameWriter::writeInScanOrder(const Look* looks, Trial& trial, size_t limit) {
    for (int k = 0; k < changedCount && trial.bytes.size() < limit; ++k) {
        int i = changed[k];
        moveTo(i, looks, trial);
        bool nextChanged =
            (i + 1) % screenColumns != 0 && k + 1 < changedCount && changed[k + 1] == i + 1;
        writeLook(i, looks[i], nextChanged ? looks[i + 1] : unknownLook, trial);
    }
}

// Each time the cell that costs the fewest bytes from where the cursor stands
// and in the colours set: the cells already in those colours go first.
void FrameWriter::writeCheapestFirst(const Look* looks, Trial& trial) {
    int cells[reorderedCells];
    int count = changedCount;
    std::copy(changed, changed + count, cells);
    for (; count > 0; --count) {
        int cheapest = 0;
        size_t leastCost = 0;
        for (int k = 0; k < count; ++k) {
            Pen state = trial.cursor.pen;
            Look look = looks[cells[k]];
            Piece colours, move;
            colourChange(foregroundOf(look), backgroundOf(look), foregroundOf(look) != noForeground,
                         state, colours);
            if (k > 0 && colours.size >= leastCost)
                continue;
            bestMove(trial.cursor, place.top + cells[k] / screenColumns,
                     place.left + cells[k] % screenColumns, looks, move);
            if (k == 0 || colours.size + move.size < leastCost) {
                cheapest = k;
                leastCost = colours.size + move.size;
            }
        }
        int i = cells[cheapest];
        moveTo(i, looks, trial);
        writeLook(i, looks[i], unknownLook, trial);
        std::copy(cells + cheapest + 1, cells + count, cells + cheapest);
    }
}

// The changed cells one group of colours after another, each group in screen
// order, the groups in the order that costs the fewest colour changes: first
// each time the one whose colours are the cheapest to set from those set. A
// blank goes with the most inked group of its background.
void FrameWriter::writeByColours(const Look* looks, Trial& trial, size_t limit) {
    constexpr int anyForeground = 16;
    constexpr int groupCount = (anyForeground + 1) * 16;
    auto keyOf = [](Look look) {
        int foreground = foregroundOf(look);
        return (foreground == noForeground ? anyForeground : foreground) * 16 + backgroundOf(look);
    };
    int inkedCells[groupCount] = {}, left[groupCount] = {}, firstCell[groupCount];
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
        if (left[key]++ == 0)
            firstCell[key] = k;
    }
    for (;;) {
        int cheapest = -1;
        size_t leastCost = 0;
        Piece text;
        auto groupColours = [&](int key, Pen& state) {
            int foreground = key / 16 == anyForeground ? noForeground : key / 16;
            colourChange(foreground, key % 16, foreground != noForeground, state, text);
        };
        for (int key = 0; key < groupCount; ++key) {
            Pen state = trial.cursor.pen;
            if (left[key] > 0 &&
                (groupColours(key, state),
                 cheapest < 0 || text.size < leastCost ||
                     (text.size == leastCost && firstCell[key] < firstCell[cheapest]))) {
                cheapest = key;
                leastCost = text.size;
            }
        }
        if (cheapest < 0)
            return;
        groupColours(cheapest, trial.cursor.pen);
        trial.bytes.append(text.bytes, text.size);
        for (int k = firstCell[cheapest]; k < changedCount; ++k) {
            if (groupOf[k] != cheapest)
                continue;
            moveTo(changed[k], looks, trial);
            writeLook(changed[k], looks[changed[k]], unknownLook, trial);
            if (trial.bytes.size() >= limit)
                return;
        }
        left[cheapest] = 0;
    }
}

// Of the orders tried, the one that costs the fewest bytes: screen order, the
// cheapest cell each time where few cells changed, by groups of colours. The
// others can only win on moves and colours: where screen order spends nothing
// but the cells' text, they are not tried.
void FrameWriter::chooseOrder(const Look* looks, const Cursor& start, Trial& best, size_t limit,
                              bool reorder) {
    changedCount = 0;
    size_t textBytes = 0;
    for (int i = 0; i < place.rows * screenColumns; ++i) {
        if (i % screenColumns == 0 &&
            memcmp(shown + i, looks + i, sizeof(Look) * screenColumns) == 0)
            i += screenColumns - 1; // a row alike, passed over at once
        else if (shown[i] != looks[i]) {
            written[i] = false;
            changed[changedCount++] = static_cast<int16_t>(i);
            textBytes += glyphBytes[glyphOf(looks[i])];
        }
    }
    best.cursor = start;
    best.bytes.clear();
    writeInScanOrder(looks, best, limit);
    for (int order = 0; reorder && order < 2 && changedCount > 1 && best.bytes.size() > textBytes;
         ++order) {
        if (order == 0 && changedCount > reorderedCells)
            continue;
        Trial& trial = trials[1 + order];
        trial.cursor = start;
        trial.bytes.clear();
        for (int k = 0; k < changedCount; ++k)
            written[changed[k]] = false;
        size_t bestCost = costOf(best.bytes.data(), best.bytes.size());
        if (order == 0)
            writeCheapestFirst(looks, trial);
        else
            writeByColours(looks, trial, std::min(bestCost, limit));
        if (costOf(trial.bytes.data(), trial.bytes.size()) < bestCost)
            std::swap(best, trial);
    }
}

// The first frame after the window was cleared. Where the screen fills the
// window, the clear is in the attribute that makes the frame shortest in
// screen order, of those it uses most (one whose cells' text alone costs more than the shortest
// found is not tried); around a smaller screen the window is cleared in the
// terminal's own colours and the screen written whole.
void FrameWriter::clearFirst(const Cell* frame, const Look* looks, OutputBytes& out) {
    Trial& best = trials[0];
    if (windowColumns > screenColumns || windowRows > place.rows) {
        Cursor start{
            cursor.row, cursor.column, {resetForeground(colours), resetBackground(colours)}};
        if (cursor.pen.foreground != start.pen.foreground ||
            cursor.pen.background != start.pen.background)
            out += "\x1b[0m";
        out += eraseWindow;
        for (Look& look : shown)
            look = unknownLook;
        chooseOrder(looks, start, best, noLimit);
        return commit(looks, out);
    }
    int uses[256] = {};
    size_t textBytes = 0, blankBytes[16] = {};
    for (int i = 0; i < place.rows * screenColumns; ++i) {
        ++uses[attributeOf(frame[i])];
        textBytes += glyphBytes[glyphOf(looks[i])];
        if (looks[i] == makeLook(sameGlyph[0][glyphSpace], noForeground, backgroundOf(looks[i])))
            blankBytes[backgroundOf(looks[i])] += glyphBytes[glyphOf(looks[i])];
    }
    Trial clear, bestClear, changes;
    int bestAttribute = -1;
    size_t bestCost = 0;
    for (int candidate = 0; candidate < clearCandidates; ++candidate) {
        int most = static_cast<int>(std::max_element(uses, uses + 256) - uses);
        if (uses[most] == 0)
            break;
        uses[most] = 0;
        // An erase fills in the background colour but not in reverse video.
        uint8_t clearAttribute = static_cast<uint8_t>(most);
        if (shownAttributes[clearAttribute] >> 4 != resetBackground(colours) &&
            colours == ColourDepth::monochrome)
            clearAttribute = plainMonochrome;
        clear = Trial{cursor, {}};
        clearIn(clearAttribute, clear);
        size_t least =
            clear.bytes.size() + textBytes - blankBytes[shownAttributes[clearAttribute] >> 4];
        if (bestAttribute >= 0 && least >= bestCost)
            continue;
        chooseOrder(looks, clear.cursor, changes,
                    bestAttribute >= 0 ? bestCost - clear.bytes.size() : noLimit, false);
        size_t cost = costOf(clear.bytes.data(), clear.bytes.size()) +
                      costOf(changes.bytes.data(), changes.bytes.size());
        if (bestAttribute < 0 || cost < bestCost) {
            bestAttribute = clearAttribute;
            bestCost = cost;
            std::swap(bestClear, clear);
        }
    }
    clearIn(static_cast<uint8_t>(bestAttribute), clear);
    chooseOrder(looks, bestClear.cursor, best, noLimit);
    out.append(bestClear.bytes.data(), bestClear.bytes.size());
    commit(looks, out);
}

void FrameWriter::commit(const Look* looks, OutputBytes& out) {
    out.append(trials[0].bytes.data(), trials[0].bytes.size());
    cursor = trials[0].cursor;
    memcpy(shown, looks, sizeof(Look) * static_cast<size_t>(place.rows * screenColumns));
    screenKnown = true;
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, OutputBytes& out) {
    Look looks[screenCells];
    looksOf(frame, set, looks);
    if (!screenKnown)
        return clearFirst(frame, looks, out);
    chooseOrder(looks, cursor, trials[0], noLimit);
    commit(looks, out);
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
