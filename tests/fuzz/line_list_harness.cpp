// SPDX-License-Identifier: GPL-2.0-or-later
#include "fuzz_harness.h"
#include "harness_support.h"
#include "widgets/list_box.h"
#include "widgets/text_panel.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// One input sets up a list box and then a text panel with the same text, position and mouse steps.
// Each is polled until the script runs out, then drawn once more and compared with line positions
// worked out here independently of the widgets. The window's state is checked for both; the cells
// are read back only when the whole widget fits on the screen.
constexpr char switchToNormal = 1;
constexpr char switchToAlternate = 2;

// Where each line starts, by the walk that the widgets promise: a line runs to
// and including its line feed, or to the NUL when the last one lacks it.
std::vector<size_t> lineStarts(const std::string& text) {
    // "a\nb" gives 0 and 2. "a\n" gives only 0, since a final line feed opens no further line, and
    // an empty text gives no lines.
    std::vector<size_t> starts;
    for (size_t at = 0; at < text.size();) {
        starts.push_back(at);
        size_t feed = text.find('\n', at);
        at = feed == std::string::npos ? text.size() : feed + 1;
    }
    return starts;
}

// Lines count from 1, and the line must exist in starts. The text returned leaves out the line
// feed.
std::string lineText(const std::string& text, const std::vector<size_t>& starts, int line) {
    size_t start = starts[static_cast<size_t>(line - 1)];
    size_t feed = text.find('\n', start);
    return text.substr(start, feed == std::string::npos ? std::string::npos : feed - start);
}

struct MouseStep {
    int row, column;
    uint16_t buttons;
    uint32_t reads, ticks;
};

std::vector<MouseStep> mouseSteps(InputBytes& input) {
    // At most 23 steps of four bytes each. Once the input has run out, the remaining steps are all
    // zeros with one read.
    std::vector<MouseStep> steps(input.next() % 24);
    for (MouseStep& step : steps) {
        // The range runs from 0 to one past the last row, so the pointer is also sent just outside
        // the screen; the column does the same.
        step.row = input.next() % (screenRows + 2);
        step.column = input.next() % (screenColumns + 2);
        step.buttons = input.next() & 7;
        uint8_t timing = input.next();
        step.reads = (timing & 15u) + 1;
        // The shift binds before the mask: a timing byte of 0x35 gives 6 reads and 3 ticks.
        step.ticks = timing >> 4 & 3u;
    }
    return steps;
}

void play(const std::vector<MouseStep>& steps) {
    // The reset comes before the queueing, so neither widget inherits steps left over from the
    // other.
    freshMachine();
    for (const MouseStep& step : steps)
        scripted::queueMouseAtCell(step.row, step.column, step.buttons, step.reads, step.ticks);
}

// The window stands where the text says, whatever the mouse did.
template <typename Widget>
void checkWindow(const Widget& widget, const std::string& text, const std::vector<size_t>& starts) {
    if (widget.lineCount != static_cast<int16_t>(starts.size()))
        harnessFailure("the line count is not the text's");
    if (widget.topLine != widget.shownTop || widget.topLine < 1 || widget.topLine > widget.maxTop)
        harnessFailure("the window is outside the text");
    // The offset is into the widget's own copy of the text: for "ab\ncd\n" with topLine 2 it is 3.
    size_t expected = starts.empty() ? 0 : starts[static_cast<size_t>(widget.topLine - 1)];
    if (widget.topLineText != widget.text + expected)
        harnessFailure("the window's first line is not where the text has it");
    if (strcmp(widget.text, text.c_str()) != 0)
        harnessFailure("the widget's copy of its text changed");
}

bool fitsOnScreen(int row, int column, int width, int height) {
    // Rows and columns count from 1 and the last one is included: row 20 with height 6 ends on row
    // 25.
    return row + height - 1 <= screenRows && column + width - 1 <= screenColumns;
}

