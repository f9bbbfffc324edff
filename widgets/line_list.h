// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>

// Walking a text of lines each ended by a line feed, the whole ended by NUL.
// No walk leaves the text: forward moves stop at the NUL, backward moves at
// the start, even for a text whose last line lacks its line feed.

struct LineListMeasure {
    int16_t lineCount;
    int16_t longestLine; // counted with its line feed
};

LineListMeasure measureLineList(const char* text);

// Just past the next line feed, or at the NUL.
const char* nextLineStart(const char* line);

// The start of the line before `line`, which starts a line of `text`.
const char* previousLineStart(const char* text, const char* line);

// From the start of line `from` to the start of line `to`, line by line.
const char* moveToLine(const char* text, const char* line, int16_t from, int16_t to);

// Brings a window standing at line `shownTop` (whose start is `topLineText`)
// to line `topLine`, first kept within 1 to `maxTop`; nothing moves while the
// two agree.
void moveWindow(const char* text, int16_t maxTop, int16_t& topLine, int16_t& shownTop,
                const char*& topLineText);

// The largest first window line that still fills a window of `windowRows`
// rows, or 1 when every line fits.
int16_t largestTopLine(int16_t lineCount, int16_t windowRows);
