// SPDX-License-Identifier: GPL-2.0-or-later
#include "display/exit_screen.h"
#include "display/glyph_set.h"
#include "display/screen.h"
#include "mouse/mouse.h"
#include "platform/video_bios.h"
#include "support/scripted_fixture.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

// Every malloc of the code under test goes through here, so that a test can
// refuse the n-th screen-sized buffer.
namespace {
// Zero refuses nothing. A value n lets n - 1 requests of exactly screenBytes succeed and refuses
// the next, after which the count is back at zero and later requests succeed again.
int screenBuffersBeforeFailure = 0;
}

extern "C" void* __real_malloc(size_t size);
// The two names follow the linker's --wrap option, which sends calls of malloc here and keeps the
// library's own function reachable as __real_malloc.
extern "C" void* __wrap_malloc(size_t size) {
    // The order of the tests matters: other sizes must not use up the count, and the check for a
    // positive count keeps it from falling below zero. Starting at 2, the first screen-sized
    // request leaves 1 and passes, the second leaves 0 and gets a null pointer.
    if (size == screenBytes && screenBuffersBeforeFailure > 0 && --screenBuffersBeforeFailure == 0)
        return nullptr;
    return __real_malloc(size);
}

namespace {

using Cells = std::array<Cell, screenCells>;
using Log = std::vector<std::string>;

// A cell has its attribute in the high byte and its character in the low byte: this is a space,
// 20h, in attribute 07h.
constexpr Cell blankCell = 0x0720;

// Gives a copy, so a picture taken earlier does not change when the display is written again.
Cells displayed() {
    Cells cells;
    memcpy(cells.data(), scripted::display(), screenBytes);
    return cells;
}

Cells filledWith(Cell cell) {
    Cells cells;
    cells.fill(cell);
    return cells;
}

// Writes past Screen straight into the display memory, so it has to run before a Screen is
// constructed for the picture to count as the one found.
void putOnDisplay(const Cells& cells) {
    memcpy(scripted::display(), cells.data(), screenBytes);
}

// A picture that no mode set or fill produces: every cell different.
Cells foundPicture() {
    Cells cells;
    // The 2000 values run from 0x1100 to 0x18CF and fit a cell without wrapping, so a shifted or
    // lost cell shows up in a comparison.
    for (int i = 0; i < screenCells; ++i)
        cells[i] = static_cast<Cell>(0x1100 + i);
    return cells;
}

bool showsExitScreen() {
    return memcmp(scripted::display(), exitScreen, screenBytes) == 0;
}

class ScreenTest : public ScriptedTest {};

TEST_F(ScreenTest, TakesOverTheDisplayWithTheProgramsGlyphs) {
    for (uint8_t displayCode :
         {platform::displayCodeVgaMonochrome, platform::displayCodeVgaColour}) {
        // Also empties the log of what the previous round's Screen did in its destructor; the
        // exact comparison below would fail otherwise.
        scripted::reset();
        scripted::setDisplayCode(displayCode);
        Screen screen;
        // Read while the screen is still alive, so the log holds the constructor's calls alone, in
        // the order they must happen.
        EXPECT_EQ(scripted::callLog(),
                  (Log{"readVideoMode", "readDisplayCombination", "setTextMode3", "loadGlyphSet",
                       "setBlinking 0", "setCursorPosition 0 0", "setCursorShape 2000"}));
        EXPECT_TRUE(scripted::glyphSetLoaded());
        EXPECT_EQ(memcmp(scripted::loadedGlyphs(), glyphSet, sizeof glyphSet), 0);
        EXPECT_FALSE(scripted::blinkingEnabled());
        EXPECT_EQ(displayed(), filledWith(blankCell));
    }
}

TEST_F(ScreenTest, GivesBackTheDisplayWithTheExitScreen) {
    // The cursor shape given back depends on the video mode in force when the Screen was
    // constructed, hence one expected entry for each starting mode.
    struct Case {
        uint8_t videoModeAtStart;
        const char* normalCursor;
    };
    for (Case c : {Case{3, "setCursorShape 0607"}, Case{7, "setCursorShape 0B0C"}}) {
        scripted::reset();
        scripted::setVideoMode(c.videoModeAtStart);
        {
            Screen screen;
            // Drawn but never presented: leftovers in the back buffer must not find their way into
            // the exit screen.
            screen.fillCells('X', screenCells, 1, 1, 0x1F);
            // Cleared as the last act before the closing brace runs the destructor, so that the
            // log compared below holds only the giving back.
            scripted::clearCallLog();
        }
        EXPECT_EQ(scripted::callLog(),
                  (Log{"setBlinking 1", "select400ScanLines", "setTextMode3",
                       "setCursorPosition 20 0", c.normalCursor, "enterPhase ending"}));
        EXPECT_TRUE(showsExitScreen());
        EXPECT_TRUE(scripted::blinkingEnabled());
        EXPECT_FALSE(scripted::glyphSetLoaded());
        EXPECT_EQ(scripted::cursorRow(), 20);
        EXPECT_EQ(scripted::cursorColumn(), 0);
    }
}

// Construction leaves the display blank, so the picture can only come back if the constructor
// copied it before setting the mode.
TEST_F(ScreenTest, BackBufferBeginsAsTheScreenFound) {
    putOnDisplay(foundPicture());
    Screen screen;
    Mouse mouse;
    screen.present(mouse);
    EXPECT_EQ(displayed(), foundPicture());
}

TEST_F(ScreenTest, RestoreBeforeAnySaveGivesTheScreenFoundAndWipesDrawing) {
    putOnDisplay(foundPicture());
    Screen screen;
    Mouse mouse;
    screen.fillCells(0xB0, screenCells, 1, 1, 0x9F);
    // A restore has to write both the display and the back buffer. The first comparison sees the
    // display; the present after it would bring back the 0x9FB0 cells if the back buffer had been
    // left alone.
    screen.restoreSnapshot(mouse);
    EXPECT_EQ(displayed(), foundPicture());
    screen.present(mouse);
    EXPECT_EQ(displayed(), foundPicture());
}

TEST_F(ScreenTest, SnapshotHoldsTheDisplayNotTheBackBuffer) {
    Screen screen;
    Mouse mouse;
    screen.fillCells('A', screenCells, 1, 1, 0x1F);
    screen.present(mouse);
    // The B is only in the back buffer when the snapshot is taken, so a snapshot made from the
    // wrong source would contain it.
    screen.putCell('B', 10, 10, 0x1E);
    screen.saveSnapshot(mouse);
    screen.present(mouse);
    // Makes sure the B has reached the display; without that, the restore below could do nothing
    // and still pass.
    ASSERT_NE(displayed(), filledWith(0x1F41));

    screen.restoreSnapshot(mouse);
    EXPECT_EQ(displayed(), filledWith(0x1F41));
    screen.present(mouse);
    EXPECT_EQ(displayed(), filledWith(0x1F41));
}

// The first index counts from 0 while Screen takes rows and columns from 1: index = (row - 1) * 80
// + column - 1, so row 25, column 80 is 1999.
struct CellRun {
    int first;
    int count;
    Cell cell;
};

// An empty list of cells means that the drawing must leave the whole back buffer as it was.
struct DrawingCase {
    const char* what;
    std::function<void(Screen&)> draw;
    std::vector<CellRun> cells;
};

// Each case draws on a blank back buffer; every cell not listed stays blank.
// Drawing that runs past the last cell is dropped rather than written beyond
// the buffer.
TEST_F(ScreenTest, PrimitivesWriteTheCellsAtTheirIndex) {
    // The wrapping text starts at row 3, column 78, index 2 * 80 + 77 = 237, so its third letter
    // fills the last column at 239 and the fourth opens row 4 at 240. In the low-byte case, 0x12DB
    // and 0x561E shrink to DB and 1E and give the cell 0x1EDB.
    const DrawingCase cases[] = {
        {"putCell top left", [](Screen& s) { s.putCell('X', 1, 1, 0x1F); }, {{0, 1, 0x1F58}}},
        {"putCell bottom right",
         [](Screen& s) { s.putCell('Y', 25, 80, 0x2E); },
         {{1999, 1, 0x2E59}}},
        {"putCell uses low bytes only",
         [](Screen& s) { s.putCell(0x12DB, 4, 2, 0x561E); },
         {{241, 1, 0x1EDB}}},
        {"putString wraps to the next row",
         [](Screen& s) { s.putString("HELLO", 3, 78, 0x1E); },
         {{237, 1, 0x1E48},
          {238, 1, 0x1E45},
          {239, 1, 0x1E4C},
          {240, 1, 0x1E4C},
          {241, 1, 0x1E4F}}},
        {"putString draws a line feed as its glyph",
         [](Screen& s) { s.putString("A\nB", 5, 10, 0x1F); },
         {{329, 1, 0x1F41}, {330, 1, 0x1F0A}, {331, 1, 0x1F42}}},
        {"putString keeps codes above 127 in the low byte",
         [](Screen& s) { s.putString("\xB0\xDB", 1, 1, 0x1F); },
         {{0, 1, 0x1FB0}, {1, 1, 0x1FDB}}},
        {"putString with an empty text", [](Screen& s) { s.putString("", 1, 1, 0x1F); }, {}},
        {"fillCells with count 0", [](Screen& s) { s.fillCells('Z', 0, 1, 1, 0x9F); }, {}},
        {"fillCells wraps to the next row",
         [](Screen& s) { s.fillCells(0xB0, 3, 2, 79, 0x9F); },
         {{158, 3, 0x9FB0}}},
        {"fillCells whole screen",
         [](Screen& s) { s.fillCells(0xB0, 2000, 1, 1, 0x9F); },
         {{0, 2000, 0x9FB0}}},
        {"putString past the last cell is cut there",
         [](Screen& s) { s.putString("ABCDE", 25, 79, 0x1F); },
         {{1998, 1, 0x1F41}, {1999, 1, 0x1F42}}},
        {"fillCells past the last cell is cut there",
         [](Screen& s) { s.fillCells(0xB0, 2000, 2, 1, 0x9F); },
         {{80, 1920, 0x9FB0}}},
    };
    for (const DrawingCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the Screen, whose back buffer starts as a copy of the display: the
        // reset display is what makes it blank.
        scripted::reset();
        Screen screen;
        Mouse mouse;
        c.draw(screen);
        // Checked before present, because the primitives may change only the back buffer.
        EXPECT_EQ(displayed(), filledWith(blankCell)) << "drawing reached the display";
        Cells expected = filledWith(blankCell);
        for (const CellRun& run : c.cells)
            for (int i = run.first; i < run.first + run.count; ++i)
                expected[i] = run.cell;
        screen.present(mouse);
        EXPECT_EQ(displayed(), expected);
    }
}

// A member pointer lets one loop run all four operations, which works because they share the
// signature void (Mouse&).
struct CopyCase {
    const char* what;
    void (Screen::*copy)(Mouse&);
    Log log;
};

TEST_F(ScreenTest, EveryWholeScreenCopyHidesThePointerAndShowsItAgain) {
    const CopyCase cases[] = {
        {"present", &Screen::present, {"hideMousePointer", "showMousePointer"}},
        {"saveSnapshot", &Screen::saveSnapshot, {"hideMousePointer", "showMousePointer"}},
        {"restoreSnapshot", &Screen::restoreSnapshot, {"hideMousePointer", "showMousePointer"}},
        {"clearForMessage",
         &Screen::clearForMessage,
         {"hideMousePointer", "setCursorPosition 0 0", "setCursorShape 2000", "showMousePointer"}},
    };
    for (const CopyCase& c : cases) {
        for (bool pointerShownBefore : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.what << (pointerShownBefore ? "" : ", hidden"));
            scripted::reset();
            putOnDisplay(foundPicture());
            Screen screen;
            Mouse mouse;
            screen.fillCells('#', screenCells, 1, 1, 0x4E);
            if (!pointerShownBefore)
                mouse.hide();
            // Removes the calls made by construction and by hide(), leaving only those of the copy
            // itself.
            scripted::clearCallLog();
            (screen.*c.copy)(mouse);
            Log expected = c.log;
            // A pointer already hidden is not hidden a second time, so the leading hide entry
            // goes. The show entry stays: these operations end with the pointer visible even if it
            // was hidden before.
            if (!pointerShownBefore)
                expected.erase(expected.begin());
            EXPECT_EQ(scripted::callLog(), expected);
            EXPECT_TRUE(scripted::pointerShown());
            EXPECT_EQ(mouse.visible, 1);
            // A text-mode mouse pointer is drawn into the display memory itself, so a copy made
            // under a visible one could pick it up or be spoiled by it.
            EXPECT_EQ(scripted::displayWritesWhilePointerShown(), 0u);
        }
    }
}

