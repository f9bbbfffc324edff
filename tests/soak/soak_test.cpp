// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/main_loop.h"
#include "base/messages.h"
#include "gamedata/item_types.h"
#include "gamedata/saved_game_files.h"
#include "platform/files.h"
#include "platform/mouse_driver.h"
#include "platform/process.h"
#include "support/global_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <string>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Thousands of sessions of random presses, drags and releases through the real
// main loop and the real screens, on real saved-game files. Each batch of
// sessions runs in a child process that ends the way the program does, so that
// every quit and every fatal error is seen to its exit status.

namespace {

constexpr uint32_t soakSeed = 0x6D2A91C5;
constexpr int sessionCount = 3000;
constexpr int sessionsPerChild = 40;
constexpr int harnessExitStatus = 0; // a batch that ran out of sessions, not a program end

constexpr long blockFirst = 617;
constexpr long blockLast = 656;

enum ScreenKind { noScreen, chooserScreen, editorScreen, pickerScreen, quitScreen, screenKinds };
const char* const screenNames[screenKinds] = {"none", "chooser", "editor", "picker",
                                              "quit question"};

// Shared between the test and its children, so that the figures survive the
// child's end, however it comes.
struct Tally {
    uint32_t screenEntries[screenKinds];
    uint32_t sessionsStarted;
    uint32_t sessionsOutOfScript;
    uint32_t sessionsQuit;
    uint32_t stores;
    uint32_t violations;
    char firstViolation[4096];
    int lastSessionEnded; // 0 while a session runs, 1 once it has returned to the harness
};

Tally* tally = nullptr;
bool watching = false; // in a batch's child only
ScreenKind currentScreen = noScreen;
// File names written (opened for update) during the current session.
std::vector<std::string> storedThisSession;

void violation(const std::string& what) {
    if (tally->violations++ == 0)
        snprintf(tally->firstViolation, sizeof tally->firstViolation, "%s", what.c_str());
}

// What the display shows, told by the widgets that only that screen has in
// those places.
ScreenKind screenShown() {
    if (scripted::textAt(14, 26, 27) == "Do you really want to quit?")
        return quitScreen;
    std::string top = scripted::textAt(4, 62, 12);
    if (top.compare(0, 9, "Edit game") == 0)
        return chooserScreen;
    if (top.compare(0, 9, "Edit item") == 0)
        return editorScreen;
    if (top == "Save changes" && scripted::textAt(23, 6, 7) == "Nothing")
        return pickerScreen;
    return noScreen;
}

std::string displayText() {
    std::string text;
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            uint8_t c = scripted::characterAt(row, column);
            text += c >= 32 && c < 127 ? static_cast<char>(c) : '.';
        }
        text += '\n';
    }
    return text;
}

// Only the editor has a Save changes button on row 9; the picker's is on row 4.
bool editorSaveShownPressed() {
    return scripted::textAt(9, 62, 12) == "Save changes" && scripted::attributeAt(9, 62) == 0x8F;
}

void sawOpenForWriting(const char* name, const char* mode) {
    if (!watching || strncasecmp(name, "DRAV_", 5) != 0)
        return;
    ++tally->stores;
    storedThisSession.emplace_back(name);
    if (strchr(mode, 'w') != nullptr || strchr(mode, 'a') != nullptr)
        violation(std::string("saved game opened with mode ") + mode + ": " + name);
    if (!editorSaveShownPressed())
        violation(std::string("saved game written without a click on Save changes: ") + name +
                  "\n" + displayText());
}

} // namespace

