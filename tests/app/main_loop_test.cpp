// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "gamedata/saved_game_files.h"
#include "support/global_fixture.h"

#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// Stand-in screens that answer from a script and record what they were shown.
namespace {

std::deque<int16_t> chooserAnswers;
std::deque<int16_t> editorAnswers;
std::deque<ItemId> pickerAnswers;
std::vector<std::string> screensShown;

} // namespace

int16_t chooseSavedGame() {
    screensShown.push_back("chooser");
    int16_t answer = chooserAnswers.front();
    chooserAnswers.pop_front();
    return answer;
}

int16_t editInventory(const Inventory& inventory) {
    screensShown.push_back("editor slot5=" + std::to_string(inventory.slots[4]));
    int16_t answer = editorAnswers.front();
    editorAnswers.pop_front();
    return answer;
}

void pickItem(ItemId& slot) {
    screensShown.push_back("picker");
    slot = pickerAnswers.front();
    pickerAnswers.pop_front();
}

namespace {

constexpr size_t saveSize = 700;

std::string saveWithSlots(char seed, ItemId slot5) {
    std::string bytes;
    for (size_t i = 0; i < saveSize; ++i)
        bytes += static_cast<char>(seed + i * 7);
    for (int slot = 0; slot < inventorySlots; ++slot) {
        ItemId value = slot == 4 ? slot5 : -1;
        bytes[inventoryOffset + 2 * slot] = static_cast<char>(value & 0xFF);
        bytes[inventoryOffset + 2 * slot + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    return bytes;
}

std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

class MainLoop : public GlobalScreenTest {
  protected:
    void SetUp() override {
        GlobalScreenTest::SetUp();
        ASSERT_NE(mkdtemp(directory), nullptr);
        ASSERT_EQ(chdir(directory), 0);
        writeFile("DRAV_001.SAV", saveWithSlots(1, 3));
        writeFile("DRAV_002.SAV", saveWithSlots(2, 4));
        screensShown.clear();
    }
    void TearDown() override {
        unlink("DRAV_001.SAV");
        unlink("DRAV_002.SAV");
        ASSERT_EQ(chdir("/"), 0);
        rmdir(directory);
    }
    char directory[32] = "/tmp/mainloopXXXXXX";
};

TEST_F(MainLoop, PickThenSaveWritesTheGameAndReturnsToTheChooser) {
    chooserAnswers = {2, 0};
    editorAnswers = {5, 0};
    pickerAnswers = {29};
    std::string first = readFile("DRAV_001.SAV");

    runMainLoop();

    EXPECT_EQ(screensShown, (std::vector<std::string>{"chooser", "editor slot5=4", "picker",
                                                      "editor slot5=29", "chooser"}));
    std::string expected = saveWithSlots(2, 29);
    EXPECT_EQ(readFile("DRAV_002.SAV"), expected);
    EXPECT_EQ(readFile("DRAV_001.SAV"), first);
}

TEST_F(MainLoop, DiscardWritesNothingAndTheNextLoadShowsTheFileAgain) {
    chooserAnswers = {1, 1, 0};
    editorAnswers = {5, -1, -1};
    pickerAnswers = {29};
    std::string before = readFile("DRAV_001.SAV");

    runMainLoop();

    EXPECT_EQ(screensShown,
              (std::vector<std::string>{"chooser", "editor slot5=3", "picker", "editor slot5=29",
                                        "chooser", "editor slot5=3", "chooser"}));
    EXPECT_EQ(readFile("DRAV_001.SAV"), before);
}

} // namespace
