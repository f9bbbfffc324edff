// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "platform/terminal/frame_writer.h"
#include "tests/terminal/terminal_emulator.h"

#include <string>

namespace terminal_test {

// A frame writer whose output is appended to strings, for tests to read.
class TextFrameWriter : public terminal::FrameWriter {
  public:
    using FrameWriter::clearScreen;
    using FrameWriter::FrameWriter;
    // On a terminal with back colour erase.
    TextFrameWriter(terminal::ColourDepth depth, terminal::GlyphEncoding encoding)
        : FrameWriter(terminal::TerminalColours{depth, true}, encoding) {}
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

// What the emulator shows for a cell of an attribute as shownAttribute gives
// it at a depth, text aside: the foreground and background as their SGR
// parameters (none in monochrome, which has renditions instead), eight
// colours' bold for the bright foregrounds, monochrome's bold, underline and
// reverse video.
inline Emulator::Shown penOf(terminal::ColourDepth depth, uint8_t attribute) {
    using terminal::ColourDepth;
    int foreground = attribute & 0x0F;
    int background = attribute >> 4;
    Emulator::Shown pen;
    if (depth == ColourDepth::monochrome) {
        pen.bold = foreground == 15;
        pen.underline = foreground == 14;
        pen.reverse = background == 7;
        return pen;
    }
    char text[terminal::colourParametersSize];
    pen.background.assign(text, terminal::colourParameters(text, depth, background, true));
    pen.foreground.assign(text, terminal::colourParameters(text, depth, foreground, false));
    if (depth == ColourDepth::ansi8) {
        pen.foreground = pen.foreground.substr(pen.foreground.find(';') + 1);
        pen.bold = foreground >= 8;
    }
    return pen;
}

} // namespace terminal_test
