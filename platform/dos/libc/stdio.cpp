// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include "platform/dos/dos_services.h"
#include "platform/dos/libc/runtime.h"
#include <cstdint>
#include <cstring>

// Gives C streams over DOS handles from a fixed table: the first two slots are standard output and
// standard error, the rest are taken by fopen and freed by fclose. Text passes through putText,
// which adds the CRs and fills the buffer or writes at once, and reaches DOS through writeOut;
// fwrite to an unbuffered binary stream calls DOS directly. Seeking, telling, closing and changing
// the buffer mode flush first, since DOS's file position knows nothing of bytes still in a buffer.
struct FILE {
    int handle;
    bool open;
    bool failed;
    bool textOutput; // line feeds go out as CR LF, as the DOS console needs
    int bufferMode;
    size_t buffered;
    // Only standard output has a buffer of its own: the program's files are
    // written unbuffered, and every stream's buffer would cost its bytes in the
    // data segment whether used or not.
    char* buffer;
    size_t capacity;
};

namespace {

constexpr int streamCapacity = 10;
// Slots below this are never handed out by fopen, which leaves 10 - 2 = 8 files open at once.
constexpr int firstFileStream = 2;

char standardOutputBuffer[BUFSIZ];

FILE streams[streamCapacity] = {
    {dos::standardOutputHandle, true, false, true, _IOFBF, 0, standardOutputBuffer, BUFSIZ},
    {2, true, false, true, _IONBF, 0, nullptr, 0},
};

bool writeOut(FILE* stream, const char* bytes, size_t count) {
    // DOS takes a write of no bytes as an order to cut the file off at its position, and flushing
    // an unbuffered stream arrives here with a count of 0.
    if (count == 0)
        return true;
    if (stream->handle == dos::standardOutputHandle)
        dos::keepOutput(bytes, static_cast<uint32_t>(count));
    int32_t written = dos::writeFile(stream->handle, bytes, count);
    if (written != static_cast<int32_t>(count)) {
        stream->failed = true;
        return false;
    }
    return true;
}

bool flushBuffer(FILE* stream) {
    size_t count = stream->buffered;
    // Emptied before the write, so bytes whose write fails are not sent again by the next flush.
    stream->buffered = 0;
    return writeOut(stream, stream->buffer, count);
}

bool putByte(FILE* stream, char byte) {
    if (stream->bufferMode == _IONBF)
        return writeOut(stream, &byte, 1);
    if (stream->buffered == stream->capacity && !flushBuffer(stream))
        return false;
    stream->buffer[stream->buffered++] = byte;
    return true;
}

bool putText(FILE* stream, const char* bytes, size_t count) {
    if (!stream->textOutput && stream->bufferMode == _IONBF)
        return writeOut(stream, bytes, count);
    if (stream->bufferMode == _IONBF) {
        // One write per run of bytes between line feeds.
        size_t start = 0;
        // "ab\ncd" goes out as three writes: "ab", CR LF, "cd". A leading line feed gives an empty
        // run, which writeOut passes over.
        for (size_t i = 0; i < count; ++i) {
            if (bytes[i] == '\n') {
                if (!writeOut(stream, bytes + start, i - start) || !writeOut(stream, "\r\n", 2))
                    return false;
                start = i + 1;
            }
        }
        return writeOut(stream, bytes + start, count - start);
    }
    for (size_t i = 0; i < count; ++i) {
        if (stream->textOutput && bytes[i] == '\n' && !putByte(stream, '\r'))
            return false;
        if (!putByte(stream, bytes[i]))
            return false;
    }
    // Line buffering flushes once after the whole text, so what follows its last line feed goes
    // out too.
    if (stream->bufferMode == _IOLBF && memchr(bytes, '\n', count) != nullptr)
        return flushBuffer(stream);
    return true;
}

FILE* freeStream() {
    for (int i = firstFileStream; i < streamCapacity; ++i) {
        if (!streams[i].open)
            return &streams[i];
    }
    return nullptr;
}

} // namespace

void closeAllStreams() {
    for (int i = 0; i < streamCapacity; ++i) {
        if (!streams[i].open)
            continue;
        // The standard streams are only flushed; their handles stay open.
        if (i < firstFileStream)
            flushBuffer(&streams[i]);
        else
            fclose(&streams[i]);
    }
}

