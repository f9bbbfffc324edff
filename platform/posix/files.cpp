// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"
#include "base/letters.h"
#include "platform/posix/end_request.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <strings.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr size_t longestScannedName = 15;
// A name of the scan, NUL-padded.
using ScanNameBytes = char[longestScannedName + 1];

// The chooser's scan: the names of one reading of the directory that match
// the scan's pattern, each with its small-letter form, in an array sorted by
// that form and then byte by byte. A look-up folds its name and finds the
// form by binary search; the names that differ from it in letter case only
// then stand together, in byte order. The form is two words that keep the
// bytes' order, so that the chooser, which looks its names up in that order
// and each twice, finds each where the last look-up ended or just after it:
// a look-up tries there before it searches.
struct FoldedName {
    uint64_t words[2];
};

// Eight bytes as a word whose order is theirs: the first the highest.
uint64_t wordOf(const char* bytes) {
    uint64_t word;
    memcpy(&word, bytes, sizeof word);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

FoldedName formOf(const ScanNameBytes& bytes) {
    return {{wordOf(bytes), wordOf(bytes + 8)}};
}

struct ScannedName {
    FoldedName folded;
    char name[longestScannedName]; // NUL-padded where shorter
    unsigned char type;
};

// The scan's names are kept in one mapping reserved at this size, of which
// only the pages written take memory: the directory is read once, with no
// count made first, and unmapped at the scan's end the pages go back to the
// system at once, where the heap would keep them below what was allocated
// while the scan lasted. A directory of more matching names than fit is
// looked up name by name.
constexpr size_t scanMappingBytes = size_t(4) << 20;
constexpr size_t mostScannedNames = scanMappingBytes / sizeof(ScannedName);

struct DirectoryScan {
    bool active = false;
    size_t length = 0;
    // The pattern in small letters, and which of its bytes a name must have:
    // all but those of its '?', which stand for any one character.
    FoldedName pattern = {};
    FoldedName fixedBytes = {};
    ScannedName* names = nullptr;
    size_t count = 0;
    // Where the names of the last look-up's form begin.
    size_t lastFirst = 0;
};

DirectoryScan scan;

// Whether name matches the pattern, and its small-letter form into folded.
// The name's padded bytes are folded all sixteen alike, which the compiler
// does a vector at a time.
bool foldIfMatching(const char* name, FoldedName& folded) {
    if (strnlen(name, longestScannedName + 1) != scan.length)
        return false;
    ScanNameBytes bytes = {};
    memcpy(bytes, name, scan.length);
    for (char& c : bytes)
        c = lowerCase(c);
    folded = formOf(bytes);
    uint64_t differences = 0;
    for (size_t i = 0; i < std::size(folded.words); ++i)
        differences |= (folded.words[i] ^ scan.pattern.words[i]) & scan.fixedBytes.words[i];
    return differences == 0;
}

bool sameForm(const FoldedName& a, const FoldedName& b) {
    return a.words[0] == b.words[0] && a.words[1] == b.words[1];
}

// The order of the scan: by small-letter form, then byte by byte.
bool foldedBefore(const FoldedName& a, const FoldedName& b) {
    return a.words[0] != b.words[0] ? a.words[0] < b.words[0] : a.words[1] < b.words[1];
}

bool formBefore(const ScannedName& entry, const FoldedName& folded) {
    return foldedBefore(entry.folded, folded);
}

bool scannedBefore(const ScannedName& a, const ScannedName& b) {
    if (!sameForm(a.folded, b.folded))
        return foldedBefore(a.folded, b.folded);
    return memcmp(a.name, b.name, longestScannedName) < 0;
}

// Keeps name where it matches the pattern; false when there is no room for it.
bool keepIfMatching(const char* name, unsigned char type) {
    FoldedName folded;
    if (!foldIfMatching(name, folded))
        return true;
    if (scan.count == mostScannedNames)
        return false;
    // Into a mapping's zeroed bytes: the NUL padding is there.
    ScannedName& kept = scan.names[scan.count++];
    kept.folded = folded;
    memcpy(kept.name, name, scan.length);
    kept.type = type;
    return true;
}

// A dot file is the Unix form of a hidden file.
bool isOrdinaryVisibleFile(const char* name) {
    struct stat status;
    return name[0] != '.' && stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

// A link may lead to an ordinary file, and some file systems give no type.
bool mayBeOrdinary(const char* name, unsigned char type) {
    return name[0] != '.' && (type == DT_REG || type == DT_LNK || type == DT_UNKNOWN);
}

bool isOrdinaryVisibleEntry(const char* name, unsigned char type) {
    return mayBeOrdinary(name, type) && (type == DT_REG || isOrdinaryVisibleFile(name));
}

// Whether the scan answers for name: then takeScanned offers take the names
// of the scan that differ from it in letter case only, the exact one first,
// the others in byte order, until take accepts one; whether one was.
bool scanAnswers(const char* name, FoldedName& folded) {
    return scan.active && foldIfMatching(name, folded);
}

// Where the names of folded's form begin, or would stand. Every place that
// this gives begins the names of one form, or ends them all; so where the
// names there have another form, the next place begins the next form's.
size_t firstOfForm(const FoldedName& folded) {
    size_t last = scan.lastFirst;
    if (last < scan.count && sameForm(scan.names[last].folded, folded))
        return last;
    if (last + 1 < scan.count && sameForm(scan.names[last + 1].folded, folded))
        return last + 1;
    const ScannedName* names = scan.names;
    return static_cast<size_t>(std::lower_bound(names, names + scan.count, folded, formBefore) -
                               names);
}

template <typename Take> bool takeScanned(const char* name, const FoldedName& folded, Take take) {
    // The names of folded's form, in byte order, from first to end.
    scan.lastFirst = firstOfForm(folded);
    const ScannedName* first = scan.names + scan.lastFirst;
    const ScannedName* end = first;
    while (end < scan.names + scan.count && sameForm(end->folded, folded))
        ++end;
    const ScannedName* exact = nullptr;
    for (const ScannedName* entry = first; entry < end; ++entry) {
        if (memcmp(entry->name, name, scan.length) == 0)
            exact = entry;
    }
    auto offer = [&](const ScannedName& entry) {
        ScanNameBytes entryName = {};
        memcpy(entryName, entry.name, scan.length);
        return take(entryName, entry.type);
    };
    if (exact != nullptr && offer(*exact))
        return true;
    for (const ScannedName* entry = first; entry < end; ++entry) {
        if (entry != exact && offer(*entry))
            return true;
    }
    return false;
}

// Offers take the names in the directory other than name that differ from it
// in letter case only, in byte order, until take accepts one; whether one was.
// Each is found by a pass of its own: there are mostly none.
template <typename Take> bool takeOtherCasesByReading(const char* name, Take take) {
    char previous[NAME_MAX + 1];
    char next[NAME_MAX + 1];
    if (strlen(name) > NAME_MAX)
        return false;
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return false;
    bool taken = false;
    bool first = true;
    for (;;) {
        bool found = false;
        unsigned char type = DT_UNKNOWN;
        while (const dirent* entry = readdir(directory)) {
            if (strcasecmp(entry->d_name, name) != 0 || strcmp(entry->d_name, name) == 0 ||
                (!first && strcmp(entry->d_name, previous) <= 0) ||
                (found && strcmp(entry->d_name, next) >= 0))
                continue;
            // Of name's length, as the comparison showed.
            strcpy(next, entry->d_name);
            type = entry->d_type;
            found = true;
        }
        if (!found)
            break;
        if (take(next, type)) {
            taken = true;
            break;
        }
        strcpy(previous, next);
        first = false;
        rewinddir(directory);
    }
    closedir(directory);
    return taken;
}

void identify(const struct stat& status, FileIdentity& identity) {
    memset(identity.bytes, 0, sizeof identity.bytes);
    static_assert(sizeof status.st_dev + sizeof status.st_ino <= fileIdentityBytes);
    memcpy(identity.bytes, &status.st_dev, sizeof status.st_dev);
    memcpy(identity.bytes + sizeof status.st_dev, &status.st_ino, sizeof status.st_ino);
}

bool backups = true;
const char* shownDirectoryName = nullptr;

constexpr long retryNanoseconds = 50 * 1000 * 1000;

int64_t monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Whether another program holds a lock for writing somewhere in the file: a
// shared lock would be granted beside every lock but such a one.
bool writeLockHeldElsewhere(int descriptor) {
    struct flock probe {};
    probe.l_type = F_RDLCK;
    probe.l_whence = SEEK_SET;
    return fcntl(descriptor, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

enum class Opened { file, notOrdinary, failed };

// Opening never waits for a FIFO's writer or a device; the descriptor, not the
// name, is then checked to be an ordinary file, where checked.
Opened openIfOrdinary(const char* name, FileAccess access, bool checked, int& descriptor,
                      struct stat& status) {
    if (name[0] == '.')
        return Opened::notOrdinary;
    int flags = (access == FileAccess::update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY;
    descriptor = open(name, flags);
    if (descriptor < 0)
        return errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == ENXIO ||
                       errno == ENOTDIR
                   ? Opened::notOrdinary
                   : Opened::failed;
    if (checked && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor);
        return Opened::notOrdinary;
    }
    return Opened::file;
}

FILE* streamOf(int descriptor, FileAccess access) {
    FILE* file = fdopen(descriptor, access == FileAccess::update ? "r+b" : "rb");
    if (file == nullptr)
        close(descriptor);
    return file;
}

// How an open makes sure that it has an ordinary file.
enum class Check {
    opened,    // the opened file, at once; its status is wanted
    shortRead, // where the directory showed an ordinary file, a short read only
};

// The descriptor of the ordinary file that findOrdinaryFile finds for the
// name; false when there is none or it cannot be opened. checked says whether
// the opened file was checked, and then status is its status.
bool openOrdinaryDescriptor(const char* name, FileAccess access, Check check, int& descriptor,
                            struct stat& status, bool& checked) {
    if (strchr(name, '/') != nullptr)
        return false;
    Opened opened = Opened::notOrdinary;
    checked = true;
    auto take = [&](const char* found, unsigned char type) {
        if (mayBeOrdinary(found, type)) {
            checked = check == Check::opened || type != DT_REG;
            opened = openIfOrdinary(found, access, checked, descriptor, status);
        }
        return opened != Opened::notOrdinary;
    };
    FoldedName folded;
    if (scanAnswers(name, folded)) {
        takeScanned(name, folded, take);
    } else {
        // The exact name is tried before the directory is read: it is the usual case.
        opened = openIfOrdinary(name, access, checked, descriptor, status);
        if (opened == Opened::notOrdinary)
            takeOtherCasesByReading(name, take);
    }
    return opened == Opened::file;
}

// Whether another program holds a flock lock that a store must wait for: an
// exclusive one. A reader's shared one lets a shared test lock in. Whatever
// the test takes is given up at once.
bool flockHeldForWritingElsewhere(int descriptor) {
    if (flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        flock(descriptor, LOCK_UN);
        return false;
    }
    if (errno != EWOULDBLOCK)
        return false;
    if (flock(descriptor, LOCK_SH | LOCK_NB) == 0) {
        flock(descriptor, LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

constexpr mode_t permissionBits = S_IRWXU | S_IRWXG | S_IRWXO;
constexpr char replacementSuffix[] = ".tmp";

// The replacement of a file is the name with replacementSuffix added.
bool replacementName(const char* name, char (&temporary)[NAME_MAX + 1]) {
    size_t length = strlen(name);
    if (length + sizeof replacementSuffix > sizeof temporary)
        return false;
    memcpy(temporary, name, length);
    memcpy(temporary + length, replacementSuffix, sizeof replacementSuffix);
    return true;
}

// The rename on the disk before the save is written, so that after a crash
// the new backup, not an older one, stands beside the saved game. Where the
// system cannot sync a folder, the rename is as safe as it gets.
void syncCurrentFolder() {
    int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    fsync(folder);
    close(folder);
}

bool (*endRequestCheck)() = nullptr;

bool endRequested() {
    return endRequestCheck != nullptr && endRequestCheck();
}

// A copy's piece, mapped for the copy alone, so that its pages go back to
// the system as soon as it ends.
struct PieceBuffer {
    unsigned char* bytes = nullptr;
    PieceBuffer() {
        void* mapping = mmap(nullptr, copyPieceBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping != MAP_FAILED)
            bytes = static_cast<unsigned char*>(mapping);
    }
    ~PieceBuffer() {
        if (bytes != nullptr)
            munmap(bytes, copyPieceBytes);
    }
    PieceBuffer(const PieceBuffer&) = delete;
    PieceBuffer& operator=(const PieceBuffer&) = delete;
};

// The region of data at or after at: [dataAt, holeAt). No data left gives
// dataAt end; a file system that tells no holes, holesKnown false and the
// region [at, end).
void findDataRegion(int descriptor, off_t at, off_t end, off_t& dataAt, off_t& holeAt,
                    bool& holesKnown) {
#if defined(SEEK_DATA) && defined(SEEK_HOLE)
    dataAt = lseek(descriptor, at, SEEK_DATA);
    if (dataAt < 0) {
        dataAt = errno == ENXIO ? end : at;
        holesKnown = errno == ENXIO;
        holeAt = end;
        return;
    }
    holeAt = lseek(descriptor, dataAt, SEEK_HOLE);
    if (holeAt < 0 || holeAt > end)
        holeAt = end;
#else
    (void)descriptor;
    (void)end;
    dataAt = at;
    holeAt = end;
    holesKnown = false;
#endif
}

ssize_t readSome(int descriptor, void* bytes, size_t size) {
    for (;;) {
        ssize_t got = read(descriptor, bytes, size);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

bool writeAll(int descriptor, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t written = write(descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

} // namespace

// A longer pattern is looked up name by name, and so is every name where the
// directory cannot be read or its names kept.
void beginDirectoryScan(const char* text) {
    endDirectoryScan();
    size_t length = strlen(text);
    if (length > longestScannedName)
        return;
    scan.length = length;
    ScanNameBytes pattern = {};
    ScanNameBytes fixed = {};
    for (size_t i = 0; i < length; ++i) {
        pattern[i] = lowerCase(text[i]);
        fixed[i] = text[i] == '?' ? '\0' : '\xFF';
    }
    for (size_t i = length; i < sizeof fixed; ++i)
        fixed[i] = '\xFF';
    scan.pattern = formOf(pattern);
    scan.fixedBytes = formOf(fixed);
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return;
    void* mapping = mmap(nullptr, scanMappingBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        closedir(directory);
        return;
    }
    scan.names = static_cast<ScannedName*>(mapping);
    bool kept = true;
    for (const dirent* entry; kept && (entry = readdir(directory)) != nullptr;)
        kept = keepIfMatching(entry->d_name, entry->d_type);
    closedir(directory);
    if (!kept) {
        endDirectoryScan();
        return;
    }
    std::sort(scan.names, scan.names + scan.count, scannedBefore);
    scan.active = true;
}

void endDirectoryScan() {
    if (scan.names != nullptr)
        munmap(scan.names, scanMappingBytes);
    scan = DirectoryScan{};
}

bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    if (strchr(name, '/') != nullptr)
        return false;
    bool copied = false;
    auto take = [&](const char* found, unsigned char type) {
        if (!isOrdinaryVisibleEntry(found, type))
            return false;
        copied = copyFoundName(found, foundName, foundNameSize);
        return true;
    };
    FoldedName folded;
    if (scanAnswers(name, folded)) {
        takeScanned(name, folded, take);
        return copied;
    }
    if (isOrdinaryVisibleFile(name))
        return copyFoundName(name, foundName, foundNameSize);
    // Read name by name, a type is not looked at: the file's status decides.
    takeOtherCasesByReading(name, [&](const char* found, unsigned char) {
        if (!isOrdinaryVisibleFile(found))
            return false;
        copied = copyFoundName(found, foundName, foundNameSize);
        return true;
    });
    return copied;
}

FILE* openOrdinaryFile(const char* name, FileAccess access, FileIdentity* identity) {
    int descriptor = -1;
    struct stat status;
    bool checked;
    if (!openOrdinaryDescriptor(name, access, Check::opened, descriptor, status, checked))
        return nullptr;
    if (identity != nullptr)
        identify(status, *identity);
    return streamOf(descriptor, access);
}

// What the chooser's start and the list command read of each save, so it
// takes three calls, not four: a name that the directory showed as an
// ordinary file is opened and read without checking the opened file first.
// What is renamed over it in between and is no ordinary file reads short (a
// FIFO, opened without waiting, reads nothing; a directory fails), and a short
// read is checked; only a device put there in that moment could give its
// bytes, and a load checks again.
// Having the size that a checking open found, a file shorter than size needs
// no further read to find its end.
long readFileStart(const char* name, void* bytes, size_t size) {
    int descriptor = -1;
    struct stat status;
    bool checked;
    if (!openOrdinaryDescriptor(name, FileAccess::read, Check::shortRead, descriptor, status,
                                checked))
        return -1;
    size_t got = 0;
    while (got < size) {
        ssize_t part = read(descriptor, static_cast<char*>(bytes) + got, size - got);
        if (part > 0)
            got += static_cast<size_t>(part);
        else if (part == 0 || errno != EINTR)
            break;
        if (checked && part > 0 && got >= static_cast<size_t>(status.st_size))
            break;
    }
    if (!checked && got < size && (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))) {
        close(descriptor);
        return -1;
    }
    close(descriptor);
    return static_cast<long>(got);
}

bool mayUpdateOrdinaryFile(const char* name) {
    char found[NAME_MAX + 1];
    return findOrdinaryFile(name, found, sizeof found) &&
           faccessat(AT_FDCWD, found, W_OK, AT_EACCESS) == 0;
}

// A flock lock of another program is only tested for, and given up again at
// once: where flock is made of record locks (NFS), a flock lock of this
// program's own would stand in the way of its fcntl lock.
bool lockForUpdate(FILE* file) {
    int descriptor = fileno(file);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int64_t giveUpAt = monotonicNanoseconds() + int64_t(writeLockPatienceMilliseconds) * 1000000;
    for (;;) {
        if (flockHeldForWritingElsewhere(descriptor)) {
            // Tried again below.
        } else if (fcntl(descriptor, F_SETLK, &lock) == 0) {
            return true;
        } else if ((errno != EACCES && errno != EAGAIN) || !writeLockHeldElsewhere(descriptor)) {
            return true;
        }
        if (monotonicNanoseconds() >= giveUpAt)
            return false;
        timespec pause{0, retryNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

FILE* createReplacement(const char* name, FILE* model) {
    char temporary[NAME_MAX + 1];
    struct stat modelStatus;
    if (!replacementName(name, temporary) || fstat(fileno(model), &modelStatus) != 0)
        return nullptr;
    // Whatever stands there is only unnamed; the exclusive create then finds
    // the name free, or fails.
    unlink(temporary);
    int descriptor =
        open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
             S_IRUSR | S_IWUSR);
    if (descriptor < 0)
        return nullptr;
    // Where the bits cannot be set the file stays the owner's alone: narrower.
    fchmod(descriptor, modelStatus.st_mode & permissionBits);
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        close(descriptor);
        unlink(temporary);
    }
    return file;
}

// One region of data, [dataAt, holeAt), a piece at a time, each at its own
// offset in both files.
CopyResult copyRegion(int in, int out, off_t dataAt, off_t holeAt, unsigned char* piece) {
    if (lseek(in, dataAt, SEEK_SET) != dataAt || lseek(out, dataAt, SEEK_SET) != dataAt)
        return CopyResult::failed;
    for (off_t at = dataAt; at < holeAt;) {
        if (endRequested())
            return CopyResult::endRequested;
        off_t left = holeAt - at;
        size_t want = left < off_t(copyPieceBytes) ? static_cast<size_t>(left) : copyPieceBytes;
        ssize_t got = readSome(in, piece, want);
        if (got < 0)
            return CopyResult::failed;
        if (got == 0)
            return CopyResult::sourceChanged;
        if (!writeAll(out, piece, static_cast<size_t>(got)))
            return CopyResult::failed;
        at += got;
    }
    return CopyResult::copied;
}

// Nothing wrote to a file between the two: the same length and time of change.
bool unchangedBetween(const struct stat& before, const struct stat& after) {
    return after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// The copy goes by the descriptors, a region of data at a time: where the
// file system tells the holes (SEEK_DATA, SEEK_HOLE), only the data is read
// and written, and the length set at the end leaves the rest a hole as in the
// source. Elsewhere the whole file is one region. Between pieces the end
// request is looked at; the source's status, the same at the end as at the
// start, says that nothing wrote to it meanwhile.
CopyResult copyFileContents(FILE* from, FILE* to) {
    int in = fileno(from);
    int out = fileno(to);
    struct stat before;
    if (fflush(to) != 0 || fstat(in, &before) != 0)
        return CopyResult::failed;
    PieceBuffer piece;
    if (piece.bytes == nullptr)
        return CopyResult::failed;
    off_t end = before.st_size;
    bool holesKnown = true;
    for (off_t at = 0; at < end;) {
        off_t dataAt = at;
        off_t holeAt = end;
        if (holesKnown)
            findDataRegion(in, at, end, dataAt, holeAt, holesKnown);
        if (dataAt >= end)
            break;
        CopyResult region = copyRegion(in, out, dataAt, holeAt, piece.bytes);
        if (region != CopyResult::copied)
            return region;
        at = holeAt;
    }
    struct stat after;
    if (ftruncate(out, end) != 0 || fstat(in, &after) != 0)
        return CopyResult::failed;
    return unchangedBetween(before, after) ? CopyResult::copied : CopyResult::sourceChanged;
}

bool putReplacementInPlace(FILE* replacement, const char* name) {
    char temporary[NAME_MAX + 1];
    bool named = replacementName(name, temporary);
    bool closed = fclose(replacement) == 0;
    if (named && closed && rename(temporary, name) == 0) {
        syncCurrentFolder();
        return true;
    }
    if (named)
        unlink(temporary);
    return false;
}

void discardReplacement(FILE* replacement, const char* name) {
    fclose(replacement);
    char temporary[NAME_MAX + 1];
    if (replacementName(name, temporary))
        unlink(temporary);
}

void setEndRequestCheck(bool (*check)()) {
    endRequestCheck = check;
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
    return fsync(fileno(file)) == 0;
}

const char* enterDirectory(const char* path) {
    if (chdir(path) != 0 || access(".", R_OK | X_OK) != 0)
        return strerror(errno);
    return nullptr;
}

const char* lastFileErrorText() {
    return strerror(errno);
}

} // namespace platform
