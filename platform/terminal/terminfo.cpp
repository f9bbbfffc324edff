// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminfo.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace terminal {
namespace {

// Looks up a terminal's compiled terminfo entry and takes from it the colour count and whether an
// erase fills with the background colour. readTerminfo walks the candidate folders in order and
// stops at the first usable entry; readInFolder builds the path and reads the start of the file,
// and parseTerminfo decodes those bytes. The result travels in one TerminfoColours, whose found
// flag tells each caller whether to go on searching.
constexpr int legacyMagic = 0432;    // numbers of 16 bits
constexpr int extendedMagic = 01036; // numbers of 32 bits
constexpr size_t headerBytes = 12;
constexpr int backColourEraseIndex = 28; // of the booleans, in terminfo's fixed order
constexpr int maxColoursIndex = 13;      // of the numbers
// The header, the names (at most 512 bytes), the booleans and the numbers
// come first, within this in every entry: what follows is the strings, which
// nothing here reads.
constexpr size_t entryBytesRead = 1024;
constexpr size_t pathBytes = 1024;
constexpr const char* systemFolders[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

// The cast to 16 bits restores the sign: bytes FF FF give -1 and FE FF give -2, not 65535 and
// 65534.
int little16(const uint8_t* bytes) {
    return static_cast<int16_t>(bytes[0] | bytes[1] << 8);
}

// Each byte is widened to unsigned before its shift, so that a top byte of 80h or more does not
// shift into the sign bit of an int.
int32_t little32(const uint8_t* bytes) {
    uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

// The entry for term in one folder, by its first letter or that letter's
// hexadecimal code.
bool readInFolder(const char* folder, size_t folderLength, const char* term,
                  TerminfoColours& colours) {
    // For xterm these give x/xterm and 78/xterm below the folder. Both formats take the same
    // arguments, and the precision bounds a folder that is only a part of a longer list.
    constexpr const char* paths[] = {"%.*s/%c/%s", "%.*s/%02x/%s"};
    for (const char* format : paths) {
        char path[pathBytes];
        int length = snprintf(path, sizeof path, format, static_cast<int>(folderLength), folder,
                              static_cast<unsigned char>(term[0]), term);
        // A path that was cut short would name another file, so the folder is given up.
        if (length <= 0 || static_cast<size_t>(length) >= sizeof path)
            return false;
        int file = open(path, O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        uint8_t entry[entryBytesRead];
        ssize_t size = read(file, entry, sizeof entry);
        close(file);
        if (size > 0)
            colours = parseTerminfo(entry, static_cast<size_t>(size));
        // The first file that opens decides for this folder: if it is damaged or unreadable, found
        // stays false and the caller goes on to its next folder.
        return colours.found;
    }
    return false;
}

// Each folder of a colon-separated list, an empty one standing for the
// system's folders.
bool readInFolders(const char* folders, const char* term, TerminfoColours& colours) {
    for (const char* start = folders;; ++start) {
        const char* end = strchr(start, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - start) : strlen(start);
        if (length == 0) {
            for (const char* folder : systemFolders)
                if (readInFolder(folder, strlen(folder), term, colours))
                    return true;
        } else if (readInFolder(start, length, term, colours)) {
            return true;
        }
        if (end == nullptr)
            return false;
        // The loop's increment then steps over the colon, so a::b visits a, the system's folders
        // and b.
        start = end;
    }
}

} // namespace

TerminfoColours parseTerminfo(const uint8_t* entry, size_t size) {
    TerminfoColours colours;
    if (size < headerBytes)
        return colours;
    int magic = little16(entry);
    if (magic != legacyMagic && magic != extendedMagic)
        return colours;
    int nameBytes = little16(entry + 2);
    int booleans = little16(entry + 4);
    int numbers = little16(entry + 6);
    // Negative counts must go before the casts to size_t below, which would turn them into huge
    // offsets.
    if (nameBytes < 0 || booleans < 0 || numbers < 0)
        return colours;
    size_t numberBytes = magic == extendedMagic ? 4 : 2;
    size_t booleansAt = headerBytes + static_cast<size_t>(nameBytes);
    size_t numbersAt = booleansAt + static_cast<size_t>(booleans);
    numbersAt += numbersAt % 2; // the numbers start on an even byte
    // With 21 name bytes, 38 booleans and 15 numbers, the booleans start at 33, the numbers at 72
    // rather than 71, and they end at 102 in the 16-bit format or 132 in the 32-bit one. This one
    // test bounds both reads below.
    if (numbersAt + static_cast<size_t>(numbers) * numberBytes > size)
        return colours;
    colours.found = true;
    // An entry may hold fewer booleans than the index needs; the count is tested first, so that a
    // byte of the numbers is not taken for the flag.
    colours.backColourErase =
        booleans > backColourEraseIndex && entry[booleansAt + backColourEraseIndex] == 1;
    if (numbers > maxColoursIndex) {
        const uint8_t* number = entry + numbersAt + maxColoursIndex * numberBytes;
        int value = numberBytes == 4 ? little32(number) : little16(number);
        colours.colours = value >= 0 ? value : -1; // -1 absent, -2 cancelled
    }
    return colours;
}

TerminfoColours readTerminfo(const char* term, const char* terminfo, const char* home,
                             const char* terminfoDirs) {
    TerminfoColours colours;
    // The name becomes the last part of a path, where a slash would lead out of the folder
    // searched.
    if (term == nullptr || *term == '\0' || strchr(term, '/') != nullptr)
        return colours;
    // Taken whole as one folder, not split at colons; a failure here falls through to the next
    // place.
    if (terminfo != nullptr && *terminfo != '\0' &&
        readInFolder(terminfo, strlen(terminfo), term, colours))
        return colours;
    if (home != nullptr && *home != '\0') {
        char folder[pathBytes];
        int length = snprintf(folder, sizeof folder, "%s/.terminfo", home);
        if (length > 0 && static_cast<size_t>(length) < sizeof folder &&
            readInFolder(folder, static_cast<size_t>(length), term, colours))
            return colours;
    }
    // A list that is set and has no empty part keeps the system's folders out of the search. The
    // returned flag is not needed, since colours.found says the same.
    readInFolders(terminfoDirs != nullptr ? terminfoDirs : "", term, colours);
    return colours;
}

} // namespace terminal
