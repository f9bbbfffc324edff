// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// The texts that the program shows, each ended by a line feed.
constexpr const char* messageNoVga =
    "This program requires a system with a VGA compatible monitor.\n";
constexpr const char* messageNoMouse =
    "This program requires a mouse to be installed in the system.\n";
constexpr const char* messageNoMemoryToOperate = "Insufficient memory to operate.\n";
constexpr const char* messageNoMemory = "Insufficient memory.\n";
constexpr const char* messageErrorOpeningFile = "Error opening file.\n";
constexpr const char* messageErrorWritingFile = "Error writing file.\n";
// Asked where a store's backup cannot be made, in place of a message.
constexpr const char* messageBackupQuestion =
    "\nThe backup file could not be written. Save without a backup?\n";
// The block is on the disk, synced; only the close that followed failed.
constexpr const char* messageWrittenButNotClosed =
    "The saved game was stored, but closing its file failed.\n";
constexpr const char* messageSaveTooShort = "Saved game file is too short or unreadable.\n";
constexpr const char* messageSaveChangedElsewhere =
    "Saved game file was changed by another program.\n";
constexpr const char* messageSaveInUse = "Saved game file is in use by another program.\n";
constexpr const char* messageReadOnlyGame = "This saved game file is read-only.\n";
constexpr const char* messageNoSavedGames = "No saved games present in current directory.\n";
// The same where the user named the directory: the name as it is shown.
constexpr const char* messageNoSavedGamesInFormat = "No saved games present in %s.\n";
constexpr const char* messageReadOnly = " Read-only file ";
// The leading line feed leaves an empty line above the question.
constexpr const char* messageDiscardQuestion = "\nDo you really want to discard your changes?\n";
constexpr const char* messagePressAKey = "\nPress a key...\n";
