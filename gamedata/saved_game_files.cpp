// SPDX-License-Identifier: GPL-2.0-or-later
#include "gamedata/saved_game_files.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "platform/files.h"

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

// Saved game n by its exact name, or one that differs from it only in letter case.
FILE* openSavedGame(int16_t n, platform::FileAccess access,
                    platform::FileIdentity* identity = nullptr) {
    char name[saveFileNameBytes];
    saveFileName(n, name);
    FILE* file = platform::openOrdinaryFile(name, access, identity);
    if (file == nullptr)
        showFatalError(messageErrorOpeningFile);
    return file;
}

// A file that ends before the block does is refused: taking part of a block
// would leave slots that the file did not give, and writing it would lengthen
// the file.
void readInventoryBlock(FILE* file, InventoryBlock& block) {
    if (fseek(file, inventoryOffset, SEEK_SET) != 0 ||
        fread(block, 1, inventoryBytes, file) != inventoryBytes) {
        fclose(file);
        showFatalError(messageSaveTooShort);
    }
}

[[noreturn]] void failWriting(FILE* file) {
    fclose(file);
    showFatalError(messageErrorWritingFile);
}

[[noreturn]] void refuseStore(FILE* file) {
    fclose(file);
    showFatalError(messageSaveChangedElsewhere);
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

void readDescription(int16_t n, char (&description)[descriptionBytes + 1]) {
    FILE* file = openSavedGame(n, platform::FileAccess::read);
    memset(description, 0, sizeof description);
    fread(description, 1, descriptionBytes, file);
    fclose(file);
}

void loadInventory(int16_t n, Inventory& inventory) {
    loaded.number = 0;
    platform::FileIdentity identity;
    FILE* file = openSavedGame(n, platform::FileAccess::read, &identity);
    InventoryBlock block;
    readInventoryBlock(file, block);
    fclose(file);
    decode(block, inventory);
    loaded.number = n;
    loaded.identity = identity;
    memcpy(loaded.block, block, sizeof block);
}

// The lock keeps a second editor from storing between this one's check and
// its write.
void storeInventory(int16_t n, const Inventory& inventory) {
    platform::FileIdentity identity;
    FILE* file = openSavedGame(n, platform::FileAccess::update, &identity);
    if (!platform::lockForUpdate(file))
        refuseStore(file);
    InventoryBlock block;
    readInventoryBlock(file, block);
    if (loaded.number != n || !platform::sameFile(identity, loaded.identity) ||
        memcmp(block, loaded.block, sizeof block) != 0)
        refuseStore(file);
    loaded.number = 0;
    encode(inventory, block);
    // A stream that has been read needs a seek before it may be written.
    if (fseek(file, inventoryOffset, SEEK_SET) != 0 ||
        fwrite(block, 1, inventoryBytes, file) != inventoryBytes || !platform::commitFile(file))
        failWriting(file);
    if (fclose(file) != 0)
        showFatalError(messageErrorWritingFile);
}