TEST_F(ScreenTest, ClearForMessageBlanksDisplayAndBackBuffer) {
    Screen screen;
    Mouse mouse;
    screen.fillCells('#', screenCells, 1, 1, 0x4E);
    // Puts the # cells on the display as well, so that both places have something to clear.
    screen.present(mouse);
    scripted::clearCallLog();
    screen.clearForMessage(mouse);
    EXPECT_EQ(displayed(), filledWith(blankCell));
    EXPECT_EQ(scripted::cursorRow(), 0);
    EXPECT_EQ(scripted::cursorColumn(), 0);
    EXPECT_EQ(scripted::cursorShape(), 0x2000);
    // Shows that the back buffer was blanked too; otherwise this would bring the # cells back.
    screen.present(mouse);
    EXPECT_EQ(displayed(), filledWith(blankCell));
}

// Run in the child of a death test: what the child leaves on the display is
// reported on stderr after its messages, where the parent can match it.
void reportDisplayAtExit() {
    // Sends out the program's buffered message first, so that the marker follows it as the
    // expected patterns demand.
    fflush(stdout);
    // The marker appears only if picture, cursor position and blinking are all right; one wrong
    // value leaves it out and the parent's pattern does not match.
    if (showsExitScreen() && scripted::cursorRow() == 20 && scripted::cursorColumn() == 0 &&
        scripted::blinkingEnabled())
        fputs("[exit screen shown]\n", stderr);
}

