// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/frame_writer.h"

#include <cstring>
#include <unordered_map>

namespace terminal {
namespace {

constexpr int minimumRows = screenRows - 1;
constexpr int lastRowStart = (screenRows - 1) * screenColumns;
// The texture that fills every screen where nothing else stands.
constexpr Cell backgroundTexture = 0x9FB0;

constexpr uint32_t unknownLook = 0xFFFFFFFF;
constexpr int noForeground = 0xFF;
constexpr int glyphsPerSet = 256;
constexpr int trackGlyph = 2 * glyphsPerSet;

constexpr uint8_t spaceCode = 0x20;
constexpr uint8_t upArrow = 0x18;
constexpr uint8_t lightShade = 0xB0;
constexpr uint8_t fullBlock = 0xDB;

// Light grey on black, which monochrome shows as plain text.
constexpr uint8_t plainMonochrome = 0x07;

// The first frame tries a clear in each of the attributes it uses most.
constexpr int clearCandidates = 8;
// Up to this many changed cells the writer also tries another order.
constexpr int reorderedCells = 32;

constexpr const char* eraseWindow = "\x1b[2J";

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

// A control sequence with one number, left out where it is the default.
std::string sequence(int number, int omitted, char final) {
    std::string text = "\x1b[";
    if (number != omitted)
        text += std::to_string(number);
    return text + final;
}

std::string absoluteMove(int row, int column) {
    std::string move = "\x1b[";
    if (row != 0)
        move += std::to_string(row + 1);
    if (column != 0)
        move += ';' + std::to_string(column + 1);
    return move + 'H';
}

const char* glyphTextById(int glyph, GlyphEncoding encoding) {
    if (glyph == trackGlyph)
        return scrollBarTrackText(encoding);
    return glyphText(static_cast<uint8_t>(glyph % glyphsPerSet),
                     glyph < glyphsPerSet ? GlyphSet::program : GlyphSet::standard, encoding);
}

bool isBlank(const char* text) {
    return strcmp(text, " ") == 0;
}

bool isBlankCode(uint8_t character) {
    return character == 0x00 || character == spaceCode || character == 0xFF;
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
        blank = blank && isBlankCode(characterOf(screen[i]));
    }
    return texture || blank;
}

FrameWriter::FrameWriter(ColourDepth colours, GlyphEncoding encoding)
    : colours(colours), encoding(encoding), shown{} {
    // Each glyph is named by the first one that the terminal shows alike.
    std::unordered_map<std::string, uint16_t> firstWithText;
    for (int glyph = 0; glyph < trackGlyph; ++glyph) {
        auto entry =
            firstWithText.emplace(glyphTextById(glyph, encoding), static_cast<uint16_t>(glyph));
        sameGlyph[glyph / glyphsPerSet][glyph % glyphsPerSet] = entry.first->second;
    }
}

void FrameWriter::setWindow(int columns, int rows) {
    windowColumns = columns;
    windowRows = rows;
    place = placeScreen(columns, rows);
    forgetScreen();
}

void FrameWriter::forgetScreen() {
    screenKnown = false;
    forgetCursor();
}

void FrameWriter::forgetCursor() {
    cursorRow = cursorColumn = -1;
    pen = Pen{};
}

std::string FrameWriter::colourChange(int wantedForeground, int wantedBackground,
                                      bool shownForeground, Pen& state) const {
    // Most cells of a frame need no change: they are decided without building
    // any text.
    bool known = state.foreground >= 0 && state.background >= 0;
    if (known && wantedBackground == state.background &&
        (!shownForeground || wantedForeground == state.foreground))
        return {};
    std::string parameters;
    auto add = [&parameters](const std::string& parameter) {
        if (!parameters.empty())
            parameters += ';';
        parameters += parameter;
    };
    // From an unknown state the reset also clears bold, underline and the like
    // that the shell may have left on.
    if (state.foreground < 0 || state.background < 0) {
        add("0");
        state = Pen{resetForeground(colours), resetBackground(colours)};
    }
    if (shownForeground && wantedForeground != state.foreground) {
        std::string colour;
        appendColourParameters(colour, colours, wantedForeground, false);
        add(colour);
        state.foreground = wantedForeground;
    }
    if (wantedBackground != state.background) {
        std::string colour;
        appendColourParameters(colour, colours, wantedBackground, true);
        add(colour);
        state.background = wantedBackground;
    }
    return parameters.empty() ? parameters : "\x1b[" + parameters + 'm';
}

void FrameWriter::selectColours(int wantedForeground, int wantedBackground, bool shownForeground,
                                std::string& out) {
    out += colourChange(wantedForeground, wantedBackground, shownForeground, pen);
}

void FrameWriter::setColours(uint8_t attribute, std::string& out) {
    attribute = shownAttribute(colours, attribute);
    selectColours(attribute & 0x0F, attribute >> 4, true, out);
}

const char* FrameWriter::textOf(Look look) const {
    return glyphTextById(glyphOf(look), encoding);
}

// A light shade in the column below an up arrow, in the arrow's colours, with
// nothing but shades and the thumb's blocks between, is a scroll bar's track.
void FrameWriter::looksOf(const Cell* frame, GlyphSet set, Look* looks) const {
    int setIndex = set == GlyphSet::program ? 0 : 1;
    for (int i = 0; i < screenCells; ++i) {
        int glyph = sameGlyph[setIndex][characterOf(frame[i])];
        uint8_t attribute = shownAttribute(colours, attributeOf(frame[i]));
        int shownForeground =
            isBlank(glyphTextById(glyph, encoding)) ? noForeground : attribute & 0x0F;
        looks[i] = makeLook(glyph, shownForeground, attribute >> 4);
    }
    if (set != GlyphSet::program)
        return;
    for (int column = 0; column < screenColumns; ++column) {
        int barAttribute = -1;
        for (int row = 0; row < screenRows; ++row) {
            int i = row * screenColumns + column;
            uint8_t character = characterOf(frame[i]);
            uint8_t attribute = shownAttribute(colours, attributeOf(frame[i]));
            if (character == upArrow) {
                barAttribute = attribute;
            } else if ((character == lightShade || character == fullBlock) &&
                       attribute == barAttribute) {
                if (character == lightShade)
                    looks[i] = makeLook(trackGlyph, attribute & 0x0F, attribute >> 4);
            } else {
                barAttribute = -1;
            }
        }
    }
}

// Writing again the cells from one column to another on a row, which is only
// as good as a move when every one of them shows on the terminal what it is to
// show, in the colours already set.
bool FrameWriter::rewrite(int row, int fromColumn, int toColumn, const Look* looks, size_t limit,
                          std::string& text) const {
    if (looks == nullptr)
        return false;
    int screenRow = row - place.top;
    if (screenRow < 0 || screenRow >= place.rows)
        return false;
    text.clear();
    for (int column = fromColumn; column < toColumn; ++column) {
        int screenColumn = column - place.left;
        if (screenColumn < 0 || screenColumn >= screenColumns)
            return false;
        int i = screenRow * screenColumns + screenColumn;
        Look look = looks[i];
        if (shown[i] != look || backgroundOf(look) != pen.background)
            return false;
        int wanted = foregroundOf(look);
        if (wanted != noForeground && wanted != pen.foreground)
            return false;
        text += textOf(look);
        if (text.size() >= limit)
            return false;
    }
    return true;
}

// The shortest way along a row to a column, from a known one or an unknown
// one (-1).
std::string FrameWriter::horizontalMove(int fromColumn, int row, int column, const Look* looks,
                                        size_t limit) const {
    if (fromColumn == column)
        return "";
    std::string best = sequence(column + 1, 1, 'G');
    auto consider = [&best](const std::string& move) {
        if (move.size() < best.size())
            best = move;
    };
    std::string text;
    if (fromColumn >= 0 && column > fromColumn) {
        consider(sequence(column - fromColumn, 1, 'C'));
        if (rewrite(row, fromColumn, column, looks, best.size() < limit ? best.size() : limit,
                    text))
            consider(text);
    } else if (fromColumn >= 0) {
        consider(sequence(fromColumn - column, 1, 'D'));
        if (static_cast<size_t>(fromColumn - column) < best.size())
            consider(std::string(static_cast<size_t>(fromColumn - column), '\b'));
    }
    if (column == 0) {
        consider("\r");
    } else if (fromColumn != 0) {
        consider("\r" + sequence(column, 1, 'C'));
        if (rewrite(row, 0, column, looks, best.size() - 1, text))
            consider("\r" + text);
    }
    return best;
}

// Of every way there the shortest: an absolute move; or a vertical one (an
// absolute row, up, down, line feeds) followed by a horizontal one (an
// absolute column, left, right, backspaces, a carriage return, writing cells
// again). A line feed is only ever sent to move down within the window, so it
// never scrolls; where the terminal's output turns it into two bytes it costs
// two.
size_t FrameWriter::costOf(const std::string& bytes) const {
    size_t cost = bytes.size();
    if (lineFeedReturns) {
        for (char byte : bytes)
            cost += byte == '\n' ? 1 : 0;
    }
    return cost;
}

std::string FrameWriter::bestMove(int row, int column, const Look* looks) const {
    if (row == cursorRow && column == cursorColumn)
        return "";
    std::string best = absoluteMove(row, column);
    if (cursorRow >= 0) {
        struct Vertical {
            std::string move;
            int column;
        };
        Vertical options[3];
        int count = 0;
        int distance = row - cursorRow;
        if (distance == 0) {
            options[count++] = {"", cursorColumn};
        } else {
            options[count++] = {sequence(row + 1, 1, 'd'), cursorColumn};
            if (distance > 0) {
                options[count++] = {sequence(distance, 1, 'B'), cursorColumn};
                if (costOf(std::string(static_cast<size_t>(distance), '\n')) < best.size())
                    options[count++] = {std::string(static_cast<size_t>(distance), '\n'),
                                        lineFeedReturns ? 0 : cursorColumn};
            } else {
                options[count++] = {sequence(-distance, 1, 'A'), cursorColumn};
            }
        }
        for (int i = 0; i < count; ++i) {
            const Vertical& vertical = options[i];
            size_t verticalCost = costOf(vertical.move);
            size_t bestCost = costOf(best);
            if (verticalCost >= bestCost)
                continue;
            std::string move = vertical.move + horizontalMove(vertical.column, row, column, looks,
                                                              bestCost - verticalCost);
            if (costOf(move) < bestCost)
                best = move;
        }
    }
    return best;
}

void FrameWriter::moveTo(int row, int column, const Look* looks, std::string& out) {
    out += bestMove(row, column, looks);
    cursorRow = row;
    cursorColumn = column;
}

void FrameWriter::moveCursor(int row, int column, std::string& out) {
    if (row >= place.rows)
        row = place.rows - 1;
    moveTo(place.top + row, place.left + column, nullptr, out);
}

// A blank that needs a new background takes the foreground of the cell after
// it as well, where that one is written next in the same background: one
// sequence instead of two.
void FrameWriter::writeLook(int index, Look look, Look next, std::string& out) {
    int wantedForeground = foregroundOf(look);
    int wantedBackground = backgroundOf(look);
    bool changesColours =
        pen.foreground < 0 || pen.background < 0 || wantedBackground != pen.background;
    if (wantedForeground == noForeground && changesColours && next != unknownLook &&
        foregroundOf(next) != noForeground && backgroundOf(next) == wantedBackground)
        wantedForeground = foregroundOf(next);
    selectColours(wantedForeground, wantedBackground, wantedForeground != noForeground, out);
    out += textOf(look);
    shown[index] = look;
    // With wrapping off the cursor stays in the window's last column; where
    // exactly a terminal keeps it there is not certain, so it counts as unknown.
    if (cursorColumn == windowColumns - 1)
        cursorColumn = -1;
    else
        ++cursorColumn;
}

void FrameWriter::clearIn(uint8_t attribute, std::string& out) {
    setColours(attribute, out);
    out += eraseWindow;
    int background = shownAttribute(colours, attribute) >> 4;
    for (Look& look : shown)
        look = makeLook(sameGlyph[0][spaceCode], noForeground, background);
    screenKnown = true;
}

void FrameWriter::clearScreen(Cell blank, std::string& out) {
    clearIn(attributeOf(blank), out);
}

void FrameWriter::writeInScanOrder(const Look* looks, std::string& out, size_t limit) {
    for (int row = 0; row < place.rows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            int i = row * screenColumns + column;
            if (shown[i] == looks[i])
                continue;
            moveTo(place.top + row, place.left + column, looks, out);
            Look next = column + 1 < screenColumns && shown[i + 1] != looks[i + 1] ? looks[i + 1]
                                                                                   : unknownLook;
            writeLook(i, looks[i], next, out);
            if (out.size() >= limit)
                return;
        }
    }
}

