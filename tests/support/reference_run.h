// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the native reference programs of the DOS and Windows screen tests
// share: the real program on the scripted machine, run from the start in a
// child process of its own for each dump, in a fresh copy of the saved games,
// with the display memory written out where a dump is asked for and at the
// program's end. Such a program links reference_run.cpp, which also defines
// the two globals.
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace reference {

// The display memory as it stands, into a file; a file that cannot be
// written ends the child with status 3.
void writeDisplay(const std::string& path);

// Where the display goes once the program has ended and its globals are
// gone; nowhere until this is called.
void writeDisplayAtEnd(const std::string& path);

std::filesystem::path freshCopy(const std::filesystem::path& saves);

// run() in a child process whose current folder is a fresh copy of the saved
// games, removed afterwards; gives the child's exit status (128 for a signal).
template <typename Run> int inChild(const std::filesystem::path& saves, Run run) {
    std::filesystem::path copy = freshCopy(saves);
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        std::filesystem::current_path(copy);
        run();
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::filesystem::remove_all(copy);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

} // namespace reference