// Every mouse read and every file open of the test program passes through
// these (linked with --wrap): the first counts the screens that the user
// reaches, the others see every write to a saved game.
extern "C" {
platform::MouseReading __real__ZN8platform27readMousePositionAndButtonsEv();
platform::MouseReading __wrap__ZN8platform27readMousePositionAndButtonsEv() {
    if (watching) {
        ScreenKind shown = screenShown();
        if (shown != noScreen && shown != currentScreen)
            ++tally->screenEntries[shown];
        if (shown != noScreen)
            currentScreen = shown;
    }
    return __real__ZN8platform27readMousePositionAndButtonsEv();
}

FILE* __real_fopen(const char* name, const char* mode);
FILE* __wrap_fopen(const char* name, const char* mode) {
    if (strpbrk(mode, "wa+") != nullptr)
        sawOpenForWriting(name, mode);
    return __real_fopen(name, mode);
}

// A store opens the game for update by its descriptor, which the wrapped fopen
// never sees: it is counted here. A load only reads.
const char* __real__Z14storeInventorysRK9Inventory(int16_t n, const Inventory& inventory);
const char* __wrap__Z14storeInventorysRK9Inventory(int16_t n, const Inventory& inventory) {
    char name[saveFileNameBytes];
    saveFileName(n, name);
    sawOpenForWriting(name, "r+b");
    return __real__Z14storeInventorysRK9Inventory(n, inventory);
}
}

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

struct SaveFile {
    std::string name;
    std::vector<uint8_t> original;
};

std::vector<uint8_t> saveBytes(uint32_t seed, const std::string& description,
                               const std::vector<ItemId>& slots, size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 noise(seed);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(noise());
    for (size_t i = 0; i < 80 && i < size; ++i)
        bytes[i] = i < description.size() ? static_cast<uint8_t>(description[i]) : 0;
    for (size_t slot = 0; slot < inventorySlots && blockFirst + 2 * slot + 1 < size; ++slot) {
        auto value = static_cast<uint16_t>(slot < slots.size() ? slots[slot] : emptySlot);
        bytes[blockFirst + 2 * slot] = static_cast<uint8_t>(value & 0xFF);
        bytes[blockFirst + 2 * slot + 1] = static_cast<uint8_t>(value >> 8);
    }
    return bytes;
}

// Saves 1 to 6 are listed (5 only under a name in small letters, 6 too short to
// hold an inventory block); 7 is a directory, so 8 is behind the gap and must
// never change.
std::vector<SaveFile> makeSaves() {
    const std::string eightyLetters =
        "An eighty byte description with no NUL at all, longer than the chooser shows it!";
    const std::string controls = std::string("\x01two\x02"
                                             "colours\nline\tfeed\xFF\xB0\x7F",
                                             25);
    std::vector<SaveFile> saves = {
        {"DRAV_001.SAV", saveBytes(1, "At the harbour", {0, 18, -1, 7, 98, 29, 170, 175}, 1500)},
        {"DRAV_002.SAV", saveBytes(2, "", {}, 657)},
        {"DRAV_003.SAV",
         saveBytes(3, eightyLetters, {176, 1234, -2, 32767, -32768, 175, 0, -1, 15, 14}, 700)},
        {"DRAV_004.SAV", saveBytes(4, controls, {42, 43, 44, 60, 171, 133, 167}, 5000)},
        {"drav_005.sav", saveBytes(5, std::string(66, 'w'), {5, 6, 8, 12}, 2048)},
        {"DRAV_006.SAV", saveBytes(6, "Too short to edit", {1, 2, 3}, 616)},
        {"DRAV_008.SAV", saveBytes(8, "Behind the gap", {9, 9, 9}, 1000)},
    };
    EXPECT_EQ(eightyLetters.size(), 80u);
    for (const SaveFile& save : saves)
        writeBytes(save.name, save.original);
    mkdir("DRAV_007.SAV", 0755);
    return saves;
}

// A file may differ from its original only in the inventory block, and there
// only by slots that the user could have chosen: an empty slot, a catalogue
// item, or the value that the file held.
std::string checkAgainstOriginal(const SaveFile& save, const std::vector<uint8_t>& now) {
    if (now.size() != save.original.size())
        return save.name + " changed its length";
    for (size_t i = 0; i < now.size(); ++i) {
        if (now[i] == save.original[i])
            continue;
        if (static_cast<long>(i) < blockFirst || static_cast<long>(i) > blockLast)
            return save.name + " changed at byte " + std::to_string(i);
    }
    for (size_t slot = 0; slot < inventorySlots && blockFirst + 2 * slot + 1 < now.size(); ++slot) {
        size_t at = blockFirst + 2 * slot;
        auto value = static_cast<ItemId>(now[at] | now[at + 1] << 8);
        auto was = static_cast<ItemId>(save.original[at] | save.original[at + 1] << 8);
        if (value != was && value != emptySlot && !(value >= 0 && value < catalogueItemCount))
            return save.name + " slot " + std::to_string(slot + 1) + " holds " +
                   std::to_string(value) + ", which no choice gives";
    }
    return "";
}

