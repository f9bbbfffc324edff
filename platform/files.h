// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {

constexpr size_t fileIdentityBytes = 32;

// What tells one file from another while the program runs, so that a later
// operation can see whether a name still leads to the file it led to before:
// on Unix the device and inode of the opened file, on DOS what its directory
// entry gives of it (the name as stored and the size). Times and the mode never
// count: a touch or a chmod leaves the file the same one. Unused bytes are zero.
struct FileIdentity {
    uint8_t bytes[fileIdentityBytes];
};

inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    return memcmp(a.bytes, b.bytes, fileIdentityBytes) == 0;
}

// The caller's word that a run of look-ups of names matching pattern ('?'
// stands for any one character; letters in either case) starts or ends.
// Between the two, such look-ups may be answered from one reading of the
// current directory made at the start, instead of one search each; a file
// made or removed meanwhile may then go unseen until the next scan.
void beginDirectoryScan(const char* pattern);
void endDirectoryScan();

// Directory search for one name (no wildcard) that counts ordinary files only:
// not a directory, device, hidden or system file. The exact name counts first;
// where it does not exist, a name that differs only in letter case counts too,
// for files copied from a case-blind file system. On success foundName (of
// foundNameSize bytes) receives the name to open. Nothing is opened or read.
bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize);

// For a backend's findOrdinaryFile: the name into foundName when it fits with
// its NUL; false, and foundName untouched, when it does not.
inline bool copyFoundName(const char* name, char* foundName, size_t foundNameSize) {
    size_t length = strlen(name);
    if (length + 1 > foundNameSize)
        return false;
    memcpy(foundName, name, length + 1);
    return true;
}

enum class FileAccess { read, update };

// Opens, in binary mode, the ordinary file that findOrdinaryFile finds for
// the name, looking it up once. Never waits: what turns out not to be an
// ordinary file once opened (a FIFO, a device) counts as no such file. Null
// when there is none or it cannot be opened for that access. identity, where
// given, receives the opened file's identity.
FILE* openOrdinaryFile(const char* name, FileAccess access, FileIdentity* identity);

// Reads up to size bytes from the start of the file that openOrdinaryFile
// would open for reading, with the same look-up and the same checks, and
// closes it again: what a listing takes of each file, without a stream. The
// count read, fewer where the file ends first or a read fails; -1 when there
// is no such file or it cannot be opened. Where a directory read has shown
// the name to be an ordinary file, the opened file may be checked only when
// the read comes up short.
long readFileStart(const char* name, void* bytes, size_t size);

// Whether the ordinary file that openOrdinaryFile finds for the name may be
// opened for update by this program, learned without opening it so: a file
// that is only looked at gets no write access, and no watcher of the file
// sees it closed after writing. A read-only file, folder or file system, or
// no permission, gives false. DOS, where no program watches, opens it for
// update and closes it at once. A hint for the view: the store finds out for
// certain when it opens the file for update.
bool mayUpdateOrdinaryFile(const char* name);

// Takes an advisory lock for writing on the whole of a file opened for
// update; the lock lasts until the file is closed. Every kind of lock that
// the system keeps for programs (on Unix fcntl's record locks, open file
// description locks and flock's whole-file locks) counts: another program's
// lock for writing is tried again for about a second
// (writeLockPatienceMilliseconds), then false: that program is storing into
// the file, or keeps it for itself. A reader's shared lock is no change of
// the file: true then, with no lock taken, since a write lock cannot be had
// beside it. Where the system keeps no locks on that file, true: there is
// nothing to hold.
bool lockForUpdate(FILE* file);
constexpr int writeLockPatienceMilliseconds = 1000;

// A backup is written aside and then put in place by a rename, so that a
// backup on disk is always whole and no file that a name leads to is ever
// written through it (a hard link, a symbolic link, the save itself):
//
//   createReplacement   a new file beside the name, which will take its place
//   copyFileContents    the save into it, in large pieces
//   commitFile          on the disk
//   putReplacementInPlace   renamed over the name in one step
//   discardReplacement  or removed, where anything failed
//
// The replacement's own name is the backend's: on Unix the name with
// ".tmp" added ("DRAV_001.BAK.tmp"), on DOS the name with the extension "$$$"
// ("DRAV_001.$$$"). What stands under that name (a replacement left by a run
// that was killed) is never taken for anything, and is removed first.

// Creates the replacement for the file of that name, for writing in binary
// mode: a new file, made so that no file already there and no link is
// written through, first readable and writable by the owner alone, then
// given model's permission bits (model is an open file: the save), never
// more. Null when it cannot be made, as in a folder that takes no new file.
FILE* createReplacement(const char* name, FILE* model);

enum class CopyResult {
    copied,
    failed,        // a read or write failed: full disk, file size limit, I/O error
    sourceChanged, // from changed length or was written while it was copied
    endRequested,  // the program was asked to end (a signal) between two pieces
};

// Copies the whole of from, from its start, to the end of to (a new, empty
// file), in pieces of copyPieceBytes where memory allows, and keeps the holes
// of a sparse file where the file system tells them. Between two pieces it
// looks whether the program was asked to end, so that such a request is
// served within a piece: the caller then discards the copy and ends. The
// position of from is left anywhere.
CopyResult copyFileContents(FILE* from, FILE* to);
constexpr size_t copyPieceBytes = size_t(128) << 10;

// Closes the replacement, committed by the caller, and gives it the name in
// one step: what had the name before (an older backup, a link to another
// file, the save itself under a second name) loses that name and nothing
// else; its bytes are never written. The rename is put on the disk before
// this returns, where the system can. False when the close or the rename
// fails: then the replacement is removed and the name stands as it was.
bool putReplacementInPlace(FILE* replacement, const char* name);

// Closes the replacement and removes it; the name stands as it was.
void discardReplacement(FILE* replacement, const char* name);

// Whether the first store of a game in a run copies it to its backup: yes
// unless the user turned it off (the terminal program's --no-backup, which
// calls setBackupsWanted where the program reads its command line).
bool backupsWanted();
void setBackupsWanted(bool wanted);

// The directory that the user named for the program to work in, as a message
// shows it (every byte that could act on a terminal escaped), or null where
// none was named and the program works in the current directory. Set where
// the program reads its command line; the text must last until the end.
const char* namedDirectory();
void setNamedDirectory(const char* shown);

// Puts what was written to the file on the disk: flushes the stream and asks the
// system to write it through. False when either fails.
bool commitFile(FILE* file);

// For the command lines that name a directory: makes it the current one and
// checks that it can be read and searched, since the saves are looked up and
// opened in it. Null once it is; otherwise the system's words for why not.
// The terminal backends' alone: the DOS program reads no command line.
const char* enterDirectory(const char* path);

// The system's words for why the last file operation of the C library, or
// of this header, failed ("No such file or directory").
const char* lastFileErrorText();

} // namespace platform
