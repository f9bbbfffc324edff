// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

struct DirectoryEntry {
    std::string name;
    unsigned char type;
};

// A name of the scan's short pattern, beside its small-letter form, both
// NUL-padded.
struct ScannedName {
    char folded[16];
    char name[16];
    unsigned char type;
};
constexpr size_t longestScannedName = sizeof ScannedName::name - 1;

// The names of one reading of the directory that match the scan's pattern, in
// the order of their small-letter forms, each group of one form in byte order:
// a look-up is a binary search, with nothing allocated for a name.
struct DirectoryScan {
    bool active = false;
    std::string pattern;
    std::vector<ScannedName> names;
    std::vector<DirectoryEntry> candidates; // of the last look-up
};

DirectoryScan scan;

// The C locale's letter case, which the program never changes from: a call
// of tolower for each byte of every name in the directory would cost more
// than the comparisons.
char smallLetter(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A name of at most longestScannedName bytes and its small-letter form.
void fold(const char* name, ScannedName& scanned) {
    memset(&scanned, 0, sizeof scanned);
    for (size_t i = 0; name[i] != '\0' && i < longestScannedName; ++i) {
        scanned.name[i] = name[i];
        scanned.folded[i] = smallLetter(name[i]);
    }
}

bool matchesPattern(const char* name, const std::string& pattern) {
    size_t i = 0;
    for (; name[i] != '\0' && i < pattern.size(); ++i) {
        if (pattern[i] != '?' && smallLetter(pattern[i]) != smallLetter(name[i]))
            return false;
    }
    return name[i] == '\0' && i == pattern.size();
}

// Byte order, as the sort wants; of a fixed size, the compiler compares a
// word at a time.
int compareFolded(const ScannedName& a, const ScannedName& b) {
    return memcmp(a.folded, b.folded, sizeof a.folded);
}

bool byFoldedName(const ScannedName& a, const ScannedName& b) {
    int order = compareFolded(a, b);
    return order < 0 || (order == 0 && memcmp(a.name, b.name, sizeof a.name) < 0);
}

// The names of the scan that differ from name in letter case only, in byte
// order; null when the scan does not answer for the name.
const std::vector<DirectoryEntry>* scannedCandidates(const char* name) {
    if (!scan.active || !matchesPattern(name, scan.pattern))
        return nullptr;
    ScannedName key;
    fold(name, key);
    memset(key.name, 0, sizeof key.name);
    auto first = std::lower_bound(scan.names.begin(), scan.names.end(), key, byFoldedName);
    scan.candidates.clear();
    for (; first != scan.names.end() && compareFolded(*first, key) == 0; ++first)
        scan.candidates.push_back({first->name, first->type});
    return &scan.candidates;
}

// A dot file is the Unix form of a hidden file.
bool isOrdinaryVisibleFile(const char* name) {
    struct stat status;
    return name[0] != '.' && stat(name, &status) == 0 && S_ISREG(status.st_mode);
}

void sortByName(std::vector<DirectoryEntry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
}

// A link may lead to an ordinary file, and some file systems give no type.
bool mayBeOrdinary(const DirectoryEntry& entry) {
    return entry.name[0] != '.' &&
           (entry.type == DT_REG || entry.type == DT_LNK || entry.type == DT_UNKNOWN);
}

bool isOrdinaryVisibleEntry(const DirectoryEntry& entry) {
    return mayBeOrdinary(entry) &&
           (entry.type == DT_REG || isOrdinaryVisibleFile(entry.name.c_str()));
}

// The names in the directory that differ from name in letter case only, the
// exact one among them, in byte order.
std::vector<DirectoryEntry> candidatesByReading(const char* name) {
    std::vector<DirectoryEntry> candidates;
    DIR* directory = opendir(".");
    if (directory == nullptr)
        return candidates;
    while (const dirent* entry = readdir(directory))
        if (strcasecmp(entry->d_name, name) == 0)
            candidates.push_back({entry->d_name, entry->d_type});
    closedir(directory);
    sortByName(candidates);
    return candidates;
}

// Offers the candidates to take, the exact name first, the others in their
// order, until take accepts one; whether one was taken.
template <typename Take>
bool takeExactFirst(const char* name, const std::vector<DirectoryEntry>& candidates, Take take) {
    auto exact = std::find_if(candidates.begin(), candidates.end(),
                              [name](const DirectoryEntry& e) { return e.name == name; });
    if (exact != candidates.end() && take(*exact))
        return true;
    for (auto entry = candidates.begin(); entry != candidates.end(); ++entry)
        if (entry != exact && take(*entry))
            return true;
    return false;
}

void identify(const struct stat& status, FileIdentity& identity) {
    memset(identity.bytes, 0, sizeof identity.bytes);
    static_assert(sizeof status.st_dev + sizeof status.st_ino <= fileIdentityBytes);
    memcpy(identity.bytes, &status.st_dev, sizeof status.st_dev);
    memcpy(identity.bytes + sizeof status.st_dev, &status.st_ino, sizeof status.st_ino);
}

bool backups = true;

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
// name, is then checked to be an ordinary file.
Opened openIfOrdinary(const char* name, FileAccess access, int& descriptor, struct stat& status) {
    if (name[0] == '.')
        return Opened::notOrdinary;
    int flags = (access == FileAccess::update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY;
    descriptor = open(name, flags);
    if (descriptor < 0)
        return errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == ENXIO ||
                       errno == ENOTDIR
                   ? Opened::notOrdinary
                   : Opened::failed;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return Opened::notOrdinary;
    }
    return Opened::file;
}

// A file read in one or two small pieces is a stream of the descriptor's own
// reads, seeks and close: fdopen would cost a call to check the mode, and a
// buffer sized by the file's status another. Without a buffer of its own the
// C library would read such a stream a byte at a time.
ssize_t readPart(void* descriptor, char* bytes, size_t size) {
    return read(static_cast<int>(reinterpret_cast<intptr_t>(descriptor)), bytes, size);
}

int seekTo(void* descriptor, off64_t* offset, int whence) {
    off_t reached =
        lseek(static_cast<int>(reinterpret_cast<intptr_t>(descriptor)), *offset, whence);
    if (reached < 0)
        return -1;
    *offset = reached;
    return 0;
}

int closeFile(void* descriptor) {
    return close(static_cast<int>(reinterpret_cast<intptr_t>(descriptor)));
}

FILE* streamOf(int descriptor, FileAccess access) {
    FILE* file = nullptr;
    if (access == FileAccess::update) {
        file = fdopen(descriptor, "r+b");
    } else {
        cookie_io_functions_t functions{readPart, nullptr, seekTo, closeFile};
        file = fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), "rb",
                           functions);
    }
    if (file == nullptr)
        close(descriptor);
    return file;
}

} // namespace