// Each time the cell that costs the fewest bytes from where the cursor stands
// and in the colours set: the cells already in those colours go first.
void FrameWriter::writeCheapestFirst(const Look* looks, int* cells, int count, std::string& out) {
    while (count > 0) {
        int cheapest = 0;
        size_t leastCost = 0;
        for (int k = 0; k < count; ++k) {
            int i = cells[k];
            Pen state = pen;
            int wantedForeground = foregroundOf(looks[i]);
            size_t cost =
                bestMove(place.top + i / screenColumns, place.left + i % screenColumns, looks)
                    .size() +
                colourChange(wantedForeground, backgroundOf(looks[i]),
                             wantedForeground != noForeground, state)
                    .size();
            if (k == 0 || cost < leastCost) {
                cheapest = k;
                leastCost = cost;
            }
        }
        int i = cells[cheapest];
        moveTo(place.top + i / screenColumns, place.left + i % screenColumns, looks, out);
        writeLook(i, looks[i], unknownLook, out);
        for (int k = cheapest; k + 1 < count; ++k)
            cells[k] = cells[k + 1];
        --count;
    }
}

// The changed cells one group of colours after another, each group in screen
// order, the groups in the order that costs the fewest colour changes: first
// each time the one whose colours are the cheapest to set from those set. A
// blank goes with the cells of its background that show a foreground.
void FrameWriter::writeByColours(const Look* looks, std::string& out, size_t limit) {
    constexpr int anyForeground = 16;
    constexpr int groupCount = (anyForeground + 1) * 16;
    auto keyOf = [](int foreground, int background) {
        return (foreground == noForeground ? anyForeground : foreground) * 16 + background;
    };
    int shownCells = place.rows * screenColumns;
    int inkedCells[groupCount] = {};
    for (int i = 0; i < shownCells; ++i) {
        if (shown[i] != looks[i] && foregroundOf(looks[i]) != noForeground)
            ++inkedCells[keyOf(foregroundOf(looks[i]), backgroundOf(looks[i]))];
    }
    int16_t groupOf[screenCells];
    int left[groupCount] = {};
    int firstCell[groupCount];
    for (int i = 0; i < shownCells; ++i) {
        groupOf[i] = -1;
        if (shown[i] == looks[i])
            continue;
        int background = backgroundOf(looks[i]);
        int key = keyOf(foregroundOf(looks[i]), background);
        if (foregroundOf(looks[i]) == noForeground) {
            for (int foreground = 0; foreground < anyForeground; ++foreground) {
                int inked = keyOf(foreground, background);
                if (inkedCells[inked] > 0 &&
                    (key / 16 == anyForeground || inkedCells[inked] > inkedCells[key]))
                    key = inked;
            }
        }
        groupOf[i] = static_cast<int16_t>(key);
        if (left[key]++ == 0)
            firstCell[key] = i;
    }
    for (;;) {
        int cheapest = -1;
        size_t leastCost = 0;
        for (int key = 0; key < groupCount; ++key) {
            if (left[key] == 0)
                continue;
            Pen state = pen;
            int foreground = key / 16 == anyForeground ? noForeground : key / 16;
            size_t cost =
                colourChange(foreground, key % 16, foreground != noForeground, state).size();
            if (cheapest < 0 || cost < leastCost ||
                (cost == leastCost && firstCell[key] < firstCell[cheapest])) {
                cheapest = key;
                leastCost = cost;
            }
        }
        if (cheapest < 0)
            return;
        int foreground = cheapest / 16 == anyForeground ? noForeground : cheapest / 16;
        selectColours(foreground, cheapest % 16, foreground != noForeground, out);
        for (int i = firstCell[cheapest]; i < shownCells; ++i) {
            if (groupOf[i] != cheapest)
                continue;
            moveTo(place.top + i / screenColumns, place.left + i % screenColumns, looks, out);
            writeLook(i, looks[i], unknownLook, out);
            groupOf[i] = -1;
            if (out.size() >= limit)
                return;
        }
        left[cheapest] = 0;
    }
}

