// Bytes that the terminal backend writes for the saved-game chooser: its first
// frame, and the change when the selection moves from line 1 to line 2, against
// the least that any writer needs for the cells that change.
#include "app/globals.h"
#include "app/screens.h"
#include "platform/scripted/scripted.h"
#include "platform/terminal/frame_writer.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Runs the real chooser twice against scripted mouse input and keeps the display as each run
// leaves it. Both frames then go through one FrameWriter per terminal setting, and the bytes it
// produces are counted beside a computed minimum. The chooser draws through the two globals
// defined here, so both runs share them. The saves must exist in the current directory before the
// first run, since the chooser ends the program when it finds none.
Screen theScreen;
Mouse theMouse;

namespace {

using terminal::ColourDepth;
using terminal::FrameWriter;
using terminal::GlyphEncoding;
using terminal::GlyphSet;

using Frame = std::vector<Cell>;

constexpr int savedGames = 5;
constexpr int descriptionBytes = 80;
// Must reach past the inventory: 20 slots of 2 bytes from offset 617 end at byte 656.
constexpr int saveFileBytes = 1200;
constexpr int inventoryOffset = 617;
constexpr int quietReads = 20;
// Row 25 is below the list, which covers rows 2 to 24, and column 1 is left of both list and
// buttons, so a pointer here touches no widget.
constexpr int outsideRow = 25;
constexpr int outsideColumn = 1;
constexpr int secondLineRow = 4;
constexpr int secondLineColumn = 14;
constexpr int pressReads = 5;

// Numbers the files from 1 without a gap, because the chooser's scan stops at the first missing
// one. They land in the current directory.
void writeSaves() {
    for (int n = 1; n <= savedGames; ++n) {
        char name[16];
        snprintf(name, sizeof name, "DRAV_%03d.SAV", n);
        std::vector<unsigned char> bytes(saveFileBytes, 0);
        snprintf(reinterpret_cast<char*>(bytes.data()), descriptionBytes,
                 "Saved game number %d, somewhere in the valley", n);
        for (int slot = 0; slot < 20; ++slot)
            bytes[inventoryOffset + 2 * slot] = bytes[inventoryOffset + 2 * slot + 1] = 0xFF;
        FILE* file = fopen(name, "wb");
        fwrite(bytes.data(), 1, bytes.size(), file);
        fclose(file);
    }
}

// The chooser as it stands once every widget has drawn itself, after the
// mouse steps that `script` queues.
template <typename Script> Frame chooserAfter(Script script) {
    theMouse.hide();
    scripted::reset();
    theMouse.show();
    scripted::queueMouseAtCell(outsideRow, outsideColumn, 0, quietReads);
    script();
    // Both runs end with the pointer in the same cell, so it adds nothing to the difference
    // between the frames.
    scripted::queueMouseAtCell(outsideRow, outsideColumn, 0, quietReads);
    // The script neither chooses a game nor quits, so the chooser's loop ends by the exception
    // thrown when the queued input runs out.
    try {
        chooseSavedGame();
    } catch (const scripted::ScriptExhausted&) {
    }
    return Frame(scripted::display(), scripted::display() + screenCells);
}

// The bytes that take the writer from one attribute to another: setting the first goes into a
// string that is thrown away.
std::string colourChange(ColourDepth depth, uint8_t from, uint8_t to) {
    FrameWriter writer(depth, GlyphEncoding::utf8);
    std::string ignored;
    writer.setColours(from, ignored);
    std::string change;
    writer.setColours(to, change);
    return change;
}

// Length of ESC [ row ; column H: four fixed bytes plus the digits. Row 3, column 9, counted from
// 0, is sent as 4 and 10 and takes 7 bytes.
size_t moveLength(int row, int column) {
    return std::to_string(row + 1).size() + std::to_string(column + 1).size() + 4;
}

// Every run of changed cells needs one cursor move (absolute, or forward on the
// same row), every change of attribute its colour change, every cell its text.
size_t leastBytes(const Frame& before, const Frame& after, ColourDepth depth,
                  GlyphEncoding encoding) {
    size_t bytes = 0;
    // Starts from the attribute of the last cell, as if the earlier frame had just been written
    // through to its end.
    uint8_t colours = static_cast<uint8_t>(before[screenCells - 1] >> 8);
    int lastRow = -1;
    int nextColumn = -1;
    for (int i = 0; i < screenCells; ++i) {
        if (before[i] == after[i])
            continue;
        int row = i / screenColumns;
        int column = i % screenColumns;
        if (row != lastRow || column != nextColumn) {
            size_t move = moveLength(row, column);
            // ESC [ n C takes three bytes plus the digits of n: skipping 4 cells costs 4 bytes.
            if (row == lastRow)
                move = std::min(move, std::to_string(column - nextColumn).size() + 3);
            bytes += move;
        }
        uint8_t attribute = static_cast<uint8_t>(after[i] >> 8);
        if (attribute != colours)
            bytes += colourChange(depth, colours, attribute).size();
        colours = attribute;
        bytes += std::string(terminal::glyphText(static_cast<uint8_t>(after[i] & 0xFF),
                                                 GlyphSet::program, encoding))
                     .size();
        lastRow = row;
        nextColumn = column + 1;
    }
    return bytes;
}

size_t changedCells(const Frame& before, const Frame& after) {
    size_t cells = 0;
    for (int i = 0; i < screenCells; ++i)
        cells += before[i] != after[i];
    return cells;
}

void report(const char* name, ColourDepth depth, GlyphEncoding encoding, const Frame& first,
            const Frame& second) {
    // One writer takes both frames, so the second call writes only what differs from the first.
    FrameWriter writer(depth, encoding);
    std::string firstBytes;
    writer.clearScreen(0x0720, firstBytes);
    writer.writeFrame(first.data(), GlyphSet::program, firstBytes);
    std::string changeBytes;
    writer.writeFrame(second.data(), GlyphSet::program, changeBytes);
    size_t least = leastBytes(first, second, depth, encoding);
    // The ratio needs at least one changed cell, or the least is 0. A ratio of 1.00 means that the
    // writer spent no more than the least.
    printf("%-22s first frame %6zu bytes   selection change %4zu bytes (%zu cells), least %4zu, "
           "ratio %.2f\n",
           name, firstBytes.size(), changeBytes.size(), changedCells(first, second), least,
           static_cast<double>(changeBytes.size()) / static_cast<double>(least));
}

} // namespace

int main() {
    // A writable array, because mkdtemp puts the final name in place of the X's.
    char directory[] = "/tmp/dravedit-bench-XXXXXX";
    if (mkdtemp(directory) == nullptr || chdir(directory) != 0)
        return 1;
    writeSaves();
    Frame first = chooserAfter([] {});
    // Held for a few reads, so that the list's turn in the chooser's loop comes.
    Frame second = chooserAfter([] {
        scripted::queueMouseAtCell(secondLineRow, secondLineColumn, 1, pressReads);
        scripted::queueMouseAtCell(secondLineRow, secondLineColumn, 0);
    });
    report("16 colours, UTF-8", ColourDepth::ansi16, GlyphEncoding::utf8, first, second);
    report("true colour, UTF-8", ColourDepth::trueColour, GlyphEncoding::utf8, first, second);
    report("16 colours, ASCII", ColourDepth::ansi16, GlyphEncoding::ascii, first, second);
    for (int n = 1; n <= savedGames; ++n) {
        char name[16];
        snprintf(name, sizeof name, "DRAV_%03d.SAV", n);
        unlink(name);
    }
    // Works only on an empty directory, hence the unlinking first.
    rmdir(directory);
    return 0;
}
