// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "fuzz_harness.h"
#include "gamedata/item_catalogue.h"
#include "gamedata/saved_game_files.h"
#include "harness_support.h"
#include "platform/glyph_codes.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int listTextColumn = 12;
constexpr int firstListRow = 3;
// The list ends before the buttons' column 60: a longer description shows its
// first 44 bytes and the mark that it was cut.
constexpr size_t longestShownDescription = 45;
constexpr size_t shortestEditableFile = 657;

// Every input is written as saved game 1 in a directory of the harness's own.
void enterScratchDirectory() {
    static bool entered = false;
    if (entered)
        return;
    std::string pattern = std::filesystem::temp_directory_path() / "drav-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0)
        harnessFailure("no scratch directory");
    static std::string directory = pattern;
    atexit([] { std::filesystem::remove_all(directory); });
    entered = true;
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
    FILE* file = fopen(name, "wb");
    if (file == nullptr || (size > 0 && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        harnessFailure("cannot write the saved game");
}

std::vector<uint8_t> readFile(const char* name) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(name, "rb");
    if (file == nullptr)
        return bytes;
    for (int c; (c = fgetc(file)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

void idle(int row = 1, int column = 1) {
    scripted::queueMouseAtCell(row, column, 0, 12);
}

void click(int row, int column) {
    idle(row, column);
    scripted::queueMouseAtCell(row, column, 1, 12);
    scripted::queueMouseAtCell(row, column, 0);
}

// The description is one line of the list, shown byte for byte up to its NUL,
// at most 45 cells of it; a line feed shows as its mark.
void checkChooserLine(const uint8_t* data, size_t size) {
    std::string expected;
    for (size_t i = 0; i < size && i < descriptionBytes && data[i] != 0; ++i)
        expected += data[i] == '\n' ? static_cast<char>(glyphPilcrow) : static_cast<char>(data[i]);
    if (expected.size() > longestShownDescription) {
        expected.resize(longestShownDescription - 1);
        expected += static_cast<char>(glyphRightGuillemet);
    }
    freshMachine();
    idle();
    untilOutOfScript([] { chooseSavedGame(); });
    if (scripted::textAt(firstListRow, listTextColumn, static_cast<int>(expected.size())) !=
        expected)
        harnessFailure(
            ("the chooser's line is not the description: " + scripted::textAt(firstListRow, 1, 80))
                .c_str());
    if (scripted::characterAt(firstListRow + 1, listTextColumn) != glyphSpace)
        harnessFailure("one saved game took more than one line of the list");
}

// Only an empty slot and the catalogue's items are shown by their names; any
// other value is shown by its number, so that it can be told apart.
void checkEditorLines(const Inventory& inventory) {
    freshMachine();
    idle();
    untilOutOfScript([&] { editInventory(inventory); });
    for (int slot = 0; slot < inventorySlots; ++slot) {
        ItemId item = inventory.slots[slot];
        std::string shown = scripted::textAt(firstListRow + slot, listTextColumn, 32);
        if (item == emptySlot || isCatalogueItem(item)) {
            std::string name = itemName(item);
            if (shown.compare(0, name.size(), name) != 0)
                harnessFailure("a slot does not show its item's name");
        } else if (shown.find(std::to_string(item)) == std::string::npos) {
            harnessFailure("a slot outside the catalogue does not show its number");
        }
    }
}

// "Save changes" right after the picker opens gives the slot back as it was,
// whatever value it held.
void checkPickerOpeningPoints(const Inventory& inventory) {
    for (int slot = 0; slot < inventorySlots; ++slot) {
        freshMachine();
        click(4, 65);
        ItemId item = inventory.slots[slot];
        bool returned = false;
        untilOutOfScript([&] {
            pickItem(item);
            returned = true;
        });
        if (!returned)
            harnessFailure("the picker did not take the click on Save changes");
        if (item != inventory.slots[slot])
            harnessFailure("the picker's opening point does not save as the slot's value");
    }
}

} // namespace

void exerciseSavedGame(const uint8_t* data, size_t size) {
    enterScratchDirectory();
    writeFile("DRAV_001.SAV", data, size);
    checkChooserLine(data, size);
    // A shorter file is refused with a fatal message, which ends the program.
    if (size < shortestEditableFile)
        return;
    Inventory inventory;
    loadInventory(1, inventory);
    checkEditorLines(inventory);
    checkPickerOpeningPoints(inventory);
    storeInventory(1, inventory);
    if (readFile("DRAV_001.SAV") != std::vector<uint8_t>(data, data + size))
        harnessFailure("storing the loaded inventory changed the file");
}
