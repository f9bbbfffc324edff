// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "app/screens.h"
#include "gamedata/saved_game_files.h"
#include "support/global_fixture.h"

#include <algorithm>
#include <csignal>
#include <deque>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Stand-in screens that answer from a script and record what they were shown.
namespace {

std::deque<int16_t> chooserAnswers;
std::deque<int16_t> editorAnswers;
std::deque<ItemId> pickerAnswers;
std::deque<bool> backupQuestionAnswers;
std::vector<std::string> screensShown;
// Run when the editor is shown, by the number of its showing from 1: what
// another program or the user does to the files meanwhile.
std::map<int, std::function<void()>> atEditorShowing;
int editorShowings = 0;

} // namespace

int16_t chooseSavedGame(int16_t selectedGame) {
    // The recorded number shows which game the loop had selected: 1 at the start, afterwards the
    // game last opened.
    screensShown.push_back("chooser on " + std::to_string(selectedGame));
    int16_t answer = chooserAnswers.front();
    chooserAnswers.pop_front();
    return answer;
}

int16_t editInventory(const Inventory& inventory, EditorSetting& setting) {
    std::string shown = "editor slot5=" + std::to_string(inventory.slots[4]);
    // Only slots that differ from the loaded game are named, counted from 1: an edit in slots[4]
    // adds " changed5".
    if (setting.asLoaded != nullptr)
        for (int slot = 0; slot < inventorySlots; ++slot)
            if (inventory.slots[slot] != setting.asLoaded->slots[slot])
                shown += " changed" + std::to_string(slot + 1);
    // Slot 1 is the selection a freshly opened editor has, so it is left out and the expected
    // strings stay short.
    if (setting.selectedSlot != 1)
        shown += " on " + std::to_string(setting.selectedSlot);
    if (setting.readOnly)
        shown += " read-only";
    screensShown.push_back(shown);
    // The showing is recorded before the hook runs and the answer is given after it, so a hook at
    // showing 2 acts on the files just before the second answer takes effect.
    if (auto hook = atEditorShowing.find(++editorShowings); hook != atEditorShowing.end())
        hook->second();
    int16_t answer = editorAnswers.front();
    editorAnswers.pop_front();
    // As the editor does: the slot it gives is the one selected.
    if (answer >= 1 && answer <= inventorySlots)
        setting.selectedSlot = answer;
    return answer;
}

void pickItem(ItemId& slot) {
    screensShown.push_back("picker");
    // The choice goes straight into the caller's slot; the tests see it in the next editor line.
    slot = pickerAnswers.front();
    pickerAnswers.pop_front();
}

bool askToStoreWithoutBackup() {
    screensShown.push_back("store without a backup?");
    bool answer = backupQuestionAnswers.front();
    backupQuestionAnswers.pop_front();
    return answer;
}

