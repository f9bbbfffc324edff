// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace terminal_test {

// A terminal as far as the writer may use one, wrapping off: what each cell of
// the window shows, in which colours, and where the cursor stands. Anything it
// does not know, and a line feed on the bottom row, which would scroll, is a
// fault.
struct Emulator {
    // One cell as shown, and also the type of the pen. Colours stay as the parameter text that set
    // them, so a test compares with "47" or "38;5;208", not with a colour value.
    struct Shown {
        std::string text = " ";
        std::string foreground, background; // SGR parameters; empty for the default
        bool bold = false;
        bool reverse = false;
        bool underline = false;
    };
    int columns, rows;
    // When false, a line feed keeps the column, so text meant for a new line needs its own
    // carriage return.
    bool lineFeedReturns;
    std::vector<Shown> cells;
    int row = 0, column = 0;
    // The attributes that the next character takes; its text is never shown, since feed() replaces
    // it with the character's bytes.
    Shown pen;
    // Empty while everything fed was understood. Tests should check it before trusting the cells,
    // as feeding goes on after most faults.
    std::string fault;
    // As the Linux console has it: SGR 90 to 97 also set bold.
    bool brightForegroundIsBold = false;

    Emulator(int columns, int rows, bool lineFeedReturns = false)
        : columns(columns), rows(rows), lineFeedReturns(lineFeedReturns),
          cells(static_cast<size_t>(columns * rows)) {}

    // Row and column are 0-based and unchecked: in 80 columns, row 3, column 5 is cell 245.
    Shown& at(int r, int c) { return cells[static_cast<size_t>(r * columns + c)]; }
    // What a row shows from a column on, 0-based.
    std::string text(int r, int c, int count) {
        std::string shown;
        for (int i = 0; i < count; ++i)
            shown += at(r, c + i).text;
        return shown;
    }

    // Keeps the first fault, as later ones may only follow from it.
    void fail(const std::string& what) {
        if (fault.empty())
            fault = what;
    }

    // An empty text gives one empty parameter, and "1;" gives "1" and an empty one, so callers can
    // apply their own default.
    static std::vector<std::string> parameters(const std::string& text) {
        std::vector<std::string> list(1);
        for (char ch : text) {
            if (ch == ';')
                list.emplace_back();
            else
                list.back() += ch;
        }
        return list;
    }

    // A missing or empty parameter counts as 1, which makes a bare ESC[H go to the top left.
    static int number(const std::vector<std::string>& list, size_t index) {
        return index < list.size() && !list[index].empty() ? std::stoi(list[index]) : 1;
    }

    // Applies the codes from left to right, so in "0;1;37;44" the reset clears only what was set
    // earlier.
    void selectGraphics(const std::vector<std::string>& list) {
        for (size_t i = 0; i < list.size(); ++i) {
            int code = list[i].empty() ? 0 : std::stoi(list[i]);
            if (code == 0) {
                pen = Shown{};
            } else if (code == 1) {
                pen.bold = true;
            } else if (code == 22) {
                pen.bold = false;
            } else if (code == 4) {
                pen.underline = true;
            } else if (code == 24) {
                pen.underline = false;
            } else if (code == 7) {
                pen.reverse = true;
            } else if (code == 27) {
                pen.reverse = false;
            } else if ((code >= 30 && code <= 37) || (code >= 90 && code <= 97)) {
                pen.foreground = list[i];
                if (code >= 90 && brightForegroundIsBold)
                    pen.bold = true;
            } else if ((code >= 40 && code <= 47) || (code >= 100 && code <= 107)) {
                pen.background = list[i];
            } else if ((code == 38 || code == 48) && i + 1 < list.size()) {
                // An indexed colour has two parameters after the 38 or 48 (5 and the index); the
                // other form has four (2 and three components).
                size_t count = list[i + 1] == "5" ? 2 : 4;
                std::string colour = list[i];
                for (size_t k = 1; k <= count && i + k < list.size(); ++k)
                    colour += ";" + list[i + k];
                // Skips the colour's own parameters, which would otherwise be read as codes: the 5
                // in "38;5;208" would be a fault.
                i += count;
                (code == 38 ? pen.foreground : pen.background) = colour;
            } else {
                fail("SGR " + list[i]);
            }
        }
    }

    void control(const std::string& text, char final) {
        std::vector<std::string> list = parameters(text);
        int n = number(list, 0);
        switch (final) {
        case 'H':
            // Positions arrive 1-based and are held 0-based; those past the window stop at its
            // edge.
            row = std::min(n, rows) - 1;
            column = std::min(number(list, 1), columns) - 1;
            break;
        case 'G':
            column = std::min(n, columns) - 1;
            break;
        case 'd':
            row = std::min(n, rows) - 1;
            break;
        case 'A':
            row = std::max(row - n, 0);
            break;
        case 'B':
            row = std::min(row + n, rows - 1);
            break;
        case 'C':
            column = std::min(column + n, columns - 1);
            break;
        case 'D':
            column = std::max(column - n, 0);
            break;
        case 'J':
            if (text != "2")
                fail("ED " + text);
            // Clearing takes the pen's background, as a terminal with back colour erase does, and
            // leaves the cursor where it is.
            for (Shown& shown : cells)
                shown = Shown{" ", pen.foreground, pen.background, false, false};
            break;
        case 'm':
            selectGraphics(list);
            break;
        default:
            fail(std::string("control sequence ") + final);
        }
    }

    // Cells, cursor and pen carry over between calls, but a sequence must be whole within one
    // call.
    void feed(const std::string& bytes) {
        for (size_t i = 0; i < bytes.size();) {
            unsigned char byte = static_cast<unsigned char>(bytes[i]);
            if (byte == 0x1b) {
                if (i + 1 >= bytes.size() || bytes[i + 1] != '[') {
                    fail("escape without [");
                    return;
                }
                size_t end = i + 2;
                // Only digits and semicolons are passed over, so in a private mode such as
                // ESC[?25l the '?' is taken as the final character and becomes a fault.
                while (end < bytes.size() && (isdigit(bytes[end]) || bytes[end] == ';'))
                    ++end;
                if (end >= bytes.size()) {
                    fail("cut sequence");
                    return;
                }
                control(bytes.substr(i + 2, end - i - 2), bytes[end]);
                i = end + 1;
            } else if (byte == '\r') {
                column = 0;
                ++i;
            } else if (byte == '\n') {
                if (row == rows - 1)
                    fail("a line feed on the bottom row scrolls");
                row = std::min(row + 1, rows - 1);
                if (lineFeedReturns)
                    column = 0;
                ++i;
            } else if (byte == '\b') {
                column = std::max(column - 1, 0);
                ++i;
            } else if (byte < 0x20 || byte == 0x7f) {
                fail("control character " + std::to_string(byte));
                ++i;
            } else {
                // The lead byte gives the length of the UTF-8 character: U+00B7 is two bytes, yet
                // fills one cell.
                size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
                Shown& shown = at(row, column);
                shown = pen;
                shown.text = bytes.substr(i, length);
                // With wrapping off the cursor stays in the last column, where a further character
                // overwrites the one before.
                if (column < columns - 1)
                    ++column;
                i += length;
            }
        }
    }
};

} // namespace terminal_test
