#include "platform/terminal/frame_writer.h"

#include <cstring>

namespace terminal {
namespace {

// ANSI numbers its eight colours red-green-blue from bit 0 up, VGA
// blue-green-red; the bright half is the same order in both.
constexpr int ansiColourOfVga[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Rgb {
    int red, green, blue;
};

constexpr Rgb vgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

constexpr int lastColumn = screenColumns - 1;

void appendNumber(std::string& out, int number) {
    out += std::to_string(number);
}

void appendColour(std::string& out, ColourDepth depth, int colour, bool isBackground) {
    if (depth == ColourDepth::trueColour) {
        const Rgb& rgb = vgaPalette[colour];
        out += isBackground ? "48;2;" : "38;2;";
        appendNumber(out, rgb.red);
        out += ';';
        appendNumber(out, rgb.green);
        out += ';';
        appendNumber(out, rgb.blue);
        return;
    }
    int base = colour < 8 ? (isBackground ? 40 : 30) : (isBackground ? 100 : 90);
    appendNumber(out, base + ansiColourOfVga[colour & 7]);
}

std::string absoluteMove(int row, int column) {
    std::string move = "\x1b[";
    if (row != 0 || column != 0)
        move += std::to_string(row + 1);
    if (column != 0)
        move += ';' + std::to_string(column + 1);
    return move + 'H';
}

std::string relativeMove(int distance, char direction) {
    std::string move = "\x1b[";
    if (distance != 1)
        move += std::to_string(distance);
    return move + direction;
}

uint8_t characterOf(Cell cell) {
    return static_cast<uint8_t>(cell & 0xFF);
}
uint8_t attributeOf(Cell cell) {
    return static_cast<uint8_t>(cell >> 8);
}

} // namespace

FrameWriter::FrameWriter(ColourDepth colours, GlyphEncoding encoding)
    : colours(colours), encoding(encoding), shown{}, screenKnown(false), cursorRow(-1),
      cursorColumn(-1), foreground(-1), background(-1) {}

void FrameWriter::forgetScreen() {
    screenKnown = false;
    forgetCursor();
}

void FrameWriter::forgetCursor() {
    cursorRow = cursorColumn = -1;
    foreground = background = -1;
}

void FrameWriter::setColours(uint8_t attribute, std::string& out) {
    int wantedForeground = attribute & 0x0F;
    int wantedBackground = attribute >> 4;
    if (wantedForeground == foreground && wantedBackground == background)
        return;
    out += "\x1b[";
    // From an unknown state the reset also clears bold, underline and the like
    // that the shell may have left on.
    bool fromUnknown = foreground < 0 || background < 0;
    if (fromUnknown)
        out += "0;";
    if (fromUnknown || wantedForeground != foreground) {
        appendColour(out, colours, wantedForeground, false);
        if (fromUnknown || wantedBackground != background)
            out += ';';
    }
    if (fromUnknown || wantedBackground != background)
        appendColour(out, colours, wantedBackground, true);
    out += 'm';
    foreground = wantedForeground;
    background = wantedBackground;
}

void FrameWriter::moveCursor(int row, int column, std::string& out) {
    moveCursorOnScreen(row, column, nullptr, GlyphSet::program, out);
}

// Of the ways to get there the shortest: an absolute move, a relative one, a
// carriage return, or writing again the unchanged cells in between when they
// are in the colours already set.
void FrameWriter::moveCursorOnScreen(int row, int column, const Cell* frame, GlyphSet set,
                                     std::string& out) {
    if (row == cursorRow && column == cursorColumn)
        return;
    std::string best = absoluteMove(row, column);
    if (row == cursorRow) {
        std::string relative = column > cursorColumn ? relativeMove(column - cursorColumn, 'C')
                                                     : relativeMove(cursorColumn - column, 'D');
        if (relative.size() < best.size())
            best = relative;
        if (column == 0 && best.size() > 1)
            best = "\r";
        if (frame != nullptr && screenKnown && column > cursorColumn) {
            std::string rewrite;
            for (int i = row * screenColumns + cursorColumn; i < row * screenColumns + column;
                 ++i) {
                Cell cell = frame[i];
                if (shown[i] != cell || (cell >> 8 & 0x0F) != foreground ||
                    (cell >> 12) != background || rewrite.size() >= best.size()) {
                    rewrite.clear();
                    break;
                }
                rewrite += glyphText(characterOf(cell), set, encoding);
            }
            if (!rewrite.empty() && rewrite.size() < best.size())
                best = rewrite;
        }
    }
    out += best;
    cursorRow = row;
    cursorColumn = column;
}

void FrameWriter::writeCell(int index, Cell cell, GlyphSet set, std::string& out) {
    setColours(attributeOf(cell), out);
    out += glyphText(characterOf(cell), set, encoding);
    shown[index] = cell;
    // Past the last column the terminal waits to wrap, or moves on in a wider
    // window: either way the next cell needs an absolute move.
    if (cursorColumn == lastColumn)
        cursorRow = cursorColumn = -1;
    else
        ++cursorColumn;
}

void FrameWriter::clearScreen(Cell blank, std::string& out) {
    setColours(attributeOf(blank), out);
    out += "\x1b[2J";
    for (Cell& cell : shown)
        cell = blank;
    screenKnown = true;
}

void FrameWriter::writeFrame(const Cell* frame, GlyphSet set, std::string& out) {
    for (int i = 0; i < screenCells; ++i) {
        if (screenKnown && shown[i] == frame[i])
            continue;
        moveCursorOnScreen(i / screenColumns, i % screenColumns, frame, set, out);
        writeCell(i, frame[i], set, out);
    }
    screenKnown = true;
}

void FrameWriter::writeLines(const Cell* cells, int rows, int windowColumns, GlyphSet set,
                             std::string& out) {
    int columns = windowColumns < screenColumns ? windowColumns : screenColumns;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            Cell cell = cells[row * screenColumns + column];
            setColours(attributeOf(cell), out);
            out += glyphText(characterOf(cell), set, encoding);
        }
        out += "\x1b[0m\r\n";
        foreground = background = -1;
    }
    forgetScreen();
}

} // namespace terminal
