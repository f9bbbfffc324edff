// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "gamedata/saved_game_files.h"

namespace {

// Not cleared between games: every load fills all 20 slots.
Inventory workingInventory;

} // namespace

void runMainLoop() {
    for (;;) {
        int16_t game = chooseSavedGame();
        if (game == 0)
            return;
        loadInventory(game, workingInventory);
        for (;;) {
            int16_t choice = editInventory(workingInventory);
            if (choice == editorChoiceSave) {
                storeInventory(game, workingInventory);
                break;
            }
            if (choice == editorChoiceDiscard)
                break;
            if (choice >= 1 && choice <= inventorySlots)
                pickItem(workingInventory.slots[choice - 1]);
        }
    }
}