struct Weighted {
    int rowFirst, rowLast, columnFirst, columnLast, weight;
};

// The places where the screens have something to press, all screens at once,
// since the script is written before anyone knows which screen it will meet.
const Weighted targets[] = {
    {3, 5, 60, 75, 7},   // Edit game, Edit item, the picker's Save changes
    {8, 10, 60, 78, 5},  // Quit editor, the editor's Save changes, Discard changes
    {13, 15, 60, 78, 4}, // the editor's Discard changes
    {22, 24, 4, 77, 7},  // the picker's category buttons
    {3, 23, 11, 44, 10}, // list lines
    {3, 4, 20, 50, 2},   // upper scroll arrows
    {19, 23, 20, 50, 3}, // lower scroll arrows
    {17, 18, 36, 42, 7}, // Yes and No, and the arrow cells beside them
    {12, 21, 24, 54, 1}, // the question panel
    {1, 25, 1, 80, 2},   // anywhere
};

class Script {
  public:
    explicit Script(std::mt19937& random) : random(random) {
        for (const Weighted& target : targets)
            total += target.weight;
    }

    void writeSession() {
        int actions = between(3, 70);
        for (int i = 0; i < actions; ++i)
            writeAction();
        // One key for a fatal message, plain or extended.
        if (between(0, 3) == 0)
            scripted::queueKeys({0, static_cast<uint8_t>(between(1, 255))});
        else
            scripted::queueKeys({static_cast<uint8_t>(between(1, 255))});
    }

  private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    void place(int& row, int& column) {
        int pick = between(1, total);
        for (const Weighted& target : targets) {
            pick -= target.weight;
            if (pick <= 0) {
                row = between(target.rowFirst, target.rowLast);
                column = between(target.columnFirst, target.columnLast);
                return;
            }
        }
    }

    uint16_t buttons() {
        static const uint16_t masks[] = {1, 1, 1, 1, 1, 1, 2, 4, 3, 7};
        return masks[between(0, 9)];
    }

    void step(int row, int column, uint16_t held, int reads, int ticks) {
        scripted::queueMouseAtCell(row, column, held, static_cast<uint32_t>(reads),
                                   static_cast<uint32_t>(ticks));
    }

    void writeAction() {
        int row = 1, column = 1;
        place(row, column);
        uint16_t held = buttons();
        step(row, column, 0, between(1, 14), 0);
        switch (between(0, 9)) {
        case 0: // a drag: press, wander with the button held, release elsewhere
        case 1: {
            step(row, column, held, between(1, 14), between(0, 1));
            int moves = between(1, 8);
            for (int i = 0; i < moves; ++i) {
                row = std::clamp(row + between(-3, 3), 1, 25);
                column = std::clamp(column + between(-4, 4), 1, 80);
                if (between(0, 5) == 0)
                    place(row, column);
                step(row, column, held, between(1, 10), between(0, 2));
            }
            step(row, column, 0, 1, 0);
            break;
        }
        case 2: // a long hold, as on a scroll arrow
            step(row, column, held, between(5, 60), 1);
            step(row, column, 0, 1, 0);
            break;
        case 3: // pointer movement alone
            break;
        default: // a click
            step(row, column, held, between(1, 14), between(0, 1));
            step(row, column, 0, between(1, 3), 0);
            break;
        }
    }

    std::mt19937& random;
    int total = 0;
};

