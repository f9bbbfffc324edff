// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "base/fatal_error.h"
#include "base/messages.h"
#include "platform/glyph_codes.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

// The text of a list, built in one buffer of a size that the caller counts
// before any line is added, so that the text is never grown and copied: a long
// list needs its own size in memory once, and no more.
class ListText {
  public:
    // Room for lines whose shown bytes and line feeds add up to at most
    // lineBytes; the closing NUL is counted here.
    explicit ListText(size_t lineBytes) {
        if (lineBytes >= SIZE_MAX)
            showFatalError(messageNoMemory);
        bytes = static_cast<char*>(malloc(lineBytes + 1));
        if (bytes == nullptr)
            showFatalError(messageNoMemory);
        capacity = lineBytes + 1;
        bytes[0] = '\0';
    }
    ~ListText() { release(); }
    ListText(const ListText&) = delete;
    ListText& operator=(const ListText&) = delete;

    // Adds the first length bytes of line and a line feed. A line feed among
    // them would end the line early and shift every later line, so it is shown
    // as the mark of a line break. A line longer than shownAtMost shows its
    // first shownAtMost - 1 bytes and the mark that it was cut.
    void appendLine(const char* line, size_t length, size_t shownAtMost = SIZE_MAX) {
        bool cut = length > shownAtMost;
        size_t taken = cut ? shownAtMost - 1 : length;
        if (bytes == nullptr || taken + cut + 1 >= capacity - used)
            showFatalError(messageNoMemory);
        char* start = bytes + used;
        memcpy(start, line, taken);
        used += taken;
        for (char* feed = static_cast<char*>(memchr(start, lineFeed, taken)); feed != nullptr;
             feed = static_cast<char*>(memchr(feed, lineFeed, taken - size_t(feed - start))))
            *feed = lineFeedStandIn;
        if (cut)
            bytes[used++] = cutMark;
        bytes[used++] = lineFeed;
        bytes[used] = '\0';
    }

    const char* text() const { return bytes; }
    // Frees the text once a widget has taken its own copy.
    void release() {
        free(bytes);
        bytes = nullptr;
    }

  private:
    static constexpr char lineFeed = '\n';
    static constexpr char lineFeedStandIn = static_cast<char>(glyphPilcrow);
    static constexpr char cutMark = static_cast<char>(glyphRightGuillemet);

    char* bytes = nullptr;
    size_t used = 0;
    size_t capacity = 0;
};
