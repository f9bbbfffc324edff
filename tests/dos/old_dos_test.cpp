// SPDX-License-Identifier: GPL-2.0-or-later
// The commit of a written file on a DOS before 3.3, which has no commit call:
// the file is given to the pretended old DOS of old_dos.S. GAME.DAT is laid
// out by the script; the bytes written here are compared there.
#include "platform/files.h"
#include "test_log.h"

#include <cstdio>

extern "C" {
void pretendOldDos();
void endPretendedOldDos();
void failDuplications();
unsigned oldDosDuplications();
unsigned oldDosCommitCalls();
}

namespace {

bool writeAndCommit(long offset, const char* bytes) {
    FILE* file = fopen("GAME.DAT", "r+b");
    if (file == nullptr)
        return false;
    bool written = fseek(file, offset, SEEK_SET) == 0 && fwrite(bytes, 1, 2, file) == 2;
    bool committed = platform::commitFile(file);
    fclose(file);
    return written && committed;
}

} // namespace

int main() {
    logLine("START OLDDOS");
    pretendOldDos();
    check(writeAndCommit(617, "\x1D\x00"), "before DOS 3.3 a written file is committed");
    check(oldDosDuplications() == 1 && oldDosCommitCalls() == 0,
          "by closing a duplicate of its handle, never by the commit call");
    failDuplications();
    check(!writeAndCommit(619, "\x1E\x00"), "a handle that cannot be duplicated fails the commit");
    endPretendedOldDos();
    return finishChecks("OLDDOS");
}
