#pragma once
#include <cstddef>
#include <cstdio>

namespace platform {

// Directory search for one name (no wildcard) that counts ordinary files only:
// not a directory, device, hidden or system file. The exact name counts first;
// where it does not exist, a name that differs only in letter case counts too,
// for files copied from a case-blind file system. On success foundName (of
// foundNameSize bytes) receives the name to open. Nothing is opened or read.
bool findOrdinaryFile(const char* name, char* foundName, size_t foundNameSize);

// Puts what was written to the file on the disk: flushes the stream and asks the
// system to write it through. False when either fails.
bool commitFile(FILE* file);

} // namespace platform
