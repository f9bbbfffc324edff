// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"
#include "base/letters.h"
#include "platform/windows/console_session.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <direct.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

// The files of the Windows program: names in the system's code page, looked
// up in the current folder, whose file system is case-blind as a rule.
namespace platform {
namespace {

constexpr size_t longestScannedName = 15;
constexpr size_t longestName = MAX_PATH;

// The names of one reading of the folder that match the scan's pattern, and
// an open-addressed table of them by their small-letter form: a look-up folds
// its name once and compares it with a name or two. A folder with more such
// names than fit is looked up name by name.
constexpr size_t mostScannedNames = 4096;
constexpr size_t scanSlots = 2 * mostScannedNames;
constexpr uint16_t freeSlot = 0xFFFF;

struct ScannedName {
    char name[longestScannedName + 1];
    char folded[longestScannedName + 1];
    DWORD attributes;
};

struct DirectoryScan {
    bool active = false;
    size_t length = 0;
    char pattern[longestScannedName + 1] = {}; // in small letters
    size_t count = 0;
    ScannedName names[mostScannedNames];
    uint16_t slots[scanSlots];
};

DirectoryScan scan;

bool backups = true;
const char* shownDirectoryName = nullptr;

constexpr DWORD retryMilliseconds = 50;

void fold(const char* name, size_t length, char* folded) {
    for (size_t i = 0; i < length; ++i)
        folded[i] = lowerCase(name[i]);
    folded[length] = '\0';
}

bool matchesPattern(const char* folded, size_t length) {
    if (length != scan.length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (scan.pattern[i] != '?' && scan.pattern[i] != folded[i])
            return false;
    return true;
}

size_t firstSlotOf(const char* folded) {
    uint32_t hash = 2166136261u; // FNV-1a
    for (; *folded != '\0'; ++folded)
        hash = (hash ^ static_cast<uint8_t>(*folded)) * 16777619u;
    return hash % scanSlots;
}

// Not a folder, device, hidden or system file.
bool isOrdinary(DWORD attributes) {
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_HIDDEN |
                          FILE_ATTRIBUTE_SYSTEM)) == 0;
}

// A plain name in the current folder: no path, no drive, no wildcard.
bool isPlainName(const char* name) {
    return name[0] != '\0' && strpbrk(name, "/\\:*?") == nullptr;
}

bool wideOf(const char* name, wchar_t (&wide)[longestName]) {
    return MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name, -1, wide, longestName) > 0;
}

bool narrowOf(const wchar_t* wide, char* name, size_t size) {
    BOOL lost = FALSE;
    int length =
        WideCharToMultiByte(CP_ACP, 0, wide, -1, name, static_cast<int>(size), nullptr, &lost);
    return length > 0 && !lost;
}

// The name as the folder has it and its attributes, by the scan where it
// answers for the name, else by a search of its own: the exact name first,
// then one that differs from it in letter case only, in byte order.
bool lookUp(const char* name, char* found, size_t foundSize, DWORD& attributes) {
    if (!isPlainName(name))
        return false;
    size_t length = strlen(name);
    char folded[longestScannedName + 1];
    if (scan.active && length <= longestScannedName &&
        (fold(name, length, folded), matchesPattern(folded, length))) {
        const ScannedName* best = nullptr;
        for (size_t slot = firstSlotOf(folded); scan.slots[slot] != freeSlot;
             slot = (slot + 1) % scanSlots) {
            const ScannedName& entry = scan.names[scan.slots[slot]];
            if (strcmp(entry.folded, folded) != 0 || !isOrdinary(entry.attributes))
                continue;
            if (strcmp(entry.name, name) == 0) {
                best = &entry;
                break;
            }
            if (best == nullptr || strcmp(entry.name, best->name) < 0)
                best = &entry;
        }
        if (best == nullptr || !copyFoundName(best->name, found, foundSize))
            return false;
        attributes = best->attributes;
        return true;
    }
    wchar_t wide[longestName];
    if (!wideOf(name, wide))
        return false;
    WIN32_FIND_DATAW data;
    HANDLE search =
        FindFirstFileExW(wide, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    attributes = data.dwFileAttributes;
    return isOrdinary(attributes) && narrowOf(data.cFileName, found, foundSize);
}

void identify(const BY_HANDLE_FILE_INFORMATION& information, FileIdentity& identity) {
    memset(identity.bytes, 0, sizeof identity.bytes);
    uint32_t parts[] = {information.dwVolumeSerialNumber, information.nFileIndexHigh,
                        information.nFileIndexLow};
    static_assert(sizeof parts <= fileIdentityBytes);
    memcpy(identity.bytes, parts, sizeof parts);
}

// The handle of the ordinary file that findOrdinaryFile finds for the name,
// opened so that other programs may still read, write, rename or remove it,
// as on Unix: the lock, not the share mode, keeps another store out. Where
// information is wanted, the file's; without it, the folder's attributes and
// the open, which fails for a folder, tell an ordinary file: the chooser's
// 999 reads go without the file information, which costs Wine half a
// millisecond a file.
HANDLE openOrdinaryHandle(const char* name, FileAccess access,
                          BY_HANDLE_FILE_INFORMATION* information) {
    char found[longestName];
    wchar_t wide[longestName];
    DWORD attributes = 0;
    if (!lookUp(name, found, sizeof found, attributes) || !wideOf(found, wide))
        return INVALID_HANDLE_VALUE;
    bool update = access == FileAccess::update;
    HANDLE file = CreateFileW(wide, update ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return file;
    if (GetFileType(file) != FILE_TYPE_DISK ||
        (information != nullptr && (!GetFileInformationByHandle(file, information) ||
                                    !isOrdinary(information->dwFileAttributes)))) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}

// A stream of the C library on the handle, which it then owns.
FILE* streamOf(HANDLE handle, int flags, const char* mode) {
    int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(descriptor, mode);
    if (file == nullptr)
        _close(descriptor);
    return file;
}

HANDLE handleOf(FILE* file) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
}

// The whole of any file: from 0, as many bytes as a range can have.
bool lockWhole(HANDLE file, DWORD flags) {
    OVERLAPPED start{};
    return LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &start) != 0;
}