void constructScreenWatchingTheEnd() {
    // Anything still buffered must go to the old standard output before the redirection, or it
    // would land in the text being matched.
    fflush(stdout);
    // A death test matches standard error only, so standard output is joined to it to catch
    // messages written to either.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // Exit handlers run in reverse order of registration, so registering before the Screen exists
    // makes this report run after handlers added during construction.
    atexit(reportDisplayAtExit);
    // The constructor is expected to end the process. Should it return, the child does not exit as
    // required and the death test fails.
    Screen screen;
}

TEST_F(ScreenTest, RefusesADisplayThatIsNotVga) {
    constexpr uint8_t notVga[] = {0x00, 0x01, 0x02, 0x06, 0x09, 0xFF};
    for (uint8_t displayCode : notVga) {
        SCOPED_TRACE(testing::Message() << "display code " << int{displayCode});
        scripted::reset();
        scripted::setDisplayCode(displayCode);
        // The pattern is anchored at both ends, so the message and the marker must be the child's
        // entire output, in that order.
        EXPECT_EXIT(constructScreenWatchingTheEnd(), testing::ExitedWithCode(1),
                    "^This program requires a system with a VGA compatible monitor\\.\n"
                    "\\[exit screen shown\\]\n$");
    }
}

TEST_F(ScreenTest, EndsWhenABufferCannotBeObtained) {
    for (int failingBuffer : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "buffer " << failingBuffer);
        // The countdown is set inside the statement that runs in the child, so the parent's own
        // allocations are never refused.
        EXPECT_EXIT(
            {
                screenBuffersBeforeFailure = failingBuffer;
                constructScreenWatchingTheEnd();
            },
            testing::ExitedWithCode(1),
            "^Insufficient memory to operate\\.\n\\[exit screen shown\\]\n$");
    }
}

} // namespace