void exerciseListBox(int16_t row, int16_t column, int16_t height, uint8_t selectionByte,
                     const std::string& text, const std::vector<size_t>& starts,
                     const std::vector<MouseStep>& steps) {
    play(steps);
    ListBox list(0x70, 0x07, theMouse, theScreen, row, column, height, text.c_str());
    // 0 means no selection. With three lines a byte of 7 gives 7 % 4 = 3, the last line.
    list.selection = static_cast<int16_t>(selectionByte % (starts.size() + 1));
    untilOutOfScript([&] {
        // Only the exception at the script's end leaves this loop.
        for (;;)
            list.poll();
    });
    // A selection of 0 is accepted only if it started as 0 or the text is empty: the mouse may
    // move a selection but not clear it.
    if (list.selection < 0 || list.selection > static_cast<int16_t>(starts.size()) ||
        (list.selection == 0 && !starts.empty() && selectionByte % (starts.size() + 1) != 0))
        harnessFailure("the selection left the lines");
    // The exception can break off a poll at any point, so the widget is drawn and presented again
    // before anything is compared.
    list.draw();
    theScreen.present(theMouse);
    checkWindow(list, text, starts);
    if (!fitsOnScreen(row, column, list.width, list.height))
        return;
    // The first and last rows are not text rows: height 5 gives three lines, at row + 1 to row +
    // 3.
    for (int i = 0; i <= list.height - 3; ++i) {
        int line = list.topLine + i;
        if (line > list.lineCount)
            break;
        std::string expected = lineText(text, starts, line);
        // Pads a short line and cuts a long one: at width 10, six cells are compared.
        expected.resize(static_cast<size_t>(list.width - 4), ' ');
        if (scripted::textAt(row + 1 + i, column + 2, list.width - 4) != expected)
            harnessFailure("a list row does not show its line");
    }
}

void exercisePanel(int16_t row, int16_t column, int16_t width, int16_t height,
                   const std::string& text, const std::vector<size_t>& starts,
                   const std::vector<MouseStep>& steps) {
    play(steps);
    TextPanel panel(0x1F, 0x1E, theMouse, theScreen, row, column, width, height, text.c_str());
    untilOutOfScript([&] {
        for (;;)
            panel.poll();
    });
    panel.draw();
    theScreen.present(theMouse);
    checkWindow(panel, text, starts);
    if (!fitsOnScreen(row, column, panel.width, panel.height) || starts.empty())
        return;
    std::string shown;
    // The two switch bytes take up no cell in the panel, so they go before the padding and
    // cutting. The list's check keeps them.
    for (char c : lineText(text, starts, panel.topLine))
        if (c != switchToNormal && c != switchToAlternate)
            shown += c;
    shown.resize(static_cast<size_t>(panel.width - 4), ' ');
    if (scripted::textAt(row + 1, column + 2, panel.width - 4) != shown)
        harnessFailure("the panel's first row does not show its line");
}

} // namespace

void exerciseLineListWidgets(const uint8_t* data, size_t size) {
    InputBytes input(data, size);
    // The order of these reads is the corpus format; changing it gives every stored input another
    // meaning. Five bytes come first, then the step count and the steps, so with two steps the
    // text starts at offset 14.
    auto row = static_cast<int16_t>(input.next() % screenRows + 1);
    auto column = static_cast<int16_t>(input.next() % screenColumns + 1);
    auto height = static_cast<int16_t>(input.next() % (screenRows + 1));
    auto width = static_cast<int16_t>(input.next() % (screenColumns + 1));
    uint8_t selectionByte = input.next();
    std::vector<MouseStep> steps = mouseSteps(input);
    // The text ends at its first NUL, as a C string does.
    std::string text(reinterpret_cast<const char*>(input.rest()),
                     strnlen(reinterpret_cast<const char*>(input.rest()), input.restSize()));
    std::vector<size_t> starts = lineStarts(text);

    exerciseListBox(row, column, height, selectionByte, text, starts, steps);
    exercisePanel(row, column, width, height, text, starts, steps);
}
