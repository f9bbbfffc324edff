// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The steps of a run of the program, one a line, which the console driver
// plays to dravedit.exe under Wine and the screen reference to the program on
// the scripted machine, so that both show the same screens:
//
//   click ROW COLUMN       the pointer onto the cell, the left button pressed and released
//   right ROW COLUMN       the same with the right button
//   wheel ROW COLUMN N     the wheel turned N notches on the cell (negative: up)
//   key NAME               a key pressed and released (see keyNamed)
//   dump                   the screen as it now stands: DUMPnn.BIN of the reference
//
// and the console's own, which change nothing of what display memory holds:
//
//   resize COLUMNS ROWS    the console's window and screen buffer take that size
//   notice SIZE            the screen shows the notice of a window too small,
//                          asking for SIZE (80x24 or 80x25)
//
// and steps that only the console driver takes, after which no dump follows
// that the scripted machine could match:
//
//   text ROW COLUMN TEXT   the screen shows TEXT from the cell on
//   answer KEY             KEY pressed again and again until the screen changes:
//                          a message forgets the keys typed before it stands
//   control c|break        Ctrl-C or Ctrl-Break through the console
//   poke FILE OFFSET BYTE  another program changes a byte of a file
//   replace FILE           another program puts a copy of the file in its place
//   lock FILE, unlock      another program holds the whole file locked, or lets go
//   end STATUS [KEY]       the program ends with STATUS within the time allowed;
//                          meanwhile KEY is pressed again and again, as for answer
//   signoff ROWS [N TEXT]  the shell's screen buffer shows END.BIN's first ROWS
//                          rows above its cursor, as the exit screen, and
//                          below them N lines of a message, the first TEXT
//
// Rows and columns count from 1; blank lines and lines from # on are passed over.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct Step {
    std::string verb;
    std::vector<std::string> words; // after the verb
    std::string rest;               // everything after the verb's first two words
    std::string word(size_t i) const { return i < words.size() ? words[i] : std::string(); }
    int number(size_t i) const { return atoi(word(i).c_str()); }
};

inline std::vector<Step> parseSteps(const std::string& text) {
    std::vector<Step> steps;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        line = line.substr(0, line.find('#'));
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        Step step;
        size_t word = 0;
        for (size_t i = 0; i <= line.size(); ++i) {
            if (i < line.size() && line[i] != ' ')
                continue;
            if (i > word) {
                std::string piece = line.substr(word, i - word);
                if (step.verb.empty())
                    step.verb = piece;
                else
                    step.words.push_back(piece);
                if (step.words.size() == 2)
                    step.rest = i + 1 < line.size() ? line.substr(i + 1) : "";
            }
            word = i + 1;
        }
        if (!step.verb.empty())
            steps.push_back(step);
    }
    return steps;
}

// A key as the console reports it (virtual key, scan code, character) and as
// the program is to read it (the BIOS keystroke: scan code high, character low).
struct NamedKey {
    const char* name;
    uint16_t virtualKey;
    uint16_t scanCode;
    uint16_t character;
    uint16_t keystroke;
};

constexpr NamedKey namedKeys[] = {
    {"Up", 0x26, 0x48, 0, 0x4800},        {"Down", 0x28, 0x50, 0, 0x5000},
    {"Left", 0x25, 0x4B, 0, 0x4B00},      {"Right", 0x27, 0x4D, 0, 0x4D00},
    {"PageUp", 0x21, 0x49, 0, 0x4900},    {"PageDown", 0x22, 0x51, 0, 0x5100},
    {"Home", 0x24, 0x47, 0, 0x4700},      {"End", 0x23, 0x4F, 0, 0x4F00},
    {"Return", 0x0D, 0x1C, 0x0D, 0x1C0D}, {"Escape", 0x1B, 0x01, 0x1B, 0x011B},
    {"Tab", 0x09, 0x0F, 0x09, 0x0F09},    {"BackSpace", 0x08, 0x0E, 0x08, 0x0E08},
    {"F1", 0x70, 0x3B, 0, 0x3B00},        {"F2", 0x71, 0x3C, 0, 0x3C00},
    {"F10", 0x79, 0x44, 0, 0x4400},       {"a", 'A', 0x1E, 'a', 0x1E61},
    {"n", 'N', 0x31, 'n', 0x316E},        {"o", 'O', 0x18, 'o', 0x186F},
    {"q", 'Q', 0x10, 'q', 0x1071},        {"s", 'S', 0x1F, 's', 0x1F73},
    {"w", 'W', 0x11, 'w', 0x1177},        {"x", 'X', 0x2D, 'x', 0x2D78},
    {"y", 'Y', 0x15, 'y', 0x1579},        {"z", 'Z', 0x2C, 'z', 0x2C7A},
    {"1", '1', 0x02, '1', 0x0231},        {"2", '2', 0x03, '2', 0x0332},
};

inline const NamedKey* keyNamed(const std::string& name) {
    for (const NamedKey& key : namedKeys)
        if (name == key.name)
            return &key;
    return nullptr;
}

inline bool readWholeFile(const std::string& path, std::string& text) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    fclose(file);
    return true;
}
