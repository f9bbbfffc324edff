// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/saved_game_files.h"

#include <cstring>

namespace {

// Not cleared between games: every load fills all 20 slots.
Inventory workingInventory;
// The slots as the file held them at the load, to tell the changed ones.
Inventory loadedInventory;

// What the store of an edited game ends in: stored, or the editor again.
// A backup that cannot be made asks whether to store without one; a store
// that fails shows its message. Either way the file is as it was, and the
// editor comes back with the changes and the slot that was selected, to save
// again once the cause is gone. Where the game was stored but its file's
// close failed, the message says so, and the chooser follows.
bool stored(int16_t game) {
    const char* failure = storeInventory(game, workingInventory);
    // Each translation unit may have its own copy of a message's text.
    if (failure != nullptr && strcmp(failure, messageBackupQuestion) == 0) {
        if (!askToStoreWithoutBackup())
            return false;
        failure = storeInventoryWithoutBackup(game, workingInventory);
    }
    if (failure == nullptr)
        return true;
    showMessage(failure);
    return strcmp(failure, messageWrittenButNotClosed) == 0;
}

} // namespace

// A game that can only be looked at takes no edit: the editor says so at
// once and stays, and its Save leaves as Discard does, having nothing to
// store.
void runMainLoop() {
    int16_t game = 1;
    for (;;) {
        game = chooseSavedGame(game);
        if (game == 0)
            return;
        EditorSetting setting;
        setting.readOnly = loadInventory(game, workingInventory) == GameAccess::readOnly;
        loadedInventory = workingInventory;
        setting.asLoaded = &loadedInventory;
        for (;;) {
            int16_t choice = editInventory(workingInventory, setting);
            if (choice == editorChoiceSave && (setting.readOnly || stored(game)))
                break;
            if (choice == editorChoiceDiscard)
                break;
            if (choice >= 1 && choice <= inventorySlots) {
                if (setting.readOnly)
                    showMessage(messageReadOnlyGame);
                else
                    pickItem(workingInventory.slots[choice - 1]);
            }
        }
    }
}
