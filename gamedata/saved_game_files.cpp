// SPDX-License-Identifier: GPL-2.0-or-later
#include "gamedata/saved_game_files.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "platform/files.h"
#include "platform/process.h"

#include <cstdio>
#include <cstring>

namespace {

// The name of a saved game: its number in three digits from firstDigitAt.
constexpr char saveFileNameForm[saveFileNameBytes] = "DRAV_000.SAV";
constexpr int firstDigitAt = 5;
// Every name that saveFileName gives, and a few more.
constexpr const char* saveFileScanPattern = "DRAV_???.SAV";

using InventoryBlock = uint8_t[inventoryBytes];

// What the last load read, so that the store writes over nothing else.
struct LoadedGame {
    int16_t number = 0; // 0: nothing loaded since the last store
    platform::FileIdentity identity;
    InventoryBlock block;
};

LoadedGame loaded;

// One bit a game number: whether this run has made the game's backup.
uint8_t backedUp[(lastGameNumber + 8) / 8];

bool isBackedUp(int16_t n) {
    return (backedUp[n / 8] >> (n % 8) & 1) != 0;
}

void markBackedUp(int16_t n) {
    backedUp[n / 8] = static_cast<uint8_t>(backedUp[n / 8] | 1 << (n % 8));
}

// Saved game n by its exact name, or one that differs from it only in letter
// case; null when it cannot be opened so. For update unbuffered, so that a
// read takes from the file only the bytes asked for, where a buffer would be
// filled to its end, the whole of a small save; a file opened only to be read
// is read as the platform's stream reads it best.
FILE* openSavedGame(int16_t n, platform::FileAccess access,
                    platform::FileIdentity* identity = nullptr) {
    char name[saveFileNameBytes];
    saveFileName(n, name);
    FILE* file = platform::openOrdinaryFile(name, access, identity);
    if (file != nullptr && access == platform::FileAccess::update)
        setvbuf(file, nullptr, _IONBF, 0);
    return file;
}

// A file that ends before the block does is refused: taking part of a block
// would leave slots that the file did not give, and writing it would lengthen
// the file.
bool readInventoryBlock(FILE* file, InventoryBlock& block) {
    return fseek(file, inventoryOffset, SEEK_SET) == 0 &&
           fread(block, 1, inventoryBytes, file) == inventoryBytes;
}

// A stream that has been read needs a seek before it may be written.
bool writeInventoryBlock(FILE* file, const InventoryBlock& block) {
    return fseek(file, inventoryOffset, SEEK_SET) == 0 &&
           fwrite(block, 1, inventoryBytes, file) == inventoryBytes && platform::commitFile(file);
}

// Whether saved game n, opened as the file of that identity and holding
// that block, is still what the last load read.
bool isAsLoaded(int16_t n, const platform::FileIdentity& identity, const InventoryBlock& block) {
    return loaded.number == n && platform::sameFile(identity, loaded.identity) &&
           memcmp(block, loaded.block, sizeof block) == 0;
}

// The name looked up again: another file renamed over it shows.
bool nameStillLeadsToLoaded(int16_t n) {
    platform::FileIdentity identity;
    FILE* file = openSavedGame(n, platform::FileAccess::read, &identity);
    if (file == nullptr)
        return false;
    fclose(file);
    return platform::sameFile(identity, loaded.identity);
}

enum class Backup { made, cannotBeMade, saveChanged };

// The whole save, as the store found it, into a new file beside its backup,
// which is renamed over the backup once it is on the disk: the old backup
// stands whole until the new one does, and no file that the backup's name
// leads to is written. Another program's change of the save while the copy
// ran, seen after it, refuses the store. A request to end the program that
// comes during the copy ends it at once, the copy removed.
Backup copyToBackup(int16_t n, FILE* save) {
    char name[saveFileNameBytes];
    backupFileName(n, name);
    FILE* replacement = platform::createReplacement(name, save);
    if (replacement == nullptr)
        return Backup::cannotBeMade;
    platform::CopyResult copy = platform::copyFileContents(save, replacement);
    if (copy == platform::CopyResult::copied && !platform::commitFile(replacement))
        copy = platform::CopyResult::failed;
    InventoryBlock block;
    if (copy == platform::CopyResult::copied &&
        (!nameStillLeadsToLoaded(n) || !readInventoryBlock(save, block) ||
         !isAsLoaded(n, loaded.identity, block)))
        copy = platform::CopyResult::sourceChanged;
    if (copy != platform::CopyResult::copied) {
        platform::discardReplacement(replacement, name);
        if (copy == platform::CopyResult::endRequested) {
            fclose(save);
            platform::endProcess(1);
        }
        return copy == platform::CopyResult::sourceChanged ? Backup::saveChanged
                                                           : Backup::cannotBeMade;
    }
    return platform::putReplacementInPlace(replacement, name) ? Backup::made : Backup::cannotBeMade;
}

Backup backUpOnce(int16_t n, FILE* save) {
    if (isBackedUp(n) || !platform::backupsWanted())
        return Backup::made;
    Backup backup = copyToBackup(n, save);
    if (backup == Backup::made)
        markBackedUp(n);
    return backup;
}

void decode(const InventoryBlock& block, Inventory& inventory) {
    for (int slot = 0; slot < inventorySlots; ++slot) {
        unsigned value = block[2 * slot] | unsigned(block[2 * slot + 1]) << 8;
        inventory.slots[slot] = static_cast<ItemId>(static_cast<uint16_t>(value));
    }
}

void encode(const Inventory& inventory, InventoryBlock& block) {
    for (int slot = 0; slot < inventorySlots; ++slot) {
        uint16_t value = static_cast<uint16_t>(inventory.slots[slot]);
        block[2 * slot] = static_cast<uint8_t>(value & 0xFF);
        block[2 * slot + 1] = static_cast<uint8_t>(value >> 8);
    }
}

} // namespace

