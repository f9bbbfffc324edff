// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "gamedata/item_types.h"
#include "support/global_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

// Screens on the scripted machine, each test in a fresh directory of its own
// that holds real saved-game files.
class ScreenFilesTest : public GlobalScreenTest {
  protected:
    void SetUp() override {
        GlobalScreenTest::SetUp();
        previous = std::filesystem::current_path();
        std::string pattern = (std::filesystem::temp_directory_path() / "drav-screens-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
    }
    void TearDown() override {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path previous;
    std::filesystem::path directory;
};

inline std::string saveName(int n) {
    char name[32];
    snprintf(name, sizeof name, "DRAV_%03d.SAV", n);
    return name;
}

inline Inventory inventoryOf(std::initializer_list<ItemId> first) {
    Inventory inventory;
    for (ItemId& slot : inventory.slots)
        slot = emptySlot;
    int i = 0;
    for (ItemId item : first)
        inventory.slots[i++] = item;
    return inventory;
}

// A saved game of `size` bytes: the description (NUL-padded when shorter than
// 80 bytes), the inventory block at 617 and made-up game state elsewhere.
inline std::vector<uint8_t> saveBytes(int n, const std::string& description,
                                      const Inventory& inventory, size_t size = 1200) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = static_cast<uint32_t>(n) * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<uint8_t>(state >> 16);
    }
    for (size_t i = 0; i < 80; ++i)
        bytes[i] = i < description.size() ? static_cast<uint8_t>(description[i]) : 0;
    for (int slot = 0; slot < inventorySlots; ++slot) {
        auto value = static_cast<uint16_t>(inventory.slots[slot]);
        bytes[617 + 2 * slot] = static_cast<uint8_t>(value & 0xFF);
        bytes[618 + 2 * slot] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    FILE* file = fopen(name.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), file);
    fclose(file);
}

inline std::vector<uint8_t> readFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    FILE* file = fopen(name.c_str(), "rb");
    if (file == nullptr)
        return bytes;
    int c;
    while ((c = fgetc(file)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    fclose(file);
    return bytes;
}

inline void writeSave(int n, const std::string& description,
                      const Inventory& inventory = inventoryOf({})) {
    writeFile(saveName(n), saveBytes(n, description, inventory));
}

struct Place {
    int row;
    int column;
};

// Enough mouse reads for every widget of a screen's loop to read one.
constexpr uint32_t readsForEveryWidget = 12;

// The pointer resting with no button held: every widget gets polled, and so
// drawn, before anything else happens.
inline void idle(int row = 1, int column = 1) {
    scripted::queueMouseAtCell(row, column, 0, readsForEveryWidget);
}

// The pointer comes to rest on the cell, then a press held long enough that
// the widget under the pointer reads it whichever widget is polled first, then
// the release.
inline void click(int row, int column) {
    idle(row, column);
    scripted::queueMouseAtCell(row, column, 1, readsForEveryWidget);
    scripted::queueMouseAtCell(row, column, 0);
}

inline void clickAll(std::initializer_list<Place> places) {
    for (const Place& place : places)
        click(place.row, place.column);
}