// A longer pattern is looked up name by name.
void beginDirectoryScan(const char* pattern) {
    scan.active = false;
    scan.pattern = pattern;
    scan.names.clear();
    scan.candidates.clear();
    DIR* directory = scan.pattern.size() <= longestScannedName ? opendir(".") : nullptr;
    if (directory == nullptr)
        return;
    while (const dirent* entry = readdir(directory)) {
        if (matchesPattern(entry->d_name, scan.pattern)) {
            scan.names.emplace_back();
            fold(entry->d_name, scan.names.back());
            scan.names.back().type = entry->d_type;
        }
    }
    closedir(directory);
    std::sort(scan.names.begin(), scan.names.end(), byFoldedName);
    scan.active = true;
}

void endDirectoryScan() {
    scan.active = false;
    std::vector<ScannedName>().swap(scan.names);
}

bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize) {
    if (strchr(name, '/') != nullptr)
        return false;
    if (const std::vector<DirectoryEntry>* scanned = scannedCandidates(name)) {
        const DirectoryEntry* found = nullptr;
        takeExactFirst(name, *scanned, [&found](const DirectoryEntry& entry) {
            found = isOrdinaryVisibleEntry(entry) ? &entry : nullptr;
            return found != nullptr;
        });
        return found != nullptr && copyFoundName(found->name.c_str(), foundName, foundNameSize);
    }
    if (isOrdinaryVisibleFile(name))
        return copyFoundName(name, foundName, foundNameSize);
    for (const DirectoryEntry& entry : candidatesByReading(name))
        if (entry.name != name && isOrdinaryVisibleFile(entry.name.c_str()))
            return copyFoundName(entry.name.c_str(), foundName, foundNameSize);
    return false;
}

FILE* openOrdinaryFile(const char* name, FileAccess access, FileIdentity* identity) {
    if (strchr(name, '/') != nullptr)
        return nullptr;
    int descriptor = -1;
    struct stat status;
    Opened opened = Opened::notOrdinary;
    auto take = [&](const DirectoryEntry& entry) {
        if (mayBeOrdinary(entry))
            opened = openIfOrdinary(entry.name.c_str(), access, descriptor, status);
        return opened != Opened::notOrdinary;
    };
    if (const std::vector<DirectoryEntry>* scanned = scannedCandidates(name)) {
        takeExactFirst(name, *scanned, take);
    } else {
        // The exact name is tried before the directory is read: it is the usual case.
        opened = openIfOrdinary(name, access, descriptor, status);
        if (opened == Opened::notOrdinary) {
            for (const DirectoryEntry& entry : candidatesByReading(name))
                if (entry.name != name && take(entry))
                    break;
        }
    }
    if (opened != Opened::file)
        return nullptr;
    if (identity != nullptr)
        identify(status, *identity);
    return streamOf(descriptor, access);
}

bool lockForUpdate(FILE* file) {
    int descriptor = fileno(file);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    int64_t giveUpAt = monotonicNanoseconds() + int64_t(writeLockPatienceMilliseconds) * 1000000;
    for (;;) {
        if (fcntl(descriptor, F_SETLK, &lock) == 0)
            return true;
        if (errno != EACCES && errno != EAGAIN)
            return true;
        if (!writeLockHeldElsewhere(descriptor))
            return true;
        if (monotonicNanoseconds() >= giveUpAt)
            return false;
        timespec pause{0, retryNanoseconds};
        nanosleep(&pause, nullptr);
    }
}

FILE* createFile(const char* name) {
    int descriptor = open(name, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        ftruncate(descriptor, 0) != 0) {
        close(descriptor);
        return nullptr;
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr)
        close(descriptor);
    return file;
}

bool removeFile(const char* name) {
    return unlink(name) == 0;
}

bool backupsWanted() {
    return backups;
}

void setBackupsWanted(bool wanted) {
    backups = wanted;
}

bool commitFile(FILE* file) {
    if (fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

} // namespace platform
