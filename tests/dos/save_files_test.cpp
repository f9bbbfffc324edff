// SPDX-License-Identifier: GPL-2.0-or-later
// The saved-game file operations on a real DOS file system. The directory is
// laid out by the test script:
//   DRAV_001.SAV  description "First game", inventory 1..20
//   DRAV_002.SAV  inventory with slot 5 = 7 and slot 6 empty
//   DRAV_003.SAV  a directory
//   DRAV_004.SAV  read-only
//   DRAV_005.SAV  40 bytes: "Short" and its NUL, then no NUL
//   DRAV_006.SAV  inventory 1..20, changed behind the program's back
// With the argument STORE4 the program loads the read-only game, which must
// load read-only, and stores into it, which must be refused; with CHANGED it
// loads game 6, changes its first slot as another program would, stores
// (refused), puts the slot back and stores again (stored, with the game as it
// was in DRAV_006.BAK); with no argument it runs the checks below and
// stores slot 5 = 29 into game 2 and game 1 unchanged, for the script to
// compare byte for byte.
#include "base/fatal_error.h"
#include "command_tail.h"
#include "gamedata/saved_game_files.h"
#include "test_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The real one clears the screen and waits for a key; here the message is
// logged and the program ends with a status of its own.
void showFatalError(const char* message) {
    char line[100];
    snprintf(line, sizeof line, "FATAL %s", message);
    char* feed = strchr(line, '\n');
    if (feed != nullptr)
        *feed = '\0';
    logLine(line);
    exit(7);
}

namespace {

void checkNames() {
    char name[saveFileNameBytes];
    saveFileName(1, name);
    check(strcmp(name, "DRAV_001.SAV") == 0, "saveFileName 1");
    saveFileName(42, name);
    check(strcmp(name, "DRAV_042.SAV") == 0, "saveFileName 42");
    saveFileName(999, name);
    check(strcmp(name, "DRAV_999.SAV") == 0, "saveFileName 999");
}

void checkExistence() {
    check(saveFileExists("DRAV_001.SAV"), "an ordinary file counts");
    check(!saveFileExists("DRAV_003.SAV"), "a directory named DRAV_003.SAV does not count");
    check(saveFileExists("DRAV_004.SAV"), "a read-only file counts");
    check(!saveFileExists("DRAV_007.SAV"), "a missing file does not count");
}

void checkReading() {
    char description[descriptionBytes + 1];
    readDescription(1, description);
    check(strcmp(description, "First game") == 0, "the description ends at its NUL");
    readDescription(5, description);
    check(strcmp(description, "Short") == 0, "a file shorter than 80 bytes");

    Inventory inventory;
    loadInventory(1, inventory);
    bool inOrder = true;
    for (int slot = 0; slot < inventorySlots; ++slot)
        inOrder = inOrder && inventory.slots[slot] == slot + 1;
    check(inOrder, "loadInventory reads 20 little-endian slots at offset 617");
    loadInventory(2, inventory);
    check(inventory.slots[4] == 7 && inventory.slots[5] == emptySlot, "an empty slot is FF FF");
    loadInventory(4, inventory);
    check(inventory.slots[0] == 1, "a read-only game loads");
}

void storeForComparison() {
    Inventory inventory;
    loadInventory(2, inventory);
    inventory.slots[4] = 29;
    storeInventory(2, inventory);
    loadInventory(1, inventory);
    storeInventory(1, inventory);
    loadInventory(2, inventory);
    check(inventory.slots[4] == 29 && inventory.slots[5] == emptySlot,
          "the stored slots read back");
}

// A store's answer in the log: STORED, or REFUSED and its message.
void logStore(int16_t n, const Inventory& inventory) {
    const char* failure = storeInventory(n, inventory);
    char line[100];
    snprintf(line, sizeof line, "%s%s", failure == nullptr ? "STORED" : "REFUSED ",
             failure == nullptr ? "" : failure);
    char* feed = strchr(line, '\n');
    if (feed != nullptr)
        *feed = '\0';
    logLine(line);
}

void changeFirstSlotOfGame6(uint8_t value) {
    FILE* file = fopen("DRAV_006.SAV", "r+b");
    const uint8_t slot[2] = {value, 0};
    fseek(file, inventoryOffset, SEEK_SET);
    fwrite(slot, 1, sizeof slot, file);
    fclose(file);
}

} // namespace

int main() {
    if (strcmp(commandTail(), "STORE4") == 0) {
        logLine("START SAVETEST STORE4");
        Inventory inventory;
        if (loadInventory(4, inventory) == GameAccess::readOnly)
            logLine("READ-ONLY");
        logStore(4, inventory);
        return 0;
    }
    // Another program changes the block between the load and the store, and
    // then puts it back: the first store is refused, the second goes through.
    if (strcmp(commandTail(), "CHANGED") == 0) {
        logLine("START SAVETEST CHANGED");
        Inventory inventory;
        loadInventory(6, inventory);
        changeFirstSlotOfGame6(42);
        inventory.slots[0] = 5;
        logStore(6, inventory);
        changeFirstSlotOfGame6(1);
        logStore(6, inventory);
        return 0;
    }
    logLine("START SAVETEST");
    checkNames();
    checkExistence();
    checkReading();
    storeForComparison();
    return finishChecks("SAVETEST");
}
