// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"
#include "platform/dos/dos_services.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {
constexpr uint8_t notOrdinary = dos::attributeDirectory | dos::attributeHidden |
                                dos::attributeSystem | dos::attributeVolumeLabel;
constexpr size_t longestName = 12; // 8.3
constexpr size_t firstScanCapacity = 64;

// The names that one find-first and find-next pass gave for the pattern, each
// kept as the characters that stand where the pattern has a '?': three bytes
// a saved game, not a whole directory entry.
struct DirectoryScan {
    bool active = false;
    char pattern[longestName + 1];
    size_t patternLength = 0;
    size_t wildcards = 0;
    char* keys = nullptr;
    size_t count = 0;
    size_t capacity = 0;
    // Names are mostly looked up in the order that the directory lists them,
    // so each search starts behind the last one found.
    size_t next = 0;
};

DirectoryScan scan;

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The characters of name at the pattern's wildcards, in capitals; false when
// the name does not match the pattern.
bool keyOf(const char* name, char* key) {
    size_t length = strlen(name);
    if (length != scan.patternLength)
        return false;
    size_t k = 0;
    for (size_t i = 0; i < length; ++i) {
        if (scan.pattern[i] == '?')
            key[k++] = upper(name[i]);
        else if (upper(scan.pattern[i]) != upper(name[i]))
            return false;
    }
    return true;
}

bool keep(const char* key) {
    if (scan.count == scan.capacity) {
        size_t capacity = scan.capacity == 0 ? firstScanCapacity : scan.capacity * 2;
        char* keys = static_cast<char*>(malloc(capacity * scan.wildcards));
        if (keys == nullptr)
            return false;
        if (scan.keys != nullptr) {
            memcpy(keys, scan.keys, scan.count * scan.wildcards);
            free(scan.keys);
        }
        scan.keys = keys;
        scan.capacity = capacity;
    }
    memcpy(scan.keys + scan.count * scan.wildcards, key, scan.wildcards);
    ++scan.count;
    return true;
}

enum class Scanned { present, absent, unknown };

Scanned lookUpInScan(const char* name) {
    char key[longestName];
    if (!scan.active || !keyOf(name, key))
        return Scanned::unknown;
    for (size_t step = 0; step < scan.count; ++step) {
        size_t at = (scan.next + step) % scan.count;
        if (memcmp(scan.keys + at * scan.wildcards, key, scan.wildcards) == 0) {
            scan.next = at + 1;
            return Scanned::present;
        }
    }
    return Scanned::absent;
}

// Attribute 0 asks DOS for ordinary files only; the attributes found are
// checked all the same, since some file systems answer with a directory too.
// DOS compares names without regard to case and gives the name as stored.
bool searchOrdinary(const char* name, dos::FoundFile& found) {
    return strpbrk(name, "*?\\/:") == nullptr && dos::findFirst(name, 0, found) &&
           (found.attributes & notOrdinary) == 0;
}

constexpr size_t largestDosPieceBytes = size_t(32) << 10;
constexpr size_t smallestDosPieceBytes = 512;
constexpr char replacementExtension[] = "$$$";

// The replacement of a file is its name with the extension replacementExtension.
bool replacementName(const char* name, char (&temporary)[longestName + 1]) {
    const char* dot = strrchr(name, '.');
    size_t stem = dot == nullptr ? strlen(name) : static_cast<size_t>(dot - name);
    if (stem + 1 + sizeof replacementExtension > sizeof temporary)
        return false;
    memcpy(temporary, name, stem);
    temporary[stem] = '.';
    memcpy(temporary + stem + 1, replacementExtension, sizeof replacementExtension);
    return true;
}

void identify(const dos::FoundFile& found, FileIdentity& identity) {
    memset(identity.bytes, 0, sizeof identity.bytes);
    uint8_t* at = identity.bytes;
    memcpy(at, found.name, strlen(found.name));
    at += sizeof found.name;
    memcpy(at, &found.size, sizeof found.size);
}

} // namespace

void beginDirectoryScan(const char* pattern) {
    endDirectoryScan();
    size_t length = strlen(pattern);
    if (length > longestName || strpbrk(pattern, "*\\/:") != nullptr)
        return;
    memcpy(scan.pattern, pattern, length + 1);
    scan.patternLength = length;
    scan.wildcards = 0;
    for (size_t i = 0; i < length; ++i)
        scan.wildcards += pattern[i] == '?';
    if (scan.wildcards == 0)
        return;
    dos::FoundFile found;
    char key[longestName];
    for (bool more = dos::findFirst(pattern, 0, found); more; more = dos::findNext(found)) {
        if ((found.attributes & notOrdinary) != 0 || !keyOf(found.name, key))
            continue;
        // Without room for the list, each look-up searches the directory itself.
        if (!keep(key)) {
            endDirectoryScan();
            return;
        }
    }
    scan.active = true;
}

