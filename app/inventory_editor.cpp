// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/background.h"
#include "app/globals.h"
#include "app/key_help.h"
#include "app/question.h"
#include "app/screens.h"
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/item_catalogue.h"
#include "platform/attributes.h"
#include "platform/glyph_codes.h"
#include "platform/keyboard.h"
#include "widgets/bound_keys.h"
#include "widgets/button.h"
#include "widgets/list_box.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Shows one game's inventory as a list of slots beside three buttons, and reports what the user
// chose without changing the inventory itself. The slots become one block of text that fills the
// list box, and slots differing from the loaded copy get a mark beside their line. A loop then
// feeds each keystroke to the widgets until a button is pressed. The caller acts on the result and
// calls again with the same setting, which carries the selected slot from one call to the next.
constexpr int16_t slotListRow = 2;
constexpr int16_t slotListColumn = 10;
// The 20 slot lines and a frame row above and below. The marks count on this: slot 0 has its mark
// on row 3 and slot 19 on row 22.
constexpr int16_t slotListHeight = 22;

constexpr int16_t buttonColumn = 60;
constexpr int16_t editItemRow = 3;
constexpr int16_t saveChangesRow = 8;
constexpr int16_t discardChangesRow = 13;
constexpr const char* editItemLabel = "Edit item";
constexpr const char* saveChangesLabel = "Save changes";
constexpr const char* discardChangesLabel = "Discard changes";

// Beside each slot whose item differs from the file, left of the list's frame.
constexpr int16_t changedMarkColumn = slotListColumn - 2;
constexpr char changedMark = '*';
// Below the buttons, while the game can only be looked at.
constexpr int16_t readOnlyRow = 18;

// Room for the longest unknown-item line, "* UNKNOWN ITEM -32768 *".
constexpr size_t unknownLineBytes = 32;

// A value that the catalogue does not hold is named with its number, so that it
// is told apart from an empty slot, from every item and from other such values.
const char* slotLine(ItemId item, char (&unknown)[unknownLineBytes]) {
    if (item == emptySlot || isCatalogueItem(item))
        return itemName(item);
    snprintf(unknown, sizeof unknown, "* UNKNOWN ITEM %d *", item);
    return unknown;
}

// Measures every line first, then fills a buffer of exactly that size: a name of 5 characters
// takes 6 bytes with its line feed, and the initial 1 is for the closing NUL. The caller releases
// the result with free().
char* buildSlotsText(const Inventory& inventory) {
    char unknown[unknownLineBytes];
    size_t size = 1;
    for (ItemId item : inventory.slots)
        size += strlen(slotLine(item, unknown)) + 1;
    char* text = static_cast<char*>(malloc(size));
    if (text == nullptr)
        showFatalError(messageNoMemory);
    char* end = text;
    for (ItemId item : inventory.slots) {
        // May point into `unknown`, which the next unknown item overwrites, so the line is copied
        // before the next call.
        const char* line = slotLine(item, unknown);
        size_t length = strlen(line);
        memcpy(end, line, length);
        end += length;
        *end++ = '\n';
    }
    *end = '\0';
    return text;
}

// Drawn before the widgets, which present them with their own first drawing.
void drawMarks(const Inventory& inventory, const EditorSetting& setting) {
    if (setting.asLoaded != nullptr) {
        for (int slot = 0; slot < inventorySlots; ++slot)
            if (inventory.slots[slot] != setting.asLoaded->slots[slot])
                theScreen.putCell(changedMark, static_cast<int16_t>(slotListRow + 1 + slot),
                                  changedMarkColumn, attrYellowOnBlue);
    }
    if (setting.readOnly)
        theScreen.putString(messageReadOnly, readOnlyRow, buttonColumn, attrYellowOnBlue);
}

// Compares with the loaded values, so an item changed and then changed back counts as no change.
// Without a loaded copy there is nothing to compare, and the answer is false.
bool hasChanges(const Inventory& inventory, const EditorSetting& setting) {
    return setting.asLoaded != nullptr &&
           memcmp(inventory.slots, setting.asLoaded->slots, sizeof inventory.slots) != 0;
}

} // namespace

bool askToStoreWithoutBackup() {
    return askYesOrNo(messageBackupQuestion);
}

// Returns editorChoiceSave, editorChoiceDiscard or the number of the slot to edit. Slots count
// from 1 here, so a result of 5 means slots[4].
int16_t editInventory(const Inventory& inventory, EditorSetting& setting) {
    drawBackground();
    theScreen.present(theMouse);
    drawMarks(inventory, setting);

    char* text = buildSlotsText(inventory);
    Button editItem(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, editItemRow,
                    buttonColumn, editItemLabel);
    Button saveChanges(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen, saveChangesRow,
                       buttonColumn, saveChangesLabel);
    Button discardChanges(attrBlackOnWhite, attrWhiteOnDarkGrey, theMouse, theScreen,
                          discardChangesRow, buttonColumn, discardChangesLabel);
    ListBox slots(attrBlackOnLightGrey, attrLightGreyOnBlack, theMouse, theScreen, slotListRow,
                  slotListColumn, slotListHeight, text);
    free(text);
    // A number outside the list leaves the list box with its own initial selection.
    if (setting.selectedSlot >= 1 && setting.selectedSlot <= inventorySlots)
        slots.selection = setting.selectedSlot;

    for (;;) {
        uint16_t keystroke = platform::readKeystrokeIfTyped();
        // The help panel leaves the screen to be drawn again, so the background and marks come
        // first and the widgets are flagged to follow. The keystroke is cleared too, so nothing
        // below acts on it.
        if (answeredKeysHelp(keystroke, editorKeysHelp)) {
            drawBackground();
            drawMarks(inventory, setting);
            slots.needsRedraw = 1;
            editItem.needsRedraw = 1;
            saveChanges.needsRedraw = 1;
            discardChanges.needsRedraw = 1;
        }
        slots.poll();
        slots.takeKey(keystroke);
        saveChanges.poll();
        if (isSaveChangesKey(keystroke))
            saveChanges.press();
        // Stored after the list has handled this round's input and before any return, so the next
        // call opens on the same slot.
        setting.selectedSlot = slots.selection;
        if (saveChanges.pressed)
            return editorChoiceSave;
        discardChanges.poll();
        if (isDiscardChangesKey(keystroke)) {
            // With nothing changed the key discards at once; otherwise a refusal leaves the button
            // unpressed and editing goes on.
            if (!hasChanges(inventory, setting))
                discardChanges.press();
            else if (askYesOrNo(messageDiscardQuestion)) {
                theScreen.restoreSnapshot(theMouse);
                discardChanges.press();
            }
        }
        if (discardChanges.pressed)
            return editorChoiceDiscard;
        editItem.poll();
        if (isEditItemKey(keystroke))
            editItem.press();
        if (editItem.pressed)
            return slots.selection;
        theMouse.waitIfIdle(platform::Wake::onInput, keystroke != 0);
    }
}
