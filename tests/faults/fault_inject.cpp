// SPDX-License-Identifier: GPL-2.0-or-later
// Loaded into the real program with LD_PRELOAD: its saved-game files go through
// streams of this library, whether opened with fopen or with open and fdopen or fopencookie, whose
// open, seek, read, write, sync and close fail on command; so do the reads and the close of a
// descriptor that the program opened and reads itself. Everything else, the terminal included,
// passes through untouched.
//
//   DRAV_FAULT_OP       open, seek, read, write, sync or close
//   DRAV_FAULT_AT       which one of them fails, counting from 1 (default 1)
//   DRAV_FAULT_ERRNO    EIO, ENOSPC or EACCES (default EIO)
//   DRAV_FAULT_STREAMS  read, update or any (default): the files opened for
//                       reading only, for update, or both count; backup: the
//                       writes of a backup's copy ("DRAV_nnn.BAK.tmp") alone
//   DRAV_FAULT_SLOW_MS  n: each write of a backup's copy waits n milliseconds
//                       first, as on a slow disk (a signal cuts the wait short)
//   DRAV_FAULT_PARTIAL  1: a failing write first writes half its bytes, as a
//                       disk that fills up midway does
//   DRAV_FAULT_ONWARD   1: every one from that one on fails, as on a disk that
//                       has gone bad, whatever the C library tries again
//   DRAV_FAULT_LOG      a file that gets one line for every operation on a
//                       saved-game file, one for every reading of a directory
//                       begun, and "FAULT ..." where one was made to fail
//   DRAV_FAULT_FIFO_AT  n: just before the n-th open of a saved-game file a FIFO
//                       is renamed over it, as another program might do between
//                       a look-up of the name and the open
//   DRAV_FAULT_CHANGE_AT n: just before the n-th open of a saved-game file its
//                       first inventory byte (offset 617) is changed, as another
//                       program might change it between a load and a store
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int maxStreams = 16;

struct SaveStream {
    int fd;
    bool update;
    FILE* file;
};

SaveStream streams[maxStreams];

struct Fault {
    const char* op = nullptr;
    long at = 1;
    int error = EIO;
    const char* streams = "any";
    bool partial = false;
    bool onward = false;
    long seen = 0;
};

Fault& fault() {
    static Fault configured = [] {
        Fault f;
        f.op = getenv("DRAV_FAULT_OP");
        if (const char* at = getenv("DRAV_FAULT_AT"))
            f.at = strtol(at, nullptr, 10);
        if (const char* error = getenv("DRAV_FAULT_ERRNO")) {
            if (strcmp(error, "ENOSPC") == 0)
                f.error = ENOSPC;
            else if (strcmp(error, "EACCES") == 0)
                f.error = EACCES;
        }
        if (const char* which = getenv("DRAV_FAULT_STREAMS"))
            f.streams = which;
        const char* partial = getenv("DRAV_FAULT_PARTIAL");
        f.partial = partial != nullptr && strcmp(partial, "1") == 0;
        const char* onward = getenv("DRAV_FAULT_ONWARD");
        f.onward = onward != nullptr && strcmp(onward, "1") == 0;
        return f;
    }();
    return configured;
}

template <typename F> F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void logLine(const char* format, ...) {
    const char* path = getenv("DRAV_FAULT_LOG");
    if (path == nullptr)
        return;
    static auto realOpen = real<int (*)(const char*, int, ...)>("open");
    static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    static auto realClose = real<int (*)(int)>("close");
    char line[256];
    va_list arguments;
    va_start(arguments, format);
    int length = vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0)
        return;
    if (length > static_cast<int>(sizeof line) - 2)
        length = static_cast<int>(sizeof line) - 2;
    line[length++] = '\n';
    int log = realOpen(path, O_WRONLY | O_CREAT | O_APPEND, 0666);
    if (log < 0)
        return;
    realWrite(log, line, static_cast<size_t>(length));
    realClose(log);
}

const char* errorName(int error) {
    return error == ENOSPC ? "ENOSPC" : error == EACCES ? "EACCES" : "EIO";
}

// Counts one operation of the kind that fails on command and says whether
// this one is to fail.
bool countedOneFails(Fault& f, const char* op) {
    ++f.seen;
    if (f.onward ? f.seen < f.at : f.seen != f.at)
        return false;
    logLine("FAULT %s %s", op, errorName(f.error));
    return true;
}

// The same for an operation on a saved game's file.
bool failsNow(const char* op, bool update) {
    Fault& f = fault();
    if (f.op == nullptr || strcmp(f.op, op) != 0 || strcmp(f.streams, "backup") == 0)
        return false;
    if ((strcmp(f.streams, "read") == 0 && update) || (strcmp(f.streams, "update") == 0 && !update))
        return false;
    return countedOneFails(f, op);
}

