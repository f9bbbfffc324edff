// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/frame_writer.h"

#include <string>

namespace terminal_test {

// A frame writer whose output is appended to strings, for tests to read.
class TextFrameWriter : public terminal::FrameWriter {
  public:
    using FrameWriter::clearScreen;
    using FrameWriter::FrameWriter;
    using FrameWriter::moveCursor;
    using FrameWriter::setColours;
    using FrameWriter::writeFrame;
    using FrameWriter::writeLines;

    void clearScreen(Cell blank, std::string& out) { clearScreen(blank, Appended{out}); }
    void writeFrame(const Cell* frame, terminal::GlyphSet set, std::string& out) {
        writeFrame(frame, set, Appended{out});
    }
    void moveCursor(int row, int column, std::string& out) {
        moveCursor(row, column, Appended{out});
    }
    void setColours(uint8_t attribute, std::string& out) { setColours(attribute, Appended{out}); }
    void writeLines(const Cell* cells, int rows, int windowWidth, terminal::GlyphSet set,
                    std::string& out) {
        writeLines(cells, rows, windowWidth, set, Appended{out});
    }

  private:
    // Bytes of output that join the end of a string once written.
    struct Appended {
        std::string& text;
        terminal::OutputBytes bytes = {};
        operator terminal::OutputBytes&() { return bytes; }
        ~Appended() { text.append(bytes.data(), bytes.size()); }
    };
};

} // namespace terminal_test