bool unlockWhole(HANDLE file) {
    OVERLAPPED start{};
    return UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &start) != 0;
}

// The backup's replacement beside it: the name with ".tmp" added.
bool replacementName(const char* name, wchar_t (&temporary)[longestName]) {
    constexpr const char* suffix = ".tmp";
    char joined[longestName];
    if (!isPlainName(name) || strlen(name) + strlen(suffix) >= sizeof joined)
        return false;
    strcpy(joined, name);
    strcat(joined, suffix);
    return wideOf(joined, temporary);
}

// What tells that a file was written: its length and the time of its last write.
struct FileState {
    int64_t length;
    FILETIME written;
};

bool stateOf(HANDLE file, FileState& state) {
    LARGE_INTEGER length;
    FILETIME created, accessed;
    if (!GetFileSizeEx(file, &length) || !GetFileTime(file, &created, &accessed, &state.written))
        return false;
    state.length = length.QuadPart;
    return true;
}

} // namespace

// A longer pattern is looked up name by name.
void beginDirectoryScan(const char* pattern) {
    endDirectoryScan();
    size_t length = strlen(pattern);
    wchar_t wide[longestName];
    if (length > longestScannedName || !wideOf(pattern, wide))
        return;
    scan.length = length;
    fold(pattern, length, scan.pattern);
    memset(scan.slots, 0xFF, sizeof scan.slots);
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileExW(wide, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE) {
        scan.active = GetLastError() == ERROR_FILE_NOT_FOUND;
        return;
    }
    bool kept = true;
    do {
        char name[longestName];
        char folded[longestScannedName + 1];
        size_t nameLength = 0;
        if (!narrowOf(data.cFileName, name, sizeof name) ||
            (nameLength = strlen(name)) > longestScannedName)
            continue;
        fold(name, nameLength, folded);
        if (!matchesPattern(folded, nameLength))
            continue; // the system's match also takes a short name that does
        if (scan.count == mostScannedNames) {
            kept = false;
            break;
        }
        ScannedName& entry = scan.names[scan.count];
        memcpy(entry.name, name, nameLength + 1);
        memcpy(entry.folded, folded, nameLength + 1);
        entry.attributes = data.dwFileAttributes;
        size_t slot = firstSlotOf(folded);
        while (scan.slots[slot] != freeSlot)
            slot = (slot + 1) % scanSlots;
        scan.slots[slot] = static_cast<uint16_t>(scan.count++);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    scan.active = kept;
    if (!kept)
        endDirectoryScan();
}

void endDirectoryScan() {
    scan.active = false;
    scan.count = 0;
}

bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    char found[longestName];
    DWORD attributes = 0;
    return lookUp(name, found, sizeof found, attributes) &&
           copyFoundName(found, foundName, foundNameSize);
}

FILE* openOrdinaryFile(const char* name, FileAccess access, FileIdentity* identity) {
    BY_HANDLE_FILE_INFORMATION information;
    HANDLE file = openOrdinaryHandle(name, access, &information);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    if (identity != nullptr)
        identify(information, *identity);
    return access == FileAccess::update ? streamOf(file, _O_RDWR, "r+b")
                                        : streamOf(file, _O_RDONLY, "rb");
}