// Whether the file's own name, in any case, is DRAV_ then something ending in
// the suffix.
bool isGameFileName(const char* path, const char* suffix) {
    const char* base = strrchr(path, '/');
    base = base == nullptr ? path : base + 1;
    size_t length = strlen(base);
    size_t suffixLength = strlen(suffix);
    return length >= 5 + suffixLength && strncasecmp(base, "DRAV_", 5) == 0 &&
           strcasecmp(base + length - suffixLength, suffix) == 0;
}

bool isSaveFileName(const char* path) {
    return isGameFileName(path, ".SAV");
}

// The copy of a backup, written aside before it is renamed into place.
bool isBackupCopyName(const char* path) {
    return isGameFileName(path, ".BAK.tmp");
}

// Descriptors of backup copies, known by the file they were opened on, since
// the C library's own close of a stream cannot be seen from here.
struct BackupCopyFd {
    int fd;
    dev_t device;
    ino_t inode;
};
BackupCopyFd backupCopyFds[maxStreams];

void keepBackupCopyFd(int fd) {
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0)
        return;
    for (BackupCopyFd& kept : backupCopyFds)
        if (kept.fd == 0 || kept.fd == fd) {
            kept = {fd, status.st_dev, status.st_ino};
            return;
        }
}

bool isBackupCopyFd(int fd) {
    for (const BackupCopyFd& kept : backupCopyFds) {
        struct stat status;
        if (kept.fd == fd && fd > 0 && fstat(fd, &status) == 0 && status.st_dev == kept.device &&
            status.st_ino == kept.inode)
            return true;
    }
    return false;
}

bool failsOnBackupCopy(const char* op) {
    Fault& f = fault();
    if (f.op == nullptr || strcmp(f.op, op) != 0 || strcmp(f.streams, "backup") != 0)
        return false;
    return countedOneFails(f, op);
}

void waitAsASlowDisk() {
    const char* milliseconds = getenv("DRAV_FAULT_SLOW_MS");
    if (milliseconds == nullptr)
        return;
    long wait = strtol(milliseconds, nullptr, 10);
    timespec pause{wait / 1000, wait % 1000 * 1000000};
    nanosleep(&pause, nullptr);
}

SaveStream* streamOfFd(int fd) {
    for (SaveStream& s : streams)
        if (s.file != nullptr && s.fd == fd)
            return &s;
    return nullptr;
}

SaveStream* streamOfFile(FILE* file) {
    for (SaveStream& s : streams)
        if (s.file != nullptr && s.file == file)
            return &s;
    return nullptr;
}

ssize_t cookieRead(void* cookie, char* buffer, size_t size) {
    auto* s = static_cast<SaveStream*>(cookie);
    if (failsNow("read", s->update)) {
        errno = fault().error;
        return -1;
    }
    ssize_t got = read(s->fd, buffer, size);
    logLine("read %zu %zd", size, got);
    return got;
}

ssize_t cookieWrite(void* cookie, const char* buffer, size_t size) {
    auto* s = static_cast<SaveStream*>(cookie);
    static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (failsNow("write", s->update)) {
        if (fault().partial && size > 1) {
            ssize_t half = realWrite(s->fd, buffer, size / 2);
            logLine("write %zu partial %zd", size, half);
        }
        errno = fault().error;
        return -1;
    }
    ssize_t written = realWrite(s->fd, buffer, size);
    logLine("write %zu %zd", size, written);
    return written;
}

int cookieSeek(void* cookie, off64_t* position, int whence) {
    auto* s = static_cast<SaveStream*>(cookie);
    if (failsNow("seek", s->update)) {
        errno = fault().error;
        return -1;
    }
    off64_t at = lseek64(s->fd, *position, whence);
    logLine("seek %lld %d %lld", static_cast<long long>(*position), whence,
            static_cast<long long>(at));
    if (at < 0)
        return -1;
    *position = at;
    return 0;
}

int cookieClose(void* cookie) {
    auto* s = static_cast<SaveStream*>(cookie);
    static auto realClose = real<int (*)(int)>("close");
    bool fails = failsNow("close", s->update);
    // The descriptor is gone after a failed close too, as on Linux.
    int result = realClose(s->fd);
    logLine("close %d", result);
    s->file = nullptr;
    if (fails) {
        errno = fault().error;
        return -1;
    }
    return result;
}

// A descriptor of a saved game that the program opened itself and has not yet
// made a stream of: it may read and close it so, and those fail on command too.
struct PendingFd {
    int fd;
    bool update;
};
PendingFd pendingFds[maxStreams];
int pendingCount = 0;

PendingFd* pendingOf(int fd) {
    for (int i = 0; i < pendingCount; ++i)
        if (pendingFds[i].fd == fd)
            return &pendingFds[i];
    return nullptr;
}

