// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>

// The UTF-8 text of each code page 437 character from 0x80 to 0xFF, NUL-ended.
constexpr size_t cp437Utf8Bytes = 4;
extern const char cp437HighUtf8[128][cp437Utf8Bytes];

// What a command prints on standard output, gathered in a buffer and written in
// large pieces, so that a listing of 999 games costs a few writes.
class CommandOutput {
  public:
    CommandOutput& text(const char* text);
    CommandOutput& character(char c);
    CommandOutput& number(long value);
    // A description as a terminal may show it: printable ASCII as it stands,
    // a byte from 0x80 as its code page 437 character in UTF-8, and a control
    // byte (0x00 to 0x1F, 0x7F) or the backslash as a backslash and three
    // octal digits, so that no saved game can change the terminal.
    CommandOutput& shownDescription(const uint8_t* bytes, size_t count);
    // A JSON string of the program's own ASCII text (item names, labels).
    CommandOutput& jsonText(const char* text);
    // A JSON string of a description through code page 437, its control
    // bytes as \u escapes.
    CommandOutput& jsonDescription(const uint8_t* bytes, size_t count);
    // A JSON array of the bytes' values, for a byte-exact copy.
    CommandOutput& jsonBytes(const uint8_t* bytes, size_t count);
    // Writes what is gathered; false when standard output refused any of it.
    bool finish();

  private:
    void bytes(const char* bytes, size_t count);
    void escapedByte(uint8_t byte, bool json);
    void description(const uint8_t* bytes, size_t count, bool json);
    void flush();

    char buffer[1 << 16];
    size_t length = 0;
    bool failed = false;
};

// One error message on standard error: "dravedit: " and its pieces, gathered
// so that end() writes it, with its line feed, at once however it is made up,
// and in several whole pieces where a long name makes it longer.
class ErrorLine {
  public:
    ErrorLine();
    ErrorLine& text(const char* text);
    ErrorLine& number(long value);
    // A name from the command line or the directory: a byte that a terminal
    // could take for a control, a byte that is no printable UTF-8, and the
    // backslash, as a backslash and three octal digits.
    ErrorLine& shown(const char* name);
    // A file of the directory the command works in, by the path the user gave.
    ErrorLine& file(const char* name);
    void end();

  private:
    void bytes(const char* bytes, size_t count);

    char buffer[1024];
    size_t length = 0;
};

// The directory named on the command line, which error lines put before the
// names of files in it; null for the current one.
void setShownDirectory(const char* directory);