long readFileStart(const char* name, void* bytes, size_t size) {
    HANDLE file = openOrdinaryHandle(name, FileAccess::read, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    size_t got = 0;
    while (got < size) {
        DWORD part = 0;
        DWORD wanted = size - got < MAXDWORD ? static_cast<DWORD>(size - got) : MAXDWORD;
        if (!ReadFile(file, static_cast<char*>(bytes) + got, wanted, &part, nullptr) || part == 0)
            break;
        got += part;
    }
    CloseHandle(file);
    return static_cast<long>(got);
}

// A lock of the system is kept by every program, not only by those that ask:
// while it is held, no other program reads or writes the file.
bool lockForUpdate(FILE* file) {
    HANDLE handle = handleOf(file);
    DWORD giveUpAt = GetTickCount() + writeLockPatienceMilliseconds;
    for (;;) {
        if (lockWhole(handle, LOCKFILE_EXCLUSIVE_LOCK))
            return true;
        DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING)
            return true;
        // Only readers' shared locks: a shared lock is granted beside them.
        if (lockWhole(handle, 0)) {
            unlockWhole(handle);
            return true;
        }
        if (static_cast<LONG>(GetTickCount() - giveUpAt) >= 0)
            return false;
        Sleep(retryMilliseconds);
    }
}

bool mayUpdateOrdinaryFile(const char* name) {
    char found[longestName];
    DWORD attributes = 0;
    return lookUp(name, found, sizeof found, attributes) &&
           (attributes & FILE_ATTRIBUTE_READONLY) == 0;
}

// The replacement is created new (CREATE_NEW writes through nothing that
// stands there, a link included) and shared with readers alone. It takes the
// folder's inherited permissions, as the save did when it was made: Windows
// gives a file no mode bits to copy.
FILE* createReplacement(const char* name, FILE*) {
    wchar_t temporary[longestName];
    if (!replacementName(name, temporary))
        return nullptr;
    DeleteFileW(temporary);
    HANDLE file = CreateFileW(temporary, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    FILE* stream = streamOf(file, _O_WRONLY, "wb");
    if (stream == nullptr)
        DeleteFileW(temporary);
    return stream;
}

// In pieces by the handles, the end request looked at between them; the
// source's length and time of its last write, the same at the end as at the
// start, say that nothing wrote to it meanwhile. Holes are not kept: a save
// made sparse on NTFS is copied whole, its holes written as zeros.
CopyResult copyFileContents(FILE* from, FILE* to) {
    HANDLE in = handleOf(from);
    HANDLE out = handleOf(to);
    FileState before, after;
    if (fflush(to) != 0 || !stateOf(in, before) || !SetFilePointerEx(in, {}, nullptr, FILE_BEGIN))
        return CopyResult::failed;
    void* piece = VirtualAlloc(nullptr, copyPieceBytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (piece == nullptr)
        return CopyResult::failed;
    CopyResult result = CopyResult::copied;
    for (int64_t at = 0; result == CopyResult::copied && at < before.length;) {
        DWORD got = 0, written = 0;
        if (windows::endRequestedNow())
            result = CopyResult::endRequested;
        else if (!ReadFile(in, piece, static_cast<DWORD>(copyPieceBytes), &got, nullptr))
            result = CopyResult::failed;
        else if (got == 0)
            result = CopyResult::sourceChanged;
        else if (!WriteFile(out, piece, got, &written, nullptr) || written != got)
            result = CopyResult::failed;
        at += got;
    }
    VirtualFree(piece, 0, MEM_RELEASE);
    if (result == CopyResult::copied && (!stateOf(in, after) || after.length != before.length ||
                                         CompareFileTime(&after.written, &before.written) != 0))
        result = CopyResult::sourceChanged;
    return result;
}

// MoveFileEx replaces the name, never the file that had it, and writes the
// change through to the disk before it returns.
bool putReplacementInPlace(FILE* replacement, const char* name) {
    wchar_t temporary[longestName], wide[longestName];
    bool named = replacementName(name, temporary) && wideOf(name, wide);
    bool closed = fclose(replacement) == 0;
    if (named && closed &&
        MoveFileExW(temporary, wide, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    if (named)
        DeleteFileW(temporary);
    return false;
}

void discardReplacement(FILE* replacement, const char* name) {
    fclose(replacement);
    wchar_t temporary[longestName];
    if (replacementName(name, temporary))
        DeleteFileW(temporary);
}

bool backupsWanted() {
    return backups;
}

void setBackupsWanted(bool wanted) {
    backups = wanted;
}

const char* namedDirectory() {
    return shownDirectoryName;
}

void setNamedDirectory(const char* shown) {
    shownDirectoryName = shown;
}

bool commitFile(FILE* file) {
    if (fflush(file) != 0)
        return false;
    return FlushFileBuffers(handleOf(file)) != 0;
}

// The C run-time's change of folder takes the name in the system's code page,
// as the other names here are.
const char* enterDirectory(const char* path) {
    return _chdir(path) == 0 ? nullptr : strerror(errno);
}

const char* lastFileErrorText() {
    return strerror(errno);
}

} // namespace platform