void forgetPending(int fd) {
    for (int i = 0; i < pendingCount; ++i)
        if (pendingFds[i].fd == fd)
            pendingFds[i--] = pendingFds[--pendingCount];
}

bool takePending(int fd) {
    int before = pendingCount;
    forgetPending(fd);
    return pendingCount != before;
}

void putFifoInPlaceOf(const char* path) {
    static long opens = 0;
    const char* at = getenv("DRAV_FAULT_FIFO_AT");
    if (at == nullptr || ++opens != strtol(at, nullptr, 10))
        return;
    char fifo[4096];
    snprintf(fifo, sizeof fifo, "%s.fifo", path);
    if (mkfifo(fifo, 0644) == 0 && rename(fifo, path) == 0)
        logLine("FIFO %s", path);
}

void changeInventoryOf(const char* path) {
    constexpr off_t inventoryOffset = 617;
    static long opens = 0;
    const char* at = getenv("DRAV_FAULT_CHANGE_AT");
    if (at == nullptr || ++opens != strtol(at, nullptr, 10))
        return;
    static auto realOpen = real<int (*)(const char*, int, ...)>("open");
    static auto realClose = real<int (*)(int)>("close");
    int fd = realOpen(path, O_RDWR);
    if (fd < 0)
        return;
    unsigned char byte;
    if (pread(fd, &byte, 1, inventoryOffset) == 1) {
        byte = static_cast<unsigned char>(byte ^ 0xFF);
        if (pwrite(fd, &byte, 1, inventoryOffset) == 1)
            logLine("CHANGED %s", path);
    }
    realClose(fd);
}

int openSaveDescriptor(const char* path, int flags, mode_t permissions) {
    bool update = (flags & O_ACCMODE) != O_RDONLY;
    putFifoInPlaceOf(path);
    changeInventoryOf(path);
    logLine("open %s %s", path, update ? "r+b" : "rb");
    if (failsNow("open", update)) {
        errno = fault().error;
        return -1;
    }
    static auto realOpen = real<int (*)(const char*, int, ...)>("open");
    return realOpen(path, flags, permissions);
}

FILE* saveStreamOf(int fd, bool update) {
    SaveStream* slot = nullptr;
    for (SaveStream& s : streams)
        if (s.file == nullptr) {
            slot = &s;
            break;
        }
    if (slot == nullptr) {
        errno = EMFILE;
        return nullptr;
    }
    cookie_io_functions_t functions{cookieRead, cookieWrite, cookieSeek, cookieClose};
    slot->fd = fd;
    slot->update = update;
    static auto realFopencookie =
        real<FILE* (*)(void*, const char*, cookie_io_functions_t)>("fopencookie");
    slot->file = realFopencookie(slot, update ? "r+" : "r", functions);
    return slot->file;
}

FILE* openSaveStream(const char* path, const char* mode) {
    bool update = strchr(mode, '+') != nullptr;
    if (mode[0] != 'r') {
        errno = EINVAL;
        return nullptr;
    }
    int fd = openSaveDescriptor(path, update ? O_RDWR : O_RDONLY, 0);
    if (fd < 0)
        return nullptr;
    FILE* file = saveStreamOf(fd, update);
    if (file == nullptr) {
        static auto realClose = real<int (*)(int)>("close");
        realClose(fd);
    }
    return file;
}

mode_t permissionsOf(int flags, va_list arguments) {
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE)
        return static_cast<mode_t>(va_arg(arguments, int));
    return 0;
}

int openAny(const char* name, const char* path, int flags, mode_t permissions) {
    if (!isSaveFileName(path)) {
        static auto realOpen = real<int (*)(const char*, int, ...)>(name);
        int fd = realOpen(path, flags, permissions);
        if (isBackupCopyName(path)) {
            logLine("open %s", path);
            keepBackupCopyFd(fd);
        }
        return fd;
    }
    int fd = openSaveDescriptor(path, flags, permissions);
    if (fd >= 0 && pendingCount < maxStreams) {
        forgetPending(fd);
        pendingFds[pendingCount++] = {fd, (flags & O_ACCMODE) != O_RDONLY};
    }
    return fd;
}

int syncFile(const char* op, int fd, int (*realSync)(int)) {
    SaveStream* s = streamOfFd(fd);
    if (s == nullptr)
        return realSync(fd);
    if (failsNow("sync", s->update)) {
        errno = fault().error;
        return -1;
    }
    int result = realSync(fd);
    logLine("%s %d", op, result);
    return result;
}

} // namespace