// Of the orders tried, the one that costs the fewest bytes: screen order, the
// cheapest cell each time where few cells changed, by groups of colours.
void FrameWriter::writeChanges(const Look* looks, std::string& out, size_t limit) {
    int changed[reorderedCells];
    int count = 0;
    for (int i = 0; i < place.rows * screenColumns; ++i) {
        if (shown[i] != looks[i]) {
            if (count < reorderedCells)
                changed[count] = i;
            ++count;
        }
    }
    FrameWriter best = *this;
    std::string bestBytes;
    size_t budget = limit == noLimit ? noLimit : limit > out.size() ? limit - out.size() : 0;
    best.writeInScanOrder(looks, bestBytes, budget);
    if (count > 1 && count <= reorderedCells) {
        FrameWriter reordered = *this;
        std::string bytes;
        reordered.writeCheapestFirst(looks, changed, count, bytes);
        if (costOf(bytes) < costOf(bestBytes)) {
            best = reordered;
            bestBytes = bytes;
        }
    }
    if (count > 1) {
        FrameWriter grouped = *this;
        std::string bytes;
        grouped.writeByColours(looks, bytes,
                               costOf(bestBytes) < budget ? costOf(bestBytes) : budget);
        if (costOf(bytes) < costOf(bestBytes)) {
            best = grouped;
            bestBytes = bytes;
        }
    }
    *this = best;
    out += bestBytes;
    screenKnown = true;
}

