// SPDX-License-Identifier: GPL-2.0-or-later
// Stand-in screens for the flow runner: the chooser quits at once, or ends in
// a fatal error when STAND_IN_CHOOSER=fatal.
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"

#include <cstdlib>
#include <cstring>

int16_t chooseSavedGame(int16_t) {
    const char* mode = getenv("STAND_IN_CHOOSER");
    if (mode != nullptr && strcmp(mode, "fatal") == 0)
        showFatalError(messageNoSavedGames);
    return 0;
}

int16_t editInventory(const Inventory&, EditorSetting&) {
    return -1;
}
void pickItem(ItemId&) {}
bool askToStoreWithoutBackup() {
    return false;
}