void saveFileName(int16_t n, char (&name)[saveFileNameBytes]) {
    // Only 1 to 999 are game numbers; any other gives the unused number 0, which
    // keeps the name within its 12 characters.
    int number = n >= firstGameNumber && n <= lastGameNumber ? n : 0;
    // Written digit by digit: a formatted print for each of up to 999 names
    // of a scan costs more than the lookups it names.
    memcpy(name, saveFileNameForm, sizeof name);
    name[firstDigitAt] = static_cast<char>('0' + number / 100);
    name[firstDigitAt + 1] = static_cast<char>('0' + number / 10 % 10);
    name[firstDigitAt + 2] = static_cast<char>('0' + number % 10);
}

void beginSavedGameScan() {
    platform::beginDirectoryScan(saveFileScanPattern);
}

void endSavedGameScan() {
    platform::endDirectoryScan();
}

bool saveFileExists(const char* name) {
    char foundName[saveFileNameBytes];
    return platform::findOrdinaryFile(name, foundName, sizeof foundName);
}

void backupFileName(int16_t n, char (&name)[saveFileNameBytes]) {
    saveFileName(n, name);
    memcpy(name + saveFileNameBytes - 4, "BAK", 3);
}

void readDescription(int16_t n, char (&description)[descriptionBytes + 1]) {
    char name[saveFileNameBytes];
    saveFileName(n, name);
    memset(description, 0, sizeof description);
    if (platform::readFileStart(name, description, descriptionBytes) < 0)
        showFatalError(messageErrorOpeningFile);
}

// Opened for reading only: a game that is only looked at is never opened
// for writing. Whether it could be stored is asked of the name.
LoadResult tryLoadInventory(int16_t n, Inventory& inventory) {
    loaded.number = 0;
    platform::FileIdentity identity;
    FILE* file = openSavedGame(n, platform::FileAccess::read, &identity);
    if (file == nullptr)
        return LoadResult::cannotOpen;
    InventoryBlock block;
    bool read = readInventoryBlock(file, block);
    fclose(file);
    if (!read)
        return LoadResult::tooShort;
    decode(block, inventory);
    loaded.number = n;
    loaded.identity = identity;
    memcpy(loaded.block, block, sizeof block);
    char name[saveFileNameBytes];
    saveFileName(n, name);
    return platform::mayUpdateOrdinaryFile(name) ? LoadResult::writable : LoadResult::readOnly;
}

GameAccess loadInventory(int16_t n, Inventory& inventory) {
    switch (tryLoadInventory(n, inventory)) {
    case LoadResult::cannotOpen:
        showFatalError(messageErrorOpeningFile);
    case LoadResult::tooShort:
        showFatalError(messageSaveTooShort);
    case LoadResult::readOnly:
        return GameAccess::readOnly;
    case LoadResult::writable:
        break;
    }
    return GameAccess::writable;
}

// The lock keeps a second editor from storing between this one's check and
// its write.
StoreResult tryStoreInventory(int16_t n, const Inventory& inventory, bool backupWanted) {
    platform::FileIdentity identity;
    FILE* file = openSavedGame(n, platform::FileAccess::update, &identity);
    if (file == nullptr)
        return StoreResult::cannotOpen;
    InventoryBlock block;
    StoreResult result = StoreResult::stored;
    Backup backup = Backup::made;
    if (!platform::lockForUpdate(file))
        result = StoreResult::inUse;
    else if (!readInventoryBlock(file, block))
        result = StoreResult::tooShort;
    else if (!isAsLoaded(n, identity, block))
        result = StoreResult::changed;
    else if (backupWanted && (backup = backUpOnce(n, file)) != Backup::made)
        result = backup == Backup::saveChanged ? StoreResult::changed : StoreResult::backupFailed;
    else {
        encode(inventory, block);
        if (!writeInventoryBlock(file, block)) {
            // What part of the block did reach the file is put back.
            writeInventoryBlock(file, loaded.block);
            result = StoreResult::writeFailed;
        }
    }
    bool closed = fclose(file) == 0;
    if (result != StoreResult::stored)
        return result;
    // The block was on the disk before the close failed: the game is stored.
    loaded.number = 0;
    if (!backupWanted)
        markBackedUp(n);
    return closed ? StoreResult::stored : StoreResult::closeFailed;
}

namespace {

const char* storeMessage(StoreResult result) {
    switch (result) {
    case StoreResult::stored:
        return nullptr;
    case StoreResult::cannotOpen:
        return messageErrorOpeningFile;
    case StoreResult::inUse:
        return messageSaveInUse;
    case StoreResult::tooShort:
        return messageSaveTooShort;
    case StoreResult::changed:
        return messageSaveChangedElsewhere;
    case StoreResult::backupFailed:
        return messageBackupQuestion;
    case StoreResult::closeFailed:
        return messageWrittenButNotClosed;
    case StoreResult::writeFailed:
        break;
    }
    return messageErrorWritingFile;
}

} // namespace

const char* storeInventory(int16_t n, const Inventory& inventory) {
    return storeMessage(tryStoreInventory(n, inventory, true));
}

const char* storeInventoryWithoutBackup(int16_t n, const Inventory& inventory) {
    return storeMessage(tryStoreInventory(n, inventory, false));
}