extern "C" {

FILE* const stdout = &streams[0];
FILE* const stderr = &streams[1];

// "r" opens an existing file for reading, "r+" for update; "w" creates or
// truncates, "wx" only creates, failing where the name exists; "a" appends. Every stream is binary;
// "b" is accepted and ignored.
FILE* fopen(const char* name, const char* mode) {
    bool update = strchr(mode, '+') != nullptr;
    FILE* stream = freeStream();
    // Looked for before DOS opens anything, so a full table leaves no handle without a stream to
    // close it.
    if (stream == nullptr)
        return nullptr;
    int handle = -1;
    switch (mode[0]) {
    case 'r':
        handle = dos::openFile(name, update ? dos::openForUpdate : dos::openForReading);
        break;
    case 'w':
        handle = strchr(mode, 'x') != nullptr ? dos::createNewFile(name) : dos::createFile(name);
        break;
    case 'a':
        handle = dos::openFile(name, update ? dos::openForUpdate : dos::openForWriting);
        if (handle < 0)
            handle = dos::createFile(name);
        // The position is moved to the end once, here; later writes go wherever the stream then
        // stands.
        if (handle >= 0)
            dos::seekFile(handle, 0, SEEK_END);
        break;
    default:
        break;
    }
    if (handle < 0)
        return nullptr;
    *stream = FILE{handle, true, false, false, _IONBF, 0, nullptr, 0};
    return stream;
}

int fclose(FILE* stream) {
    if (stream == nullptr || !stream->open)
        return EOF;
    bool flushed = flushBuffer(stream);
    stream->open = false;
    bool closed = dos::closeFile(stream->handle);
    return flushed && closed ? 0 : EOF;
}

size_t fread(void* buffer, size_t size, size_t count, FILE* stream) {
    if (size == 0 || count == 0)
        return 0;
    int32_t got = dos::readFile(stream->handle, buffer, size * count);
    if (got < 0) {
        stream->failed = true;
        return 0;
    }
    // Only whole items count: 10 bytes read with a size of 4 give 2, though all 10 are in the
    // buffer.
    return static_cast<size_t>(got) / size;
}

size_t fwrite(const void* buffer, size_t size, size_t count, FILE* stream) {
    if (size == 0 || count == 0)
        return 0;
    const auto* bytes = static_cast<const char*>(buffer);
    // Added CRs and buffering break the link between bytes written and items, so the answer here
    // is all or nothing.
    if (stream->textOutput || stream->bufferMode != _IONBF)
        return putText(stream, bytes, size * count) ? count : 0;
    int32_t put = dos::writeFile(stream->handle, bytes, size * count);
    if (put < 0) {
        stream->failed = true;
        return 0;
    }
    return static_cast<size_t>(put) / size;
}

int fseek(FILE* stream, long offset, int origin) {
    // Waiting bytes belong at the old position, so they must go out before the move.
    flushBuffer(stream);
    return dos::seekFile(stream->handle, offset, static_cast<uint8_t>(origin)) < 0 ? -1 : 0;
}

long ftell(FILE* stream) {
    flushBuffer(stream);
    return dos::seekFile(stream->handle, 0, SEEK_CUR);
}

int fflush(FILE* stream) {
    if (stream == nullptr) {
        bool all = flushBuffer(stdout) && flushBuffer(stderr);
        return all ? 0 : EOF;
    }
    return flushBuffer(stream) ? 0 : EOF;
}

// A stream without a buffer of its own takes the one given, or stays unbuffered.
int setvbuf(FILE* stream, char* buffer, int mode, size_t size) {
    if (mode != _IONBF && mode != _IOLBF && mode != _IOFBF)
        return -1;
    // Bytes waiting under the old mode must leave first, or unbuffered output would overtake them.
    flushBuffer(stream);
    // A capacity already set is kept, so standard output stays with its own buffer whatever is
    // passed, and can return to it after a spell of _IONBF.
    if (mode != _IONBF && stream->capacity == 0) {
        if (buffer == nullptr || size == 0)
            return -1;
        stream->buffer = buffer;
        stream->capacity = size;
    }
    stream->bufferMode = mode;
    return 0;
}

int fputs(const char* text, FILE* stream) {
    return putText(stream, text, strlen(text)) ? 0 : EOF;
}

int fputc(int character, FILE* stream) {
    char byte = static_cast<char>(character);
    // Returned unsigned, so that the byte FFh gives 255 and not EOF.
    return putText(stream, &byte, 1) ? static_cast<uint8_t>(byte) : EOF;
}

int putchar(int character) {
    return fputc(character, stdout);
}

int puts(const char* text) {
    return fputs(text, stdout) == EOF || fputc('\n', stdout) == EOF ? EOF : 0;
}

int ferror(FILE* stream) {
    return stream->failed ? 1 : 0;
}
int fileno(FILE* stream) {
    return stream->handle;
}

int fprintf(FILE* stream, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Sent through fputs, so line feeds in the formatted text gain their CR on a text stream.
    return fputs(text, stream) == EOF ? -1 : length;
}

int printf(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return fputs(text, stdout) == EOF ? -1 : length;
}

} // extern "C"
