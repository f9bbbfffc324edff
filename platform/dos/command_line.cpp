// SPDX-License-Identifier: GPL-2.0-or-later
// The DOS program's command line, DRAVEDIT [DIR] or DRAVEDIT /?, read from the
// command tail in the PSP as main hands over, before the globals take the
// display. DIR is a drive, a folder or both (A:, GAME, A:\GAME). DOS keeps the
// current drive and each drive's folder for the shell after the program, so
// both are given back at the end.
#include "platform/dos/dos_services.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr int statusShown = 0;
constexpr int statusCommandLineError = 2;
constexpr uint32_t commandTailOffset = 0x80;
constexpr size_t commandTailBytes = 127;
constexpr size_t folderBytes = 64;
constexpr char commandTailEnd = '\r';

constexpr const char* usageText = "Usage: DRAVEDIT [DIR]\r\n"
                                  "       DRAVEDIT /?\r\n";
constexpr const char* helpText =
    "Edits the saved games DRAV_nnn.SAV in DIR (A:\\GAME), else in the current\r\n"
    "folder; the drive and folder are as they were after it.\r\n";

uint8_t driveBefore;
// DIR's drive and its folder before, as "X:\FOLDER".
char folderBefore[3 + folderBytes];

void giveBackDriveAndFolder() {
    dos::changeDirectory(folderBefore);
    dos::selectDrive(driveBefore);
}

[[noreturn]] void endOnError(const char* what, const char* name, const char* why) {
    fputs("DRAVEDIT: ", stderr);
    fputs(what, stderr);
    if (name != nullptr) {
        fputs(" '", stderr);
        fputs(name, stderr);
        fputs("'", stderr);
    }
    fputs(why, stderr);
    fputs("\r\n", stderr);
    exit(statusCommandLineError);
}

// A control byte of the name shown as a backslash and three octal digits.
// Where there is no memory for the name, none is named: the screen's buffers
// find none either, and the program ends on that first.
void showName(const char* name) {
    auto* shown = static_cast<char*>(malloc(strlen(name) * 4 + 1));
    if (shown == nullptr)
        return;
    char* end = shown;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at != 0; ++at) {
        if (*at >= 0x20 && *at != 0x7F)
            *end++ = static_cast<char>(*at);
        else
            end += snprintf(end, 5, "\\%03o", *at);
    }
    *end = '\0';
    setNamedDirectory(shown);
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

void useDirectory(const char* directory) {
    showName(directory);
    driveBefore = dos::currentDrive();
    uint8_t drive = driveBefore;
    const char* folder = directory;
    if (isLetter(directory[0]) && directory[1] == ':') {
        drive = static_cast<uint8_t>((directory[0] & ~0x20) - 'A');
        folder = directory + 2;
    }
    snprintf(folderBefore, 4, "%c:\\", 'A' + drive);
    if (!dos::currentDirectory(drive, folderBefore + 3))
        endOnError("cannot work in the directory", namedDirectory(), ": no such drive");
    if (*folder != '\0' && !dos::changeDirectory(directory))
        endOnError("cannot work in the directory", namedDirectory(), ": no such folder");
    dos::selectDrive(drive);
    atexit(giveBackDriveAndFolder);
}

// The command tail as DOS gives it, a length and the text up to a CR, into
// tail (commandTailBytes + 1).
void takeCommandTail(char* tail) {
    const auto* psp = static_cast<const char*>(
        dos::pointerToLinear(static_cast<uint32_t>(dos::dosProgramSegmentPrefix) * 16));
    size_t length = static_cast<uint8_t>(psp[commandTailOffset]);
    if (length > commandTailBytes - 1)
        length = commandTailBytes - 1;
    memcpy(tail, psp + commandTailOffset + 1, length);
    tail[length] = '\0';
    if (char* end = strchr(tail, commandTailEnd))
        *end = '\0';
}

char* nextWord(char*& at) {
    while (*at == ' ' || *at == '\t')
        ++at;
    if (*at == '\0')
        return nullptr;
    char* word = at;
    while (*at != '\0' && *at != ' ' && *at != '\t')
        ++at;
    if (*at != '\0')
        *at++ = '\0';
    return word;
}

void readCommandTail() {
    char tail[commandTailBytes + 1];
    takeCommandTail(tail);
    char* at = tail;
    const char* directory = nullptr;
    while (char* word = nextWord(at)) {
        if (word[0] == '/') {
            if (strcmp(word, "/?") != 0) {
                fputs(usageText, stderr);
                endOnError("unknown option", word, "");
            }
            fputs(usageText, stdout);
            fputs(helpText, stdout);
            fflush(stdout);
            exit(statusShown);
        }
        if (directory != nullptr) {
            fputs(usageText, stderr);
            endOnError("more than one directory:", directory, "");
        }
        directory = word;
    }
    if (directory != nullptr)
        useDirectory(directory);
}

} // namespace

// main has no arguments here (startup.S): what DOS passes is in the PSP.
void readCommandLine(int, char**) {
    readCommandTail();
}

} // namespace platform
