// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/screens.h"
#include "gamedata/item_catalogue.h"
#include "gamedata/saved_game_files.h"
#include "support/global_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

// Every 16-bit value a slot can hold, twenty at a time, through the whole
// cycle: read from a file, named in the editor's list, written back. The file
// comes back byte for byte, and each line tells its value apart.

namespace {

// Each round builds a file image, writes it to a scratch directory, loads it, reads the editor's
// list off the scripted screen and stores the inventory again. The fixture makes that directory
// the current one, because the helpers here open the file by a bare relative name. Filler
// surrounds the slots in the image, so the last comparison also catches a store that touches bytes
// outside them.
constexpr int fileBytes = 700;
constexpr int firstListRow = 3;
constexpr int listTextColumn = 12;

std::vector<uint8_t> fileWithSlots(uint32_t firstValue) {
    std::vector<uint8_t> bytes(fileBytes);
    // 37 is odd, so the filler runs through all 256 byte values before it repeats, and
    // neighbouring bytes differ.
    for (int i = 0; i < fileBytes; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 11);
    for (int slot = 0; slot < inventorySlots; ++slot) {
        // With twenty slots the last round starts at 65520, and the mask wraps its last four
        // values to 0 to 3. The low byte is stored first: 0x1234 becomes 34 12.
        uint32_t value = (firstValue + static_cast<uint32_t>(slot)) & 0xFFFFu;
        bytes[static_cast<size_t>(inventoryOffset + 2 * slot)] = static_cast<uint8_t>(value);
        bytes[static_cast<size_t>(inventoryOffset + 2 * slot + 1)] =
            static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

void writeFile(const std::vector<uint8_t>& bytes) {
    FILE* file = fopen("DRAV_001.SAV", "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    // Buffered bytes may reach the file only at the close, so its result counts too.
    ASSERT_EQ(fclose(file), 0);
}

std::vector<uint8_t> readFile() {
    std::vector<uint8_t> bytes;
    FILE* file = fopen("DRAV_001.SAV", "rb");
    // A missing file gives an empty vector, which cannot equal the 700 bytes expected.
    if (file == nullptr)
        return bytes;
    for (int c; (c = fgetc(file)) != EOF;)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

std::string expectedLine(ItemId item) {
    if (item == emptySlot || isCatalogueItem(item))
        return itemName(item);
    return "* UNKNOWN ITEM " + std::to_string(item) + " *";
}

class SlotValues : public GlobalScreenTest {
  protected:
    void SetUp() override {
        GlobalScreenTest::SetUp();
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        directory =
            std::filesystem::temp_directory_path() / ("drav-slots-" + std::to_string(getpid()));
        std::filesystem::create_directories(directory);
        previous = std::filesystem::current_path();
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path directory;
    std::filesystem::path previous;
};

TEST_F(SlotValues, EveryValueIsLoadedShownAndStoredUnchanged) {
    for (uint32_t first = 0; first < 0x10000u; first += inventorySlots) {
        std::vector<uint8_t> original = fileWithSlots(first);
        writeFile(original);
        Inventory inventory;
        loadInventory(1, inventory);
        for (int slot = 0; slot < inventorySlots; ++slot)
            ASSERT_EQ(static_cast<uint16_t>(inventory.slots[slot]),
                      (first + static_cast<uint32_t>(slot)) & 0xFFFFu);

        theMouse.hide();
        scripted::reset();
        theMouse.show();
        // No button is pressed, so the editor draws its list and waits until the script runs dry,
        // which ends the call.
        scripted::queueMouseAtCell(1, 1, 0, 12);
        EXPECT_TRUE(runsOutOfScript([&] { editInventory(inventory); }));
        // The list leaves at least one blank column after its longest line.
        for (int slot = 0; slot < inventorySlots; ++slot) {
            std::string line = expectedLine(inventory.slots[slot]) + " ";
            ASSERT_EQ(scripted::textAt(firstListRow + slot, listTextColumn,
                                       static_cast<int>(line.size())),
                      line)
                << "slot value " << inventory.slots[slot];
        }

        storeInventory(1, inventory);
        ASSERT_EQ(readFile(), original) << "slots from " << first;
    }
}

} // namespace
