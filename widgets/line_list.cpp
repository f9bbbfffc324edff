// SPDX-License-Identifier: GPL-2.0-or-later
#include "widgets/line_list.h"

#include <cstring>

namespace {

constexpr char lineFeed = '\n';

}

LineListMeasure measureLineList(const char* text) {
    LineListMeasure measure{0, 0};
    const char* line = text;
    while (*line != '\0') {
        const char* next = nextLineStart(line);
        int16_t length = static_cast<int16_t>(next - line);
        if (length > measure.longestLine)
            measure.longestLine = length;
        ++measure.lineCount;
        line = next;
    }
    return measure;
}

// The library's search goes a word at a time: a list of 999 lines is
// measured at every start.
const char* nextLineStart(const char* line) {
    const char* feed = strchr(line, lineFeed);
    return feed != nullptr ? feed + 1 : line + strlen(line);
}

// The search begins two characters back: one back is the line feed that ends
// the previous line itself.
const char* previousLineStart(const char* text, const char* line) {
    if (line - text < 2)
        return text;
    const char* p = line - 2;
    while (p > text && *p != lineFeed)
        --p;
    return *p == lineFeed ? p + 1 : text;
}

const char* moveToLine(const char* text, const char* line, int16_t from, int16_t to) {
    for (int16_t n = from; n < to; ++n)
        line = nextLineStart(line);
    for (int16_t n = from; n > to; --n)
        line = previousLineStart(text, line);
    return line;
}

int16_t largestTopLine(int16_t lineCount, int16_t windowRows) {
    int16_t top = static_cast<int16_t>(lineCount - windowRows + 1);
    return top < 1 ? int16_t{1} : top;
}

void moveWindow(const char* text, int16_t maxTop, int16_t& topLine, int16_t& shownTop,
                const char*& topLineText) {
    if (topLine == shownTop)
        return;
    if (topLine < 1)
        topLine = 1;
    if (topLine > maxTop)
        topLine = maxTop;
    if (topLine == 1)
        topLineText = text;
    else
        topLineText = moveToLine(text, topLineText, shownTop, topLine);
    shownTop = topLine;
}