// Runs sessions until one ends the program or the batch is used up; the end
// of the program is the real one, with its exit status.
[[noreturn]] void runBatch(uint32_t seed, int sessions, const std::vector<SaveFile>& saves) {
    watching = true;
    std::mt19937 random(seed);
    for (int s = 0; s < sessions; ++s) {
        std::vector<std::vector<uint8_t>> before;
        for (const SaveFile& save : saves)
            before.push_back(readBytes(save.name));
        theMouse.hide();
        scripted::reset();
        theMouse.show();
        Script(random).writeSession();
        storedThisSession.clear();
        currentScreen = noScreen;
        ++tally->sessionsStarted;
        tally->lastSessionEnded = 0;
        bool quit = true;
        try {
            runMainLoop();
        } catch (const scripted::ScriptExhausted&) {
            quit = false;
        }
        for (size_t i = 0; i < saves.size(); ++i) {
            std::vector<uint8_t> now = readBytes(saves[i].name);
            std::string fault = checkAgainstOriginal(saves[i], now);
            if (!fault.empty())
                violation(fault);
            // A store asks for the exact name, which may stand in other case.
            bool stored = false;
            for (const std::string& name : storedThisSession)
                stored = stored || strcasecmp(name.c_str(), saves[i].name.c_str()) == 0;
            if (now != before[i] && !stored)
                violation(saves[i].name + " changed in a session that stored nothing to it");
        }
        if (quit) {
            ++tally->sessionsQuit;
            platform::endProcess(1);
        }
        ++tally->sessionsOutOfScript;
        tally->lastSessionEnded = 1;
    }
    exit(harnessExitStatus);
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class SoakTest : public GlobalScreenTest {
  protected:
    void SetUp() override {
        GlobalScreenTest::SetUp();
        previous = std::filesystem::current_path();
        std::string pattern = std::filesystem::temp_directory_path() / "drav-soak-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        std::filesystem::current_path(directory);
        void* shared =
            mmap(nullptr, sizeof(Tally), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(shared, MAP_FAILED);
        tally = new (shared) Tally{};
    }
    void TearDown() override {
        munmap(tally, sizeof(Tally));
        tally = nullptr;
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(directory);
    }

    std::filesystem::path previous;
    std::filesystem::path directory;
};

TEST_F(SoakTest, RandomSessionsOverEveryScreenKeepTheFilesSafe) {
    std::vector<SaveFile> saves = makeSaves();
    std::mt19937 seeds(soakSeed);
    const std::string out = (directory / "child.out").string();
    const std::string err = (directory / "child.err").string();
    const std::string fatalEnd = std::string(messageSaveTooShort) + messagePressAKey;
    int children = 0, fatalEnds = 0;
    auto started = std::chrono::steady_clock::now();

    while (tally->sessionsStarted < static_cast<uint32_t>(sessionCount)) {
        int sessions =
            std::min(sessionsPerChild, sessionCount - static_cast<int>(tally->sessionsStarted));
        uint32_t seed = static_cast<uint32_t>(seeds());
        fflush(stdout);
        fflush(stderr);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr))
                _exit(125);
            runBatch(seed, sessions, saves);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ++children;
        SCOPED_TRACE("batch seed " + std::to_string(seed));
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        std::string errors = readWhole(err);
        ASSERT_EQ(errors, "") << "the batch wrote to standard error";
        std::string output = readWhole(out);
        if (tally->lastSessionEnded) {
            ASSERT_EQ(WEXITSTATUS(status), harnessExitStatus);
            ASSERT_EQ(output, "");
        } else {
            // The last session ended the program: a confirmed quit, or a fatal
            // message acknowledged by its key.
            ASSERT_EQ(WEXITSTATUS(status), 1);
            if (!output.empty()) {
                ASSERT_EQ(output, fatalEnd);
                ++fatalEnds;
            }
        }
        for (const SaveFile& save : saves)
            ASSERT_EQ(checkAgainstOriginal(save, readBytes(save.name)), "");
        ASSERT_EQ(tally->violations, 0u) << tally->firstViolation;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    printf("soak: %u sessions in %d processes, %.1f s: %u out of script, %u quit, %d fatal, "
           "%u stores\n",
           tally->sessionsStarted, children, seconds, tally->sessionsOutOfScript,
           tally->sessionsQuit, fatalEnds, tally->stores);
    for (int kind = chooserScreen; kind < screenKinds; ++kind) {
        printf("soak: %s entered %u times\n", screenNames[kind], tally->screenEntries[kind]);
        EXPECT_GT(tally->screenEntries[kind], 0u) << screenNames[kind] << " never reached";
    }
    EXPECT_GT(tally->sessionsQuit, 0u);
    EXPECT_GT(fatalEnds, 0);
    EXPECT_GT(tally->stores, 0u);
    EXPECT_EQ(readBytes("DRAV_008.SAV"), saves.back().original);
}

} // namespace