// The first frame after the window was cleared. Where the screen fills the
// window, the clear is in the attribute that makes the frame shortest, of
// those it uses most; around a smaller screen the window is cleared in the
// terminal's own colours and the screen written whole.
void FrameWriter::clearFirst(const Cell* frame, const Look* looks, std::string& out) {
    if (windowColumns > screenColumns || windowRows > place.rows) {
        if (pen.foreground != resetForeground(colours) ||
            pen.background != resetBackground(colours))
            out += "\x1b[0m";
        pen = Pen{resetForeground(colours), resetBackground(colours)};
        out += eraseWindow;
        for (Look& look : shown)
            look = unknownLook;
        writeChanges(looks, out);
        return;
    }
    int uses[256] = {};
    for (int i = 0; i < place.rows * screenColumns; ++i)
        ++uses[attributeOf(frame[i])];
    std::string best;
    FrameWriter bestWriter = *this;
    bool found = false;
    for (int candidate = 0; candidate < clearCandidates; ++candidate) {
        int most = 0;
        for (int attribute = 1; attribute < 256; ++attribute) {
            if (uses[attribute] > uses[most])
                most = attribute;
        }
        if (uses[most] == 0)
            break;
        uses[most] = 0;
        // An erase fills in the background colour but not in reverse video.
        uint8_t clearAttribute = static_cast<uint8_t>(most);
        if (shownAttribute(colours, clearAttribute) >> 4 != resetBackground(colours) &&
            colours == ColourDepth::monochrome)
            clearAttribute = plainMonochrome;
        FrameWriter trial = *this;
        std::string bytes;
        trial.clearIn(clearAttribute, bytes);
        trial.writeChanges(looks, bytes, found ? costOf(best) : noLimit);
        if (!found || costOf(bytes) < costOf(best)) {
            best = bytes;
            bestWriter = trial;
            found = true;
        }
    }
    *this = bestWriter;
    out += best;
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, std::string& out) {
    Look looks[screenCells];
    looksOf(frame, set, looks);
    if (screenKnown)
        writeChanges(looks, out);
    else
        clearFirst(frame, looks, out);
}

void FrameWriter::writeLines(const Cell* cells, int rows, int windowWidth, GlyphSet set,
                             std::string& out) {
    int columns = windowWidth < screenColumns ? windowWidth : screenColumns;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Cell cell = cells[row * screenColumns + column];
            setColours(attributeOf(cell), out);
            out += glyphText(characterOf(cell), set, encoding);
        }
        out += "\x1b[0m\r\n";
        pen = Pen{};
    }
    forgetScreen();
}

} // namespace terminal
