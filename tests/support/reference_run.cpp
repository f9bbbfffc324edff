// SPDX-License-Identifier: GPL-2.0-or-later
#include "reference_run.h"

#include "app/globals.h"
#include "platform/scripted/scripted.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::string finalDumpPath;

void writeFinalDump() {
    if (!finalDumpPath.empty())
        reference::writeDisplay(finalDumpPath);
}

// Registered before the two globals below are built, so it runs after their
// destructors: the display as the program leaves it.
const bool finalDumpArmed = atexit(writeFinalDump) == 0;

Screen screen;
Mouse mouse;

} // namespace

Screen& theScreen = screen;
Mouse& theMouse = mouse;

namespace reference {

void writeDisplay(const std::string& path) {
    FILE* file = fopen(path.c_str(), "wb");
    if (file == nullptr) {
        perror(path.c_str());
        _exit(3);
    }
    fwrite(scripted::display(), 1, screenBytes, file);
    fclose(file);
}

void writeDisplayAtEnd(const std::string& path) {
    (void)finalDumpArmed;
    finalDumpPath = path;
}

std::filesystem::path freshCopy(const std::filesystem::path& saves) {
    std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("drav-reference-" + std::to_string(getpid()));
    std::filesystem::remove_all(copy);
    std::filesystem::copy(saves, copy, std::filesystem::copy_options::recursive);
    return copy;
}

} // namespace reference