extern "C" {

FILE* fopen(const char* path, const char* mode) {
    if (isSaveFileName(path))
        return openSaveStream(path, mode);
    static auto realFopen = real<FILE* (*)(const char*, const char*)>("fopen");
    return realFopen(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    if (isSaveFileName(path))
        return openSaveStream(path, mode);
    static auto realFopen = real<FILE* (*)(const char*, const char*)>("fopen64");
    return realFopen(path, mode);
}

DIR* opendir(const char* path) {
    logLine("opendir %s", path);
    static auto realOpendir = real<DIR* (*)(const char*)>("opendir");
    return realOpendir(path);
}

// The program opens a saved game itself and makes a stream of the descriptor.
int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    int fd = openAny("open", path, flags, permissionsOf(flags, arguments));
    va_end(arguments);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    int fd = openAny("open64", path, flags, permissionsOf(flags, arguments));
    va_end(arguments);
    return fd;
}

// What a program built with _FORTIFY_SOURCE calls in place of open and read,
// where the compiler cannot check the call itself: an open without a mode,
// a read into a buffer of a size known only at run time. Each does what the
// C library's does, checks first, then the same as the plain call.
int __open_2(const char* path, int flags) {
    return openAny("open", path, flags, 0);
}

int __open64_2(const char* path, int flags) {
    return openAny("open64", path, flags, 0);
}

ssize_t __read_chk(int fd, void* buffer, size_t size, size_t bufferSize) {
    if (size > bufferSize)
        abort();
    return read(fd, buffer, size);
}

FILE* fdopen(int fd, const char* mode) {
    if (takePending(fd))
        return saveStreamOf(fd, strchr(mode, '+') != nullptr);
    static auto realFdopen = real<FILE* (*)(int, const char*)>("fdopen");
    return realFdopen(fd, mode);
}

// The program's stream of a descriptor opened for reading carries the
// descriptor as its cookie.
FILE* fopencookie(void* cookie, const char* mode, cookie_io_functions_t functions) {
    if (takePending(static_cast<int>(reinterpret_cast<intptr_t>(cookie))))
        return saveStreamOf(static_cast<int>(reinterpret_cast<intptr_t>(cookie)), false);
    static auto realFopencookie =
        real<FILE* (*)(void*, const char*, cookie_io_functions_t)>("fopencookie");
    return realFopencookie(cookie, mode, functions);
}

ssize_t read(int fd, void* buffer, size_t size) {
    static auto realRead = real<ssize_t (*)(int, void*, size_t)>("read");
    PendingFd* pending = pendingOf(fd);
    if (pending == nullptr)
        return realRead(fd, buffer, size);
    if (failsNow("read", pending->update)) {
        errno = fault().error;
        return -1;
    }
    ssize_t got = realRead(fd, buffer, size);
    logLine("read %zu %zd", size, got);
    return got;
}

// The writes of a backup's copy are slowed and failed on command.
ssize_t write(int fd, const void* buffer, size_t size) {
    static auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    if (!isBackupCopyFd(fd))
        return realWrite(fd, buffer, size);
    waitAsASlowDisk();
    if (failsOnBackupCopy("write")) {
        errno = fault().error;
        return -1;
    }
    ssize_t written = realWrite(fd, buffer, size);
    logLine("backup write %zu %zd", size, written);
    return written;
}

int close(int fd) {
    static auto realClose = real<int (*)(int)>("close");
    PendingFd* pending = pendingOf(fd);
    if (pending == nullptr)
        return realClose(fd);
    bool fails = failsNow("close", pending->update);
    forgetPending(fd);
    // The descriptor is gone after a failed close too, as on Linux.
    int result = realClose(fd);
    logLine("close %d", result);
    if (fails) {
        errno = fault().error;
        return -1;
    }
    return result;
}

// A stream of this library has no descriptor of its own for the C library; the
// program asks for it to sync the file.
int fileno(FILE* file) {
    if (SaveStream* s = streamOfFile(file))
        return s->fd;
    static auto realFileno = real<int (*)(FILE*)>("fileno");
    return realFileno(file);
}

// A stream of this library without a buffer would go byte by byte, where
// the program's unbuffered stream of a descriptor reads and writes each block
// whole: it gets a buffer, so that each fault meets a whole read or write.
int setvbuf(FILE* file, char* buffer, int mode, size_t size) {
    static auto realSetvbuf = real<int (*)(FILE*, char*, int, size_t)>("setvbuf");
    if (mode == _IONBF && streamOfFile(file) != nullptr)
        return 0;
    return realSetvbuf(file, buffer, mode, size);
}

int fsync(int fd) {
    static auto realFsync = real<int (*)(int)>("fsync");
    return syncFile("fsync", fd, realFsync);
}

int fdatasync(int fd) {
    static auto realFdatasync = real<int (*)(int)>("fdatasync");
    return syncFile("fdatasync", fd, realFdatasync);
}

} // extern "C"