namespace {

constexpr size_t saveSize = 700;

// Builds a save whose bytes outside the inventory follow from the seed: seed 1 gives 1, 8, 15 and
// so on, wrapping at 256. Comparing a whole file with it therefore also catches a store that
// touches anything but the slots.
std::string saveWithSlots(char seed, ItemId slot5) {
    std::string bytes;
    for (size_t i = 0; i < saveSize; ++i)
        bytes += static_cast<char>(seed + i * 7);
    for (int slot = 0; slot < inventorySlots; ++slot) {
        ItemId value = slot == 4 ? slot5 : -1;
        // Slots are two bytes, low byte first: 29 becomes 1D 00, and the -1 in the other slots FF
        // FF.
        bytes[inventoryOffset + 2 * slot] = static_cast<char>(value & 0xFF);
        bytes[inventoryOffset + 2 * slot + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    return bytes;
}

// A file that cannot be opened reads as an empty string, so a missing save fails the comparison
// instead of stopping the test.
std::string readFile(const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const char* name, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller goes on.
    std::ofstream(name, std::ios::binary) << bytes;
}

// The saves are opened by bare names, so each test works inside a fresh temporary directory that
// is made the current one.
class MainLoop : public GlobalScreenTest {
  protected:
    void SetUp() override {
        GlobalScreenTest::SetUp();
        // mkdtemp puts the real name in place of the X's in directory; chdir and the rmdir in
        // TearDown rely on that.
        ASSERT_NE(mkdtemp(directory), nullptr);
        ASSERT_EQ(chdir(directory), 0);
        // Different values in slot 5 tell from the editor line which game was loaded: 3 for the
        // first, 4 for the second.
        writeFile("DRAV_001.SAV", saveWithSlots(1, 3));
        writeFile("DRAV_002.SAV", saveWithSlots(2, 4));
        screensShown.clear();
        atEditorShowing.clear();
        editorShowings = 0;
    }
    void TearDown() override {
        // rmdir takes only an empty directory, so every file a test may leave goes first; unlink
        // on one that is not there merely fails.
        unlink("DRAV_001.SAV");
        unlink("DRAV_002.SAV");
        unlink("DRAV_001.BAK");
        unlink("DRAV_002.BAK");
        unlink("DRAV_003.SAV");
        unlink("DRAV_003.BAK");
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

    EXPECT_EQ(screensShown,
              (std::vector<std::string>{"chooser on 1", "editor slot5=4", "picker",
                                        "editor slot5=29 changed5 on 5", "chooser on 2"}));
    // Only slot 5 may differ from the file as it was set up, from 04 00 to 1D 00.
    std::string expected = saveWithSlots(2, 29);
    EXPECT_EQ(readFile("DRAV_002.SAV"), expected);
    EXPECT_EQ(readFile("DRAV_001.SAV"), first);
}

TEST_F(MainLoop, DiscardWritesNothingAndTheNextLoadShowsTheFileAgain) {
    chooserAnswers = {1, 1, 0};
    // 5 opens the picker, the first -1 drops the edit, and the second leaves the reloaded game,
    // which shows neither the change nor the selection of slot 5.
    editorAnswers = {5, -1, -1};
    pickerAnswers = {29};
    std::string before = readFile("DRAV_001.SAV");

    runMainLoop();

    EXPECT_EQ(screensShown,
              (std::vector<std::string>{"chooser on 1", "editor slot5=3", "picker",
                                        "editor slot5=29 changed5 on 5", "chooser on 1",
                                        "editor slot5=3", "chooser on 1"}));
    EXPECT_EQ(readFile("DRAV_001.SAV"), before);
}

// What keeps a store from happening, and its removal, each leaving the
// file the one that was loaded.
struct StoreFault {
    const char* message;
    // Runs at the second editor showing, just before Save is answered.
    void (*cause)();
    // Runs at the third showing, so that the repeated Save succeeds.
    void (*remove)();
};

void limitFileSize(rlim_t size) {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    // Only the soft limit moves; the hard limit is handed back as read, which is what allows the
    // soft one to be raised again.
    limit.rlim_cur = size;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// The causes and removals are plain function pointers and cannot capture, so the bytes to put back
// pass through here.
std::string savedBytes;

const StoreFault storeFaults[] = {
    {"Error opening file.\n", [] { rename("DRAV_003.SAV", "elsewhere"); },
     [] { rename("elsewhere", "DRAV_003.SAV"); }},
    {"Error writing file.\n",
     [] {
         // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail
         // with an error the program can report.
         signal(SIGXFSZ, SIG_IGN);
         limitFileSize(inventoryOffset + 3);
     },
     [] {
         // The limit goes up before the signal gets its default action back, so no write in
         // between can kill the test.
         limitFileSize(RLIM_INFINITY);
         signal(SIGXFSZ, SIG_DFL);
     }},
    {"Saved game file is too short or unreadable.\n",
     [] {
         savedBytes = readFile("DRAV_003.SAV");
         // Ten bytes from inventoryOffset on remain, which is five slots.
         EXPECT_EQ(truncate("DRAV_003.SAV", inventoryOffset + 10), 0);
     },
     [] { writeFile("DRAV_003.SAV", savedBytes); }},
    {"Saved game file was changed by another program.\n",
     [] {
         savedBytes = readFile("DRAV_003.SAV");
         std::string changed = savedBytes;
         // The length stays the same; only the low byte of slot 1 goes from FF to 09.
         changed[inventoryOffset] = 9;
         writeFile("DRAV_003.SAV", changed);
     },
     [] { writeFile("DRAV_003.SAV", savedBytes); }},
};

// The message and its key, then the editor again with the edit, and a save
// once the cause is gone.
TEST_F(MainLoop, AFailedStoreShowsItsMessageAndGivesTheEditorBackWithTheEdits) {
    for (const StoreFault& fault : storeFaults) {
        SCOPED_TRACE(fault.message);
        // The round before stored 29 in this file, so each fault starts from a new save and
        // without a backup.
        writeFile("DRAV_003.SAV", saveWithSlots(3, 4));
        unlink("DRAV_003.BAK");
        screensShown.clear();
        editorShowings = 0;
        chooserAnswers = {3, 0};
        editorAnswers = {5, editorChoiceSave, editorChoiceSave};
        pickerAnswers = {29};
        atEditorShowing = {{2, fault.cause}, {3, fault.remove}};
        scripted::queueKeys({'x'});
        // Without this, the phase changes logged in an earlier round would satisfy the searches
        // below.
        scripted::clearCallLog();
        testing::internal::CaptureStdout();

        runMainLoop();

        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string(fault.message) + "\nPress a key...\n");
        EXPECT_EQ(screensShown,
                  (std::vector<std::string>{"chooser on 1", "editor slot5=4", "picker",
                                            "editor slot5=29 changed5 on 5",
                                            "editor slot5=29 changed5 on 5", "chooser on 3"}));
        EXPECT_EQ(scripted::pendingKeys(), 0u);
        const auto& log = scripted::callLog();
        auto message = std::find(log.begin(), log.end(), "enterPhase showingMessage");
        ASSERT_NE(message, log.end());
        // The search starts at the message, so an earlier change to running does not count.
        EXPECT_NE(std::find(message, log.end(), "enterPhase running"), log.end());
        EXPECT_EQ(readFile("DRAV_003.SAV"), saveWithSlots(3, 29));
    }
}

// Root may write to any file, so the run that is to meet the permission
// check is a child's that runs as nobody.
[[noreturn]] void runAsNobodyAndExitWhetherShown(const std::vector<std::string>& expected) {
    // The user id goes last, since root's rights are needed to change the groups. A failure
    // aborts, which the expected exit code 0 does not match.
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
        abort();
    runMainLoop();
    // The list is filled in the child's memory, so the exit status carries the verdict to the
    // parent.
    exit(screensShown == expected ? 0 : 1);
}

// A slot to edit is answered by the message and the view again; Save has
// nothing to store and leaves.
TEST_F(MainLoop, AGameThatCannotBeWrittenIsShownReadOnlyAndTakesNoEdit) {
    // mkdtemp makes the directory for its owner alone; the child running as nobody has to enter
    // it.
    chmod(directory, 0755);
    chmod("DRAV_001.SAV", 0444);
    chooserAnswers = {1, 1, 0};
    editorAnswers = {editorChoiceDiscard, 5, editorChoiceSave};
    scripted::queueKeys({'x'});
    const std::vector<std::string> expected = {"chooser on 1",
                                               "editor slot5=3 read-only",
                                               "chooser on 1",
                                               "editor slot5=3 read-only",
                                               "editor slot5=3 on 5 read-only",
                                               "chooser on 1"};
    EXPECT_EXIT(runAsNobodyAndExitWhetherShown(expected), testing::ExitedWithCode(0), "");
}

// No gives the editor back with the edit; Yes stores without the backup,
// and the next store of the game in the run asks no more.
TEST_F(MainLoop, ABackupThatCannotBeMadeAsksWhetherToStoreWithoutIt) {
    writeFile("DRAV_003.SAV", saveWithSlots(3, 4));
    // A directory under the backup's name keeps the backup file from being created, even for root.
    mkdir("DRAV_003.BAK", 0755);
    chooserAnswers = {3, 3, 0};
    editorAnswers = {5, editorChoiceSave, editorChoiceSave, editorChoiceSave};
    pickerAnswers = {29};
    backupQuestionAnswers = {false, true};
    testing::internal::CaptureStdout();

    runMainLoop();

    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(screensShown,
              (std::vector<std::string>{"chooser on 1", "editor slot5=4", "picker",
                                        "editor slot5=29 changed5 on 5", "store without a backup?",
                                        "editor slot5=29 changed5 on 5", "store without a backup?",
                                        "chooser on 3", "editor slot5=29", "chooser on 3"}));
    EXPECT_EQ(readFile("DRAV_003.SAV"), saveWithSlots(3, 29));
    // TearDown's unlink does not remove a directory, and its rmdir would then find the test
    // directory not empty.
    rmdir("DRAV_003.BAK");
}

} // namespace