void endDirectoryScan() {
    free(scan.keys);
    scan.keys = nullptr;
    scan.count = 0;
    scan.capacity = 0;
    scan.next = 0;
    scan.active = false;
}

bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    switch (lookUpInScan(name)) {
    case Scanned::present:
        return copyFoundName(name, foundName, foundNameSize);
    case Scanned::absent:
        return false;
    case Scanned::unknown:
        break;
    }
    dos::FoundFile found;
    return searchOrdinary(name, found) && copyFoundName(found.name, foundName, foundNameSize);
}

FILE* openOrdinaryFile(const char* name, FileAccess access, FileIdentity* identity) {
    const char* mode = access == FileAccess::update ? "r+b" : "rb";
    Scanned scanned = identity == nullptr ? lookUpInScan(name) : Scanned::unknown;
    if (scanned == Scanned::absent)
        return nullptr;
    if (scanned == Scanned::present)
        return fopen(name, mode);
    dos::FoundFile found;
    if (!searchOrdinary(name, found))
        return nullptr;
    if (identity != nullptr)
        identify(found, *identity);
    return fopen(found.name, mode);
}

// DOS's streams are unbuffered: one read of the bytes asked for.
long readFileStart(const char* name, void* bytes, size_t size) {
    FILE* file = openOrdinaryFile(name, FileAccess::read, nullptr);
    if (file == nullptr)
        return -1;
    size_t got = fread(bytes, 1, size, file);
    fclose(file);
    return static_cast<long>(got);
}

// One program runs at a time; no other holds the file.
bool lockForUpdate(FILE*) {
    return true;
}

// An open for update that is closed again writes nothing, and no other
// program watches: it finds what the attribute does not show, as a share that
// refuses writing or a host folder that DOSBox mounts.
bool mayUpdateOrdinaryFile(const char* name) {
    dos::FoundFile found;
    if (!searchOrdinary(name, found) || (found.attributes & dos::attributeReadOnly) != 0)
        return false;
    int handle = dos::openFile(found.name, dos::openForUpdate);
    return handle >= 0 && dos::closeFile(handle);
}

// DOS has no links and no permission bits, and a file created new is made
// where none of that name exists.
FILE* createReplacement(const char* name, FILE*) {
    char temporary[longestName + 1];
    if (!replacementName(name, temporary))
        return nullptr;
    dos::deleteFile(temporary);
    return fopen(temporary, "wbx");
}

// The pieces are as large as the memory left allows, down to a few hundred
// bytes, and DOS tells no holes.
CopyResult copyFileContents(FILE* from, FILE* to) {
    size_t pieceBytes = largestDosPieceBytes;
    void* piece = nullptr;
    while ((piece = malloc(pieceBytes)) == nullptr && pieceBytes > smallestDosPieceBytes)
        pieceBytes /= 2;
    if (piece == nullptr)
        return CopyResult::failed;
    CopyResult result = fseek(from, 0, SEEK_SET) == 0 ? CopyResult::copied : CopyResult::failed;
    while (result == CopyResult::copied) {
        size_t got = fread(piece, 1, pieceBytes, from);
        if (fwrite(piece, 1, got, to) != got || ferror(from) != 0)
            result = CopyResult::failed;
        if (got < pieceBytes)
            break;
    }
    free(piece);
    return result;
}

// DOS renames only to a name that is free: the old backup goes first, and
// until the rename the replacement alone stands.
bool putReplacementInPlace(FILE* replacement, const char* name) {
    char temporary[longestName + 1];
    bool named = replacementName(name, temporary);
    bool closed = fclose(replacement) == 0;
    if (named && closed) {
        dos::deleteFile(name);
        if (dos::renameFile(temporary, name))
            return true;
    }
    if (named)
        dos::deleteFile(temporary);
    return false;
}

void discardReplacement(FILE* replacement, const char* name) {
    fclose(replacement);
    char temporary[longestName + 1];
    if (replacementName(name, temporary))
        dos::deleteFile(temporary);
}

bool backupsWanted() {
    return true;
}

void setBackupsWanted(bool) {}

bool commitFile(FILE* file) {
    if (fflush(file) != 0)
        return false;
    return dos::commitFile(fileno(file));
}

} // namespace platform
