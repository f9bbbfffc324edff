// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"
#include <cstdint>

constexpr int16_t firstGameNumber = 1;
constexpr int16_t lastGameNumber = 999;
constexpr int saveFileNameBytes = 13; // "DRAV_001.SAV" and its NUL
constexpr int descriptionBytes = 80;
constexpr long inventoryOffset = 617; // odd, not aligned
constexpr int inventoryBytes = inventorySlots * 2;

// Saved game n is "DRAV_%03i.SAV" in the current directory.
void saveFileName(int16_t n, char (&name)[saveFileNameBytes]);
// Between the two, saveFileExists and readDescription answer from one reading
// of the directory made at the start, so that listing every saved game costs
// one pass over it.
void beginSavedGameScan();
void endSavedGameScan();
// True when an ordinary file of that name (or, failing that, of that name in
// other letter case) is in the current directory. Neither opens nor reads it.
bool saveFileExists(const char* name);
// The description of saved game n: up to 80 bytes, ended by the first NUL.
void readDescription(int16_t n, char (&description)[descriptionBytes + 1]);
// Whether a loaded game could be opened for writing too, so that a store can
// be tried: a read-only file or file system, or no permission, makes it one
// that can only be looked at.
enum class GameAccess : bool { readOnly, writable };

// Fills all 20 slots from the inventory block; a file too short to hold the
// whole block is refused before anything is taken from it. Which file it was
// and the block as it stood are kept for the store. The file is only read:
// whether it could be written is learned without opening it for writing.
GameAccess loadInventory(int16_t n, Inventory& inventory);
// The same load, which says why it failed instead of ending the program on
// its message: a file that cannot be opened, or that cannot hold the block.
enum class LoadResult { writable, readOnly, cannotOpen, tooShort };
LoadResult tryLoadInventory(int16_t n, Inventory& inventory);
// Writes the 20 slots into the inventory block in place and puts them on the
// disk; no other byte and not the length of the file can change. Only over
// what the last load of game n read: where the name now leads to another
// file, or the block differs from what was loaded, nothing is written
// (messageSaveChangedElsewhere); where another program keeps the file locked
// for writing past the wait, neither (messageSaveInUse), and a later store
// tries again. The first store of a game in a run first copies the file to
// its backup, "DRAV_nnn.BAK" beside it, unless backups are turned off: the
// copy is made aside and renamed over the old backup, and the checks above
// are made again after it. Null once stored; messageWrittenButNotClosed
// when stored but the file's close then failed; messageBackupQuestion, the
// question for the user, when the backup could not be made; otherwise the
// message that says why not, and the file is as it was: a write that fails
// part-way puts the loaded bytes back before this returns.
const char* storeInventory(int16_t n, const Inventory& inventory);
// The same store without the backup, once the user agreed to it; the game
// then counts as backed up for the rest of the run.
const char* storeInventoryWithoutBackup(int16_t n, const Inventory& inventory);
// The store as both of those make it, which says what became of it rather
// than the message to show: each of their messages stands for one result
// (backupFailed for messageBackupQuestion, closeFailed for
// messageWrittenButNotClosed, after which the game is stored).
enum class StoreResult {
    stored,
    cannotOpen,
    inUse,
    tooShort,
    changed,
    backupFailed,
    writeFailed,
    closeFailed
};
StoreResult tryStoreInventory(int16_t n, const Inventory& inventory, bool backupWanted);
// The backup's name for saved game n: "DRAV_%03i.BAK".
void backupFileName(int16_t n, char (&name)[saveFileNameBytes]);
