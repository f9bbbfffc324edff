// SPDX-License-Identifier: GPL-2.0-or-later
#include "commands/command_output.h"
#include "base/shown_text.h"

#include <cstdio>
#include <cstring>

namespace {

// Gathers a command's standard output and its error messages in fixed buffers. The methods of
// CommandOutput append and return the object, so calls chain; a full buffer goes to stdout through
// flush(), a refused write is remembered in failed, and finish() has to come last to write the
// rest and report it. Descriptions and byte arrays go through tables built at compile time.
// ErrorLine works alike on stderr, but its text goes out at end() or when its buffer is full.
// setShownDirectory() has to run before the error lines that should name files with their
// directory.
constexpr const char* programName = "dravedit";
constexpr uint8_t firstPrintable = 0x20;
constexpr uint8_t deleteCode = 0x7F;
constexpr uint8_t firstHighCode = 0x80;

// Holds the caller's pointer, not a copy, so the string must outlive every later
// ErrorLine::file().
const char* shownDirectory = nullptr;

// Writes value's decimal digits before end, and returns where they begin.
char* decimalBefore(char* end, long value) {
    // Negated as unsigned, because the lowest long has no positive counterpart in long.
    unsigned long magnitude =
        value < 0 ? 0 - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs once even for 0, which gives "0"; 123 is stored as 3, 2, 1 from the end
    // backwards.
    do {
        *--end = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--end = '-';
    return end;
}

} // namespace

void setShownDirectory(const char* directory) {
    shownDirectory = directory;
}

// A short write only sets failed; the buffer is emptied all the same, so that appending can go on
// until finish() reports it.
void CommandOutput::flush() {
    if (length > 0 && fwrite(buffer, 1, length, stdout) != length)
        failed = true;
    length = 0;
}

void CommandOutput::bytes(const char* from, size_t count) {
    // Compared by subtraction, since length + count could wrap; length never exceeds the buffer's
    // size.
    if (count > sizeof buffer - length) {
        flush();
        // Too large even for an empty buffer, so it is written directly, after the flush that
        // keeps the order. fwrite stands before || so that it runs even when an earlier write
        // failed.
        if (count > sizeof buffer) {
            failed = fwrite(from, 1, count, stdout) != count || failed;
            return;
        }
    }
    memcpy(buffer + length, from, count);
    length += count;
}

CommandOutput& CommandOutput::text(const char* text) {
    bytes(text, strlen(text));
    return *this;
}

CommandOutput& CommandOutput::character(char c) {
    if (length == sizeof buffer)
        flush();
    buffer[length++] = c;
    return *this;
}

CommandOutput& CommandOutput::number(long value) {
    // A 64-bit long takes at most 19 digits and a sign; no NUL is needed, as bytes() is given the
    // count.
    char digits[24];
    char* end = digits + sizeof digits;
    char* begin = decimalBefore(end, value);
    bytes(begin, static_cast<size_t>(end - begin));
    return *this;
}

// In JSON as \u00XX, else as a backslash and three octal digits.
void CommandOutput::escapedByte(uint8_t byte, bool json) {
    constexpr const char* hexDigits = "0123456789abcdef";
    char escaped[6] = {'\\', 'u', '0', '0', hexDigits[byte >> 4], hexDigits[byte & 0xF]};
    if (!json) {
        escaped[1] = static_cast<char>('0' + (byte >> 6));
        escaped[2] = static_cast<char>('0' + (byte >> 3 & 7));
        escaped[3] = static_cast<char>('0' + (byte & 7));
    }
    bytes(escaped, json ? 6 : 4);
}

// Which bytes stand as themselves in the text and in JSON, which quotes the
// quotation mark as well.
struct PlainBytes {
    bool inText[256];
    bool inJson[256];
};
// Entries not set here stay false: the control bytes, 0x7F and everything from 0x80.
constexpr PlainBytes plainBytes = [] {
    PlainBytes plain{};
    for (int byte = firstPrintable; byte < deleteCode; ++byte) {
        plain.inText[byte] = byte != '\\';
        plain.inJson[byte] = byte != '\\' && byte != '"';
    }
    return plain;
}();

// Runs of the bytes that stand as themselves are copied whole: most of a
// description is one run.
void CommandOutput::description(const uint8_t* from, size_t count, bool json) {
    const bool* plain = json ? plainBytes.inJson : plainBytes.inText;
    size_t run = 0;
    for (size_t i = 0; i < count; ++i) {
        uint8_t byte = from[i];
        if (plain[byte])
            continue;
        // The run before the special byte goes out first, to keep the order; it is empty when two
        // special bytes are adjacent.
        bytes(reinterpret_cast<const char*>(from + run), i - run);
        run = i + 1;
        if (byte >= firstHighCode)
            text(cp437HighUtf8[byte - firstHighCode]);
        else if (json && (byte == '"' || byte == '\\'))
            character('\\').character(static_cast<char>(byte));
        else
            escapedByte(byte, json);
    }
    // What follows the last special byte, or the whole description when there was none.
    bytes(reinterpret_cast<const char*>(from + run), count - run);
}

CommandOutput& CommandOutput::shownDescription(const uint8_t* from, size_t count) {
    description(from, count, false);
    return *this;
}

CommandOutput& CommandOutput::jsonText(const char* from) {
    return jsonDescription(reinterpret_cast<const uint8_t*>(from), strlen(from));
}

CommandOutput& CommandOutput::jsonDescription(const uint8_t* from, size_t count) {
    character('"');
    description(from, count, true);
    return character('"');
}

// Each byte's value in decimal and a comma, made at compile time: a list of
// 999 descriptions writes 80,000 of them.
struct ValueText {
    char text[4];
    uint8_t length;
};
struct ValueTexts {
    ValueText values[256];
};
// 7 becomes "7," with length 2, and 255 becomes "255," with length 4, which fills text and leaves
// no NUL.
constexpr ValueTexts valueTexts = [] {
    ValueTexts texts{};
    for (int value = 0; value < 256; ++value) {
        ValueText& shown = texts.values[value];
        if (value >= 100)
            shown.text[shown.length++] = static_cast<char>('0' + value / 100);
        if (value >= 10)
            shown.text[shown.length++] = static_cast<char>('0' + value / 10 % 10);
        shown.text[shown.length++] = static_cast<char>('0' + value % 10);
        shown.text[shown.length++] = ',';
    }
    return texts;
}();

// Most of a description field is the NULs after its text.
constexpr size_t valuesAtOnce = 1024;
struct Zeros {
    char text[2 * valuesAtOnce];
};
constexpr Zeros zeros = [] {
    Zeros all{};
    for (size_t i = 0; i < valuesAtOnce; ++i) {
        all.text[2 * i] = '0';
        all.text[2 * i + 1] = ',';
    }
    return all;
}();

// Written straight into the buffer, each value's text copied as its four
// bytes and the end moved on by its length, a run of zeros at once.
CommandOutput& CommandOutput::jsonBytes(const uint8_t* from, size_t count) {
    character('[');
    while (count > 0) {
        size_t piece = count < valuesAtOnce ? count : valuesAtOnce;
        // Reserves the worst case of four bytes a value, 4096 for a full piece, so the loop below
        // needs no checks of its own.
        if (sizeof buffer - length < piece * sizeof(ValueText::text))
            flush();
        char* at = buffer + length;
        for (size_t i = 0; i < piece;) {
            size_t run = i;
            while (run < piece && from[run] == 0)
                ++run;
            if (run > i) {
                memcpy(at, zeros.text, 2 * (run - i));
                at += 2 * (run - i);
                i = run;
                continue;
            }
            const ValueText& shown = valueTexts.values[from[i++]];
            // Copies four bytes even for "7,"; the next value overwrites the surplus, or length
            // leaves it out.
            memcpy(at, shown.text, sizeof shown.text);
            at += shown.length;
        }
        length = static_cast<size_t>(at - buffer);
        from += piece;
        count -= piece;
    }
    // An empty array ends in '[' here and keeps it. The comma is still in the buffer because the
    // loop flushes only before it writes.
    if (buffer[length - 1] == ',')
        --length; // the last value's comma
    return character(']');
}

// The flush comes first, since it can still set failed; fflush then pushes out what stdio itself
// holds.
bool CommandOutput::finish() {
    flush();
    return fflush(stdout) == 0 && !failed && ferror(stdout) == 0;
}

ErrorLine::ErrorLine() {
    text(programName).text(": ");
}

void ErrorLine::bytes(const char* from, size_t count) {
    while (count > 0) {
        // Checked only while bytes remain, so a message that exactly fills the buffer waits for
        // end().
        if (length == sizeof buffer) {
            fwrite(buffer, 1, length, stderr);
            length = 0;
        }
        size_t piece = count < sizeof buffer - length ? count : sizeof buffer - length;
        memcpy(buffer + length, from, piece);
        length += piece;
        from += piece;
        count -= piece;
    }
}

ErrorLine& ErrorLine::text(const char* text) {
    bytes(text, strlen(text));
    return *this;
}

ErrorLine& ErrorLine::number(long value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* begin = decimalBefore(end, value);
    bytes(begin, static_cast<size_t>(end - begin));
    return *this;
}

ErrorLine& ErrorLine::shown(const char* name) {
    forEachShownPiece(name, [this](const char* piece, size_t count) { bytes(piece, count); });
    return *this;
}

ErrorLine& ErrorLine::file(const char* name) {
    if (shownDirectory != nullptr) {
        shown(shownDirectory);
        size_t length = strlen(shownDirectory);
        // "saves" gets a slash before the file name, "saves/" gets no second one, and an empty
        // directory none.
        if (length > 0 && shownDirectory[length - 1] != '/')
            text("/");
    }
    return shown(name);
}

void ErrorLine::end() {
    text("\n");
    fwrite(buffer, 1, length, stderr);
    fflush(stderr);
    length = 0;
}
