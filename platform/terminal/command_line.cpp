// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal program's command line, which main hands over before it builds
// the program's globals: an option that only prints, and a DIR that cannot be
// used, end the program before anything of the terminal is taken.
#include "base/shown_text.h"
#include "commands/command_help.h"
#include "commands/command_output.h"
#include "commands/script_commands.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/terminal/help_keys.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int statusShown = 0;
// Also the status when the help or version text cannot be written.
constexpr int statusCommandLineError = 2;

constexpr const char* programName = "dravedit";

// Shared by the help and the error messages. It ends with a newline, so whatever follows starts on
// a line of its own.
constexpr const char* usageLine = "Usage: dravedit [--no-backup] [--] [DIR]\n"
                                  "       dravedit -h | --help | -V | --version\n";

constexpr const char* helpIntro =
    "\n"
    "Edits the inventories of the saved games DRAV_001.SAV to DRAV_999.SAV in DIR\n"
    "(the current directory when no DIR is given), on an 80x25 text screen worked\n"
    "with the mouse or the keys.\n"
    "\n"
    "Options:\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version, the copyright and the licence and exit\n"
    "  --             end the options: a DIR that begins with a dash follows\n"
    "  --no-backup    make no DRAV_nnn.BAK copy before a game's first save\n"
    "\n";
// Like the introduction, this begins with a newline to leave a blank line after the piece printed
// before it in helpTexts.
constexpr const char* helpFilesAndStatus =
    "\n"
    "A save that fails shows its message; after a key the inventory comes back\n"
    "with the changes kept, to save again or discard.\n"
    "\n"
    "Files:\n"
    "  DIR/DRAV_nnn.SAV  the saved games, listed from number 1 up to the first\n"
    "                    missing number (a name in any letter case counts); only\n"
    "                    the 40-byte inventory block at offset 617 is ever written,\n"
    "                    and only by Save changes in the inventory screen.\n"
    "  DIR/DRAV_nnn.BAK  the game as it was before its first save in a run (made\n"
    "                    anew by each run); copy it over DRAV_nnn.SAV to undo.\n"
    "\n"
    "Exit status:\n"
    "  1  every run of the editor, whether it was quit or ended on an error\n"
    "  0  --help and --version\n"
    "  2  an unknown option, more than one DIR, or a DIR that cannot be used\n";

// DRAV_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
constexpr const char* versionText =
    "dravedit " DRAV_VERSION "\n"
    "Copyright (C) 2026 The dravedit developers.\n"
    "Licence GPL-2.0-or-later: GNU GPL version 2 or later.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Prints the texts in order up to the null pointer that ends the array, then exits without
// returning to the argument loop.
[[noreturn]] void endShowing(const char* const* texts) {
    for (; *texts != nullptr; ++texts)
        fputs(*texts, stdout);
    // Output is buffered, so a full disk may show only at the flush. Flushing here, before exit()
    // does, lets the failure be reported with status 2; ferror catches a write that failed
    // earlier.
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "%s: cannot write to standard output: %s\n", programName, strerror(errno));
        exit(statusCommandLineError);
    }
    exit(statusShown);
}

enum class Usage : bool { omitted, shown };

// Adds the usage to the message that the caller has begun, when asked, and exits. Callers rely on
// it not returning: useDirectory and the argument loop have no error path after it.
[[noreturn]] void endOnError(ErrorLine& message, Usage usage) {
    if (usage == Usage::shown)
        message.text("\n").text(usageLine).text("Try 'dravedit --help' for more information.");
    message.end();
    exit(statusCommandLineError);
}

[[noreturn]] void endOnDirectoryError(const char* cannot, const char* directory) {
    // Saved before anything else, since building the message could change errno.
    int error = errno;
    ErrorLine message;
    message.text(cannot)
        .text(" the directory '")
        .shown(directory)
        .text("': ")
        .text(strerror(error));
    endOnError(message, Usage::omitted);
}

// The directory's name as the messages of the screens show it, kept to the end.
void nameDirectoryForMessages(const char* directory) {
    size_t length = 0;
    // The first pass only adds up the lengths of the pieces and the second copies them. The buffer
    // therefore fits the name as it is shown, whatever its length as given.
    forEachShownPiece(directory, [&length](const char*, size_t count) { length += count; });
    char* shown = static_cast<char*>(malloc(length + 1));
    // Without memory the name is simply not set, and the program goes on.
    if (shown == nullptr)
        return;
    char* end = shown;
    forEachShownPiece(directory, [&end](const char* bytes, size_t count) {
        memcpy(end, bytes, count);
        end += count;
    });
    *end = '\0';
    platform::setNamedDirectory(shown);
}

// Makes DIR the working directory or ends the program. The order matters: the access check looks
// at ".", which is DIR only after chdir, and the name is set once the directory has proved usable.
void useDirectory(const char* directory) {
    // An empty argument gets its own message, as the general one would show nothing between the
    // quotes.
    if (*directory == '\0') {
        ErrorLine message;
        endOnError(message.text("the directory name is empty"), Usage::omitted);
    }
    if (chdir(directory) != 0)
        endOnDirectoryError("cannot work in", directory);
    // The saves are opened for update: a directory that cannot be read or
    // searched would only show "No saved games" or fail later.
    if (access(".", R_OK | X_OK) != 0)
        endOnDirectoryError("cannot read", directory);
    nameDirectoryForMessages(directory);
}

// Printed in this order; the null pointer at the end stops endShowing.
const char* const helpTexts[] = {usageLine,          helpIntro,    helpKeys,
                                 helpFilesAndStatus, helpCommands, nullptr};
const char* const versionTexts[] = {versionText, nullptr};

} // namespace

void platform::readCommandLine(int argc, char** argv) {
    // Script commands are recognised first and get the arguments untouched, so the options below
    // do not apply to them.
    if (isScriptCommand(argc, argv))
        exit(runScriptCommand(argc, argv));
    const char* directory = nullptr;
    bool optionsEnded = false;
    // Arguments are handled from left to right and the first that ends the program wins: "--help
    // --bad" prints the help, while "--bad --help" reports the unknown option.
    for (int index = 1; index < argc; ++index) {
        const char* argument = argv[index];
        // A lone "-" and an empty argument are not options and count as DIR. After "--" everything
        // does, so "-- -games" names the directory "-games".
        if (!optionsEnded && argument[0] == '-' && argument[1] != '\0') {
            if (strcmp(argument, "--") == 0)
                optionsEnded = true;
            else if (strcmp(argument, "--help") == 0 || strcmp(argument, "-h") == 0)
                endShowing(helpTexts);
            else if (strcmp(argument, "--no-backup") == 0)
                platform::setBackupsWanted(false);
            else if (strcmp(argument, "--version") == 0 || strcmp(argument, "-V") == 0)
                endShowing(versionTexts);
            else {
                ErrorLine message;
                message.text("unknown option '").shown(argument).text("'");
                endOnError(message, Usage::shown);
            }
            continue;
        }
        // Compared with null rather than by content, so naming the same directory twice is an
        // error too.
        if (directory != nullptr) {
            ErrorLine message;
            message.text("more than one directory: '").shown(directory).text("' and '");
            endOnError(message.shown(argument).text("'"), Usage::shown);
        }
        directory = argument;
    }
    // Left until all arguments are accepted, so a bad option after DIR ends the program before the
    // directory is touched. Without DIR the current directory is used unchecked.
    if (directory != nullptr)
        useDirectory(directory);
}
