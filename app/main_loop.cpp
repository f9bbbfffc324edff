// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/saved_game_files.h"

namespace {

// Not cleared between games: every load fills all 20 slots.
Inventory workingInventory;
// The slots as the file held them at the load, to tell the changed ones.
Inventory loadedInventory;

} // namespace

// A store that fails leaves the file as it was: its message is shown and the
// editor comes back with the changes and the slot that was selected, to save
// again once the cause is gone.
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
            if (choice == editorChoiceSave) {
                const char* failure = storeInventory(game, workingInventory);
                if (failure == nullptr)
                    break;
                showMessage(failure);
                continue;
            }
            if (choice == editorChoiceDiscard)
                break;
            if (choice >= 1 && choice <= inventorySlots)
                pickItem(workingInventory.slots[choice - 1]);
        }
    }
}
