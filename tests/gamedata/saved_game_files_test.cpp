// SPDX-License-Identifier: GPL-2.0-or-later
#include "base/fatal_error.h"
#include "base/messages.h"
#include "gamedata/saved_game_files.h"
#include "platform/files.h"
#include "platform/posix/end_request.h"
#include "support/scripted_fixture.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using platform::setBackupsWanted;
using platform::writeLockPatienceMilliseconds;
using Bytes = std::vector<uint8_t>;

constexpr size_t blockEnd = inventoryOffset + inventoryBytes; // 657

// Every byte differs from its neighbours, so a byte written one place off shows.
Bytes patterned(size_t size) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 37 + 11);
    return bytes;
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

void writeFile(const char* name, const Bytes& bytes) {
    std::ofstream file(name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readFile(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool exists(const char* name) {
    return std::filesystem::exists(name);
}

ItemId slotInFile(const Bytes& bytes, int slot) {
    size_t at = inventoryOffset + 2 * size_t(slot);
    return static_cast<ItemId>(static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8));
}

// This program's fatal path, without the screens: it shows that an operation
// ended through showFatalError, and with which message.
[[noreturn]] void showFatalErrorPlainly(const char* message) {
    printf("fatal error: %s", message);
    fflush(stdout);
    _exit(1);
}

// The fatal path writes its message to standard output; a death test sees only
// the standard error stream, so the child sends the one into the other.
template <typename F> void ending(F&& f) {
    scripted::queueKeys({13});
    dup2(STDERR_FILENO, STDOUT_FILENO);
    f();
}

// Root may write to a read-only file, so a child that is to meet the
// permission check runs as nobody.
void dropPrivileges() {
    if (geteuid() != 0)
        return;
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        abort();
}

// Each test runs in a fresh, empty current directory.
class SavedGameFilesTest : public ScriptedTest {
  protected:
    void SetUp() override {
        ScriptedTest::SetUp();
        setFatalErrorPath(showFatalErrorPlainly);
        char pattern[] = "/tmp/drav_gamedata_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        chmod(pattern, 0755);
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(pattern), 0);
    }
    void TearDown() override {
        EXPECT_EQ(chdir(previous), 0);
        std::filesystem::remove_all(directory);
    }

    std::string description(int16_t n) {
        char text[descriptionBytes + 1];
        readDescription(n, text);
        EXPECT_EQ(text[descriptionBytes], '\0');
        return text;
    }

    std::string directory;
    char previous[PATH_MAX];
};

using SavedGameFilesDeathTest = SavedGameFilesTest;

TEST(SaveFileName, isTheGameNumberInThreeDigits) {
    struct {
        int16_t n;
        const char* name;
    } const cases[] = {{1, "DRAV_001.SAV"}, {42, "DRAV_042.SAV"}, {999, "DRAV_999.SAV"}};
    for (const auto& c : cases) {
        char name[saveFileNameBytes];
        saveFileName(c.n, name);
        EXPECT_STREQ(name, c.name);
    }
}

TEST_F(SavedGameFilesTest, onlyAnOrdinaryFileCountsAsASavedGame) {
    EXPECT_FALSE(saveFileExists("DRAV_001.SAV"));
    std::filesystem::create_directory("DRAV_001.SAV");
    EXPECT_FALSE(saveFileExists("DRAV_001.SAV"));
    writeFile("DRAV_002.SAV", {});
    EXPECT_TRUE(saveFileExists("DRAV_002.SAV"));
}

TEST_F(SavedGameFilesTest, aNameInOtherLetterCaseIsTheSavedGame) {
    writeFile("drav_001.sav",
              textBytes(std::string("small letters\0", 14) + std::string(700, 'x')));
    ASSERT_TRUE(saveFileExists("DRAV_001.SAV"));
    EXPECT_EQ(description(1), "small letters");

    Inventory inventory;
    loadInventory(1, inventory);
    inventory.slots[0] = 7;
    storeInventory(1, inventory);
    Bytes after = readFile("drav_001.sav");
    EXPECT_EQ(slotInFile(after, 0), 7);
    EXPECT_EQ(after.size(), 714u);
    EXPECT_FALSE(exists("DRAV_001.SAV"));
}

TEST_F(SavedGameFilesTest, theExactNameIsPreferred) {
    Bytes other = textBytes(std::string("other\0", 6) + std::string(700, 'o'));
    writeFile("drav_001.sav", other);
    writeFile("DRAV_001.SAV", textBytes(std::string("exact\0", 6) + std::string(700, 'e')));
    EXPECT_EQ(description(1), "exact");
    Inventory inventory;
    loadInventory(1, inventory);
    inventory.slots[0] = 0;
    storeInventory(1, inventory);
    EXPECT_EQ(slotInFile(readFile("DRAV_001.SAV"), 0), 0);
    EXPECT_EQ(readFile("drav_001.sav"), other);
}

TEST_F(SavedGameFilesTest, descriptionEndsAtItsNulAndStaysWithin80Bytes) {
    struct {
        const char* what;
        std::string content;
        std::string description;
    } const cases[] = {
        {"short text", std::string("Castle gate\0after the NUL", 25) + std::string(700, 'z'),
         "Castle gate"},
        {"bytes above 127", std::string("\xB0\xDB\xFF\0", 4), "\xB0\xDB\xFF"},
        {"file under 80 bytes", "only ten b", "only ten b"},
        {"empty file", "", ""},
        {"80 bytes, no NUL", std::string(80, 'x') + std::string(600, 'y'), std::string(80, 'x')},
        {"exactly 80 bytes", std::string(80, 'q'), std::string(80, 'q')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile("DRAV_003.SAV", textBytes(c.content));
        EXPECT_EQ(description(3), c.description);
    }
}

TEST_F(SavedGameFilesTest, storeChangesOnlyTheInventoryBlock) {
    Bytes before = patterned(blockEnd + 100);
    writeFile("DRAV_001.SAV", before);

    Inventory inventory;
    loadInventory(1, inventory);
    for (int slot = 0; slot < inventorySlots; ++slot)
        EXPECT_EQ(inventory.slots[slot], slotInFile(before, slot)) << slot;

    for (int slot = 0; slot < inventorySlots; ++slot)
        inventory.slots[slot] = static_cast<ItemId>(slot * 1723 - 9000);
    inventory.slots[0] = emptySlot;
    inventory.slots[19] = 0x0102;
    storeInventory(1, inventory);

    Bytes after = readFile("DRAV_001.SAV");
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < inventoryOffset || i >= blockEnd) {
            ASSERT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    EXPECT_EQ(after[617], 0xFF);
    EXPECT_EQ(after[618], 0xFF);
    EXPECT_EQ(after[655], 0x02);
    EXPECT_EQ(after[656], 0x01);

    Inventory again;
    loadInventory(1, again);
    for (int slot = 0; slot < inventorySlots; ++slot)
        EXPECT_EQ(again.slots[slot], inventory.slots[slot]) << slot;
}

TEST_F(SavedGameFilesTest, storingWhatWasLoadedLeavesTheFileAsItWas) {
    for (size_t size : {blockEnd, blockEnd + 1000}) {
        Bytes before = patterned(size);
        writeFile("DRAV_001.SAV", before);
        Inventory inventory;
        loadInventory(1, inventory);
        storeInventory(1, inventory);
        EXPECT_EQ(readFile("DRAV_001.SAV"), before) << size;
    }
}

TEST_F(SavedGameFilesDeathTest, aFileTooShortForTheBlockIsRefusedUntouched) {
    for (size_t size : {0, 79, 80, 616, 656}) {
        SCOPED_TRACE(size);
        Bytes before = patterned(size);
        writeFile("DRAV_001.SAV", before);
        Inventory inventory;
        EXPECT_EXIT(ending([&] { loadInventory(1, inventory); }), testing::ExitedWithCode(1),
                    "Saved game file is too short or unreadable\\.");
        EXPECT_STREQ(storeInventory(1, inventory), messageSaveTooShort);
        EXPECT_EQ(readFile("DRAV_001.SAV"), before);
    }
}

TEST_F(SavedGameFilesDeathTest, aMissingFileCannotBeOpened) {
    Inventory inventory{};
    EXPECT_EXIT(ending([&] { description(5); }), testing::ExitedWithCode(1),
                "fatal error: Error opening file\\.\n");
    EXPECT_EXIT(ending([&] { loadInventory(5, inventory); }), testing::ExitedWithCode(1),
                "Error opening file\\.");
    EXPECT_STREQ(storeInventory(5, inventory), messageErrorOpeningFile);
    EXPECT_FALSE(exists("DRAV_005.SAV"));
    EXPECT_FALSE(exists("DRAV_005.BAK"));
}

// As nobody, in a child: exits 0 when the game loads read-only and its store
// fails to open it, leaving it as it was.
[[noreturn]] void loadAndStoreAsNobody(const Bytes& before) {
    dropPrivileges();
    Inventory inventory;
    bool readOnly = loadInventory(1, inventory) == GameAccess::readOnly;
    bool slotRead = inventory.slots[0] == slotInFile(before, 0);
    inventory.slots[0] = 5;
    const char* failure = storeInventory(1, inventory);
    bool refused = failure != nullptr && strcmp(failure, messageErrorOpeningFile) == 0;
    exit(readOnly && slotRead && refused ? 0 : 3);
}

TEST_F(SavedGameFilesDeathTest, aReadOnlyFileLoadsReadOnlyAndItsStoreFails) {
    Bytes before = patterned(blockEnd + 10);
    writeFile("DRAV_001.SAV", before);
    Inventory inventory;
    EXPECT_EQ(loadInventory(1, inventory), GameAccess::writable);
    chmod("DRAV_001.SAV", 0444);
    EXPECT_EXIT(loadAndStoreAsNobody(before), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("DRAV_001.SAV"), before);
    EXPECT_FALSE(exists("DRAV_001.BAK"));
}

// Whether a game may be written is learned without opening it for writing:
// a file watcher sees a close after writing only where a store wrote.
TEST_F(SavedGameFilesTest, viewingAGameMakesNoWriteEvent) {
    writeFile("DRAV_001.SAV", patterned(blockEnd + 10));
    int watcher = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, ".", IN_CLOSE_WRITE), 0);
    auto closesAfterWriting = [&] {
        int count = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watcher, events, sizeof events)) > 0;)
            for (char* at = events; at < events + got;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                count += strcmp(event->name, "DRAV_001.SAV") == 0;
                at += sizeof(inotify_event) + event->len;
            }
        return count;
    };
    Inventory inventory;
    description(1);
    EXPECT_EQ(loadInventory(1, inventory), GameAccess::writable);
    EXPECT_EQ(closesAfterWriting(), 0);
    setBackupsWanted(false);
    EXPECT_EQ(storeInventory(1, inventory), nullptr);
    setBackupsWanted(true);
    EXPECT_EQ(closesAfterWriting(), 1);
    close(watcher);
}

// A size limit anywhere in the block fails the write part-way: the bytes that
// did reach the file are put back, or the whole block is stored. A second
// store once the limit is gone goes through.
TEST_F(SavedGameFilesTest, aWriteThatFailsPartWayLeavesTheFileAsItWas) {
    setBackupsWanted(false);
    signal(SIGXFSZ, SIG_IGN);
    rlimit unlimited;
    getrlimit(RLIMIT_FSIZE, &unlimited);
    for (rlim_t limit = inventoryOffset; limit <= blockEnd; ++limit) {
        SCOPED_TRACE(limit);
        Bytes before = patterned(blockEnd + 10);
        writeFile("DRAV_001.SAV", before);
        Inventory inventory;
        loadInventory(1, inventory);
        for (ItemId& slot : inventory.slots)
            slot = static_cast<ItemId>(~slot);
        Bytes stored = before;
        for (size_t i = inventoryOffset; i < blockEnd; ++i)
            stored[i] = static_cast<uint8_t>(~stored[i]);

        rlimit limited = unlimited;
        limited.rlim_cur = limit;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const char* failure = storeInventory(1, inventory);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &unlimited), 0);

        if (limit < blockEnd) {
            EXPECT_STREQ(failure, messageErrorWritingFile);
            EXPECT_EQ(readFile("DRAV_001.SAV"), before);
            EXPECT_EQ(storeInventory(1, inventory), nullptr);
        } else {
            EXPECT_EQ(failure, nullptr);
        }
        EXPECT_EQ(readFile("DRAV_001.SAV"), stored);
    }
    signal(SIGXFSZ, SIG_DFL);
    setBackupsWanted(true);
}

// What the kernel counts as read by this process so far, and how much this
// reading of the count added to it.
struct ReadCount {
    unsigned long long bytes;
    size_t ownBytes;
};

ReadCount bytesReadSoFar() {
    int fd = open("/proc/self/io", O_RDONLY);
    char text[1024] = {};
    ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    const char* field = strstr(text, "rchar: ");
    return {field == nullptr ? 0 : strtoull(field + 7, nullptr, 10),
            got < 0 ? 0 : static_cast<size_t>(got)};
}

// The store compares the block and reads nothing else of the file.
TEST_F(SavedGameFilesTest, aStoreReadsOnlyTheBlockItCompares) {
    setBackupsWanted(false);
    writeFile("DRAV_001.SAV", patterned(5000));
    Inventory inventory;
    loadInventory(1, inventory);
    inventory.slots[3] = 12;
    ReadCount before = bytesReadSoFar();
    ASSERT_EQ(storeInventory(1, inventory), nullptr);
    ReadCount after = bytesReadSoFar();
    ASSERT_NE(before.bytes, 0u) << "no read count in /proc/self/io";
    EXPECT_EQ(after.bytes - before.bytes - before.ownBytes, unsigned(inventoryBytes));
    setBackupsWanted(true);
}

// What another program does to the files between this one's load of game 2
// and its store. A change of the block or of the file behind the name stops
// the store; what leaves the file and its block as they were does not.
struct ChangeBetweenLoadAndStore {
    const char* what;
    void (*change)();
    bool refused;
    // The files as they must be afterwards, by name; the stored block is the
    // loaded one with slot 2 = 7.
    std::vector<std::pair<const char*, Bytes>> (*after)(const Bytes& game2, const Bytes& game3);
};

Bytes withFirstSlot(Bytes bytes, uint8_t value) {
    bytes[inventoryOffset] = value;
    bytes[inventoryOffset + 1] = 0;
    return bytes;
}

Bytes withSecondSlotSeven(Bytes bytes) {
    bytes[inventoryOffset + 2] = 7;
    bytes[inventoryOffset + 3] = 0;
    return bytes;
}

std::vector<std::pair<const char*, Bytes>> game2Stored(const Bytes& game2, const Bytes& game3) {
    return {{"DRAV_002.SAV", withSecondSlotSeven(game2)}, {"DRAV_003.SAV", game3}};
}

// Held by a child until the parent has tried its store: a reader's shared lock.
pid_t sharedLockHolder = 0;
int sharedLockRelease = -1;

enum class LockKind { record, flock };

void holdLock(short type, pid_t& holder, int& release, LockKind kind = LockKind::record) {
    int ready[2];
    int released[2];
    if (pipe(ready) != 0 || pipe(released) != 0)
        abort();
    holder = fork();
    if (holder == 0) {
        close(released[1]);
        int fd = open("DRAV_002.SAV", type == F_RDLCK ? O_RDONLY : O_RDWR);
        struct flock lock {};
        lock.l_type = type;
        lock.l_whence = SEEK_SET;
        bool locked = kind == LockKind::flock
                          ? flock(fd, (type == F_RDLCK ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0
                          : fcntl(fd, F_SETLK, &lock) == 0;
        char byte = locked ? 'y' : 'n';
        if (write(ready[1], &byte, 1) != 1)
            _exit(2);
        // Held for at most three seconds, or until the parent is done.
        pollfd done{released[0], POLLIN, 0};
        poll(&done, 1, 3000);
        _exit(0);
    }
    close(released[0]);
    close(ready[1]);
    char locked = 0;
    if (read(ready[0], &locked, 1) != 1 || locked != 'y')
        abort();
    close(ready[0]);
    release = released[1];
}

void endLockHolder(pid_t& holder, int& release) {
    if (holder == 0)
        return;
    close(release);
    waitpid(holder, nullptr, 0);
    holder = 0;
}

const ChangeBetweenLoadAndStore changesBetweenLoadAndStore[] = {
    {"another editor stored into the block",
     [] {
         FILE* file = fopen("DRAV_002.SAV", "r+b");
         fseek(file, inventoryOffset, SEEK_SET);
         fputc(42, file);
         fputc(0, file);
         fclose(file);
     },
     true,
     [](const Bytes& game2, const Bytes& game3) {
         return std::vector<std::pair<const char*, Bytes>>{
             {"DRAV_002.SAV", withFirstSlot(game2, 42)}, {"DRAV_003.SAV", game3}};
     }},
    {"another game renamed over it", [] { rename("DRAV_003.SAV", "DRAV_002.SAV"); }, true,
     [](const Bytes&, const Bytes& game3) {
         return std::vector<std::pair<const char*, Bytes>>{{"DRAV_002.SAV", game3}};
     }},
    {"the exact name removed, one in small letters left",
     [] {
         rename("DRAV_003.SAV", "drav_002.sav");
         remove("DRAV_002.SAV");
     },
     true,
     [](const Bytes&, const Bytes& game3) {
         return std::vector<std::pair<const char*, Bytes>>{{"drav_002.sav", game3}};
     }},
    // The old file kept by another name, so that the copy cannot have its inode.
    {"a copy put in its place",
     [] {
         Bytes copy = readFile("DRAV_002.SAV");
         rename("DRAV_002.SAV", "kept");
         writeFile("DRAV_002.SAV", copy);
     },
     true,
     [](const Bytes& game2, const Bytes& game3) {
         return std::vector<std::pair<const char*, Bytes>>{
             {"DRAV_002.SAV", game2}, {"DRAV_003.SAV", game3}, {"kept", game2}};
     }},
    {"touched", [] { utimensat(AT_FDCWD, "DRAV_002.SAV", nullptr, 0); }, false, game2Stored},
    {"its mode set to what it was", [] { chmod("DRAV_002.SAV", 0644); }, false, game2Stored},
    {"made read-only to others and back",
     [] {
         chmod("DRAV_002.SAV", 0600);
         chmod("DRAV_002.SAV", 0644);
     },
     false, game2Stored},
    {"a reader holds a shared lock", [] { holdLock(F_RDLCK, sharedLockHolder, sharedLockRelease); },
     false, game2Stored},
    {"a reader holds a shared flock lock",
     [] { holdLock(F_RDLCK, sharedLockHolder, sharedLockRelease, LockKind::flock); }, false,
     game2Stored},
};

TEST_F(SavedGameFilesTest, aStoreWritesOnlyOverWhatWasLoaded) {
    setBackupsWanted(false);
    for (const ChangeBetweenLoadAndStore& c : changesBetweenLoadAndStore) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path());
        Bytes game2 = patterned(blockEnd + 50);
        Bytes game3 = withFirstSlot(patterned(blockEnd + 80), 9);
        game3[0] = 'X';
        writeFile("DRAV_002.SAV", game2);
        chmod("DRAV_002.SAV", 0644);
        writeFile("DRAV_003.SAV", game3);
        Inventory inventory;
        loadInventory(2, inventory);
        inventory.slots[1] = 7;
        c.change();
        const char* failure = storeInventory(2, inventory);
        endLockHolder(sharedLockHolder, sharedLockRelease);
        if (c.refused)
            EXPECT_STREQ(failure, messageSaveChangedElsewhere);
        else
            EXPECT_EQ(failure, nullptr) << failure;
        auto expected = c.after(game2, game3);
        size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator("."))
            files += entry.is_regular_file();
        EXPECT_EQ(files, expected.size());
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(readFile(name), bytes) << name;
    }
    setBackupsWanted(true);
}

TEST_F(SavedGameFilesTest, aStoreWithoutItsLoadIsRefused) {
    setBackupsWanted(false);
    Bytes game1 = patterned(blockEnd);
    Bytes game2 = patterned(blockEnd + 1);
    writeFile("DRAV_001.SAV", game1);
    writeFile("DRAV_002.SAV", game2);
    Inventory inventory;
    loadInventory(1, inventory);
    EXPECT_STREQ(storeInventory(2, inventory), messageSaveChangedElsewhere);
    EXPECT_EQ(storeInventory(1, inventory), nullptr);
    EXPECT_STREQ(storeInventory(1, inventory), messageSaveChangedElsewhere);
    EXPECT_EQ(readFile("DRAV_001.SAV"), game1);
    EXPECT_EQ(readFile("DRAV_002.SAV"), game2);
    setBackupsWanted(true);
}

// Another editor in the middle of its own store holds the file's write lock,
// here for three seconds, by fcntl or by flock: this one tries for about a
// second, then says that the file is in use. A later store goes through.
TEST_F(SavedGameFilesTest, aStoreIsRefusedWhileAnotherProgramKeepsTheWriteLock) {
    setBackupsWanted(false);
    for (LockKind kind : {LockKind::record, LockKind::flock}) {
        SCOPED_TRACE(kind == LockKind::flock ? "flock" : "fcntl");
        Bytes before = patterned(blockEnd + 10);
        writeFile("DRAV_002.SAV", before);
        Inventory inventory;
        loadInventory(2, inventory);
        inventory.slots[0] = 3;

        pid_t holder = 0;
        int release = -1;
        holdLock(F_WRLCK, holder, release, kind);
        auto begun = std::chrono::steady_clock::now();
        const char* failure = storeInventory(2, inventory);
        auto waited = std::chrono::steady_clock::now() - begun;
        endLockHolder(holder, release);
        EXPECT_STREQ(failure, messageSaveInUse);
        EXPECT_GE(waited, std::chrono::milliseconds(writeLockPatienceMilliseconds));
        EXPECT_LT(waited, std::chrono::milliseconds(2500));
        EXPECT_EQ(readFile("DRAV_002.SAV"), before);

        EXPECT_EQ(storeInventory(2, inventory), nullptr);
        EXPECT_EQ(slotInFile(readFile("DRAV_002.SAV"), 0), 3);
    }
    setBackupsWanted(true);
}

// Each run's first store of a game copies the file as it stood to its
// backup, synced, before it writes; later stores in the run leave the copy.
// Each child is a run of its own.
[[noreturn]] void runStoringSlotOne(int16_t n, std::initializer_list<ItemId> values, bool backups) {
    setBackupsWanted(backups);
    for (ItemId value : values) {
        Inventory inventory;
        loadInventory(n, inventory);
        inventory.slots[0] = value;
        if (storeInventory(n, inventory) != nullptr)
            exit(3);
    }
    exit(0);
}

TEST_F(SavedGameFilesDeathTest, theFirstStoreOfARunKeepsTheGameAsItWasInItsBackup) {
    Bytes original = patterned(blockEnd + 3000);
    writeFile("DRAV_007.SAV", original);
    writeFile("DRAV_007.BAK", patterned(5));
    EXPECT_EXIT(runStoringSlotOne(7, {1, 2}, true), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("DRAV_007.BAK"), original) << "the first store's, replacing the old one";
    Bytes afterFirstRun = readFile("DRAV_007.SAV");
    EXPECT_EQ(slotInFile(afterFirstRun, 0), 2);

    EXPECT_EXIT(runStoringSlotOne(7, {3}, true), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("DRAV_007.BAK"), afterFirstRun) << "the next run's";

    EXPECT_EXIT(runStoringSlotOne(7, {4}, false), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("DRAV_007.BAK"), afterFirstRun) << "none with backups off";
    EXPECT_EQ(slotInFile(readFile("DRAV_007.SAV"), 0), 4);
    remove("DRAV_007.BAK");
    EXPECT_EXIT(runStoringSlotOne(7, {5}, false), testing::ExitedWithCode(0), "");
    EXPECT_FALSE(exists("DRAV_007.BAK"));
}

struct stat statusOf(const char* name) {
    struct stat status {};
    EXPECT_EQ(lstat(name, &status), 0) << name;
    return status;
}

// What stands at the backup's name, or at its replacement's, before the
// first store: the store writes the backup aside and renames it into place,
// so that no file reached through that name is ever written.
struct StandingAtBackup {
    const char* what;
    void (*put)();
};

const StandingAtBackup standingAtBackup[] = {
    {"a hard link to the save", [] { EXPECT_EQ(link("DRAV_008.SAV", "DRAV_008.BAK"), 0); }},
    {"a hard link to another file", [] { EXPECT_EQ(link("other", "DRAV_008.BAK"), 0); }},
    {"a symbolic link to another file", [] { EXPECT_EQ(symlink("other", "DRAV_008.BAK"), 0); }},
    {"a symbolic link to nothing", [] { EXPECT_EQ(symlink("elsewhere", "DRAV_008.BAK"), 0); }},
    {"a replacement left by a run that was killed, linked to another file",
     [] {
         writeFile("DRAV_008.BAK", patterned(20));
         EXPECT_EQ(link("other", "DRAV_008.BAK.tmp"), 0);
     }},
    {"a replacement left as a symbolic link to nothing",
     [] { EXPECT_EQ(symlink("elsewhere", "DRAV_008.BAK.tmp"), 0); }},
};

TEST_F(SavedGameFilesTest, aBackupIsWrittenAsideAndRenamedIntoPlace) {
    for (const StandingAtBackup& c : standingAtBackup) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path());
        Bytes game = patterned(blockEnd + 3000);
        Bytes other = withFirstSlot(patterned(blockEnd + 5), 77);
        writeFile("DRAV_008.SAV", game);
        writeFile("other", other);
        c.put();
        EXPECT_EXIT(runStoringSlotOne(8, {1}, true), testing::ExitedWithCode(0), "");
        EXPECT_EQ(readFile("DRAV_008.SAV"), withFirstSlot(game, 1));
        EXPECT_EQ(readFile("DRAV_008.BAK"), game);
        EXPECT_TRUE(S_ISREG(statusOf("DRAV_008.BAK").st_mode));
        EXPECT_EQ(statusOf("DRAV_008.BAK").st_nlink, 1u);
        EXPECT_EQ(readFile("other"), other);
        EXPECT_FALSE(exists("elsewhere"));
        EXPECT_FALSE(std::filesystem::is_symlink("DRAV_008.BAK.tmp") || exists("DRAV_008.BAK.tmp"));
    }
}

// The backup is as private as the save, whatever the umask: made for the
// owner alone, then given the save's own bits; those of the file that a save
// which is a symbolic link leads to.
TEST_F(SavedGameFilesTest, aBackupHasTheSavesPermissionBits) {
    for (bool linked : {false, true}) {
        for (mode_t mode : {0600, 0640, 0644}) {
            SCOPED_TRACE(std::to_string(mode) + (linked ? " through a link" : ""));
            remove("DRAV_008.BAK");
            remove("DRAV_008.SAV");
            const char* game = linked ? "private" : "DRAV_008.SAV";
            writeFile(game, patterned(blockEnd));
            chmod(game, mode);
            if (linked) {
                EXPECT_EQ(symlink("private", "DRAV_008.SAV"), 0);
            }
            mode_t previousMask = umask(0);
            EXPECT_EXIT(runStoringSlotOne(8, {1}, true), testing::ExitedWithCode(0), "");
            umask(previousMask);
            EXPECT_EQ(statusOf("DRAV_008.BAK").st_mode & 07777, mode);
        }
    }
}

void limitFileSize(rlim_t size) {
    rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = size;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}

// What keeps the backup from being made: the store then asks, and the old
// backup stands as it was, with no part of a copy beside it.
struct BackupObstacle {
    const char* what;
    int16_t game; // one of its own: a game once stored is not backed up again in a run
    void (*put)();
    void (*remove)();
};

const BackupObstacle backupObstacles[] = {
    {"the file size limit", 10,
     [] {
         signal(SIGXFSZ, SIG_IGN);
         limitFileSize(blockEnd + 100);
     },
     [] {
         limitFileSize(RLIM_INFINITY);
         signal(SIGXFSZ, SIG_DFL);
     }},
    {"a folder in the replacement's place", 11, [] { mkdir("DRAV_011.BAK.tmp", 0755); },
     [] { rmdir("DRAV_011.BAK.tmp"); }},
    {"a folder in the backup's place", 12, [] { mkdir("DRAV_012.BAK", 0755); },
     [] { rmdir("DRAV_012.BAK"); }},
};

TEST_F(SavedGameFilesTest, aBackupThatCannotBeMadeLeavesTheOldOneAndAsks) {
    for (const BackupObstacle& c : backupObstacles) {
        SCOPED_TRACE(c.what);
        char save[saveFileNameBytes];
        char backup[saveFileNameBytes];
        saveFileName(c.game, save);
        backupFileName(c.game, backup);
        std::string replacement = std::string(backup) + ".tmp";
        Bytes before = patterned(blockEnd + 3000);
        Bytes oldBackup = patterned(blockEnd + 1);
        writeFile(save, before);
        bool backupIsAFile = c.game != 12;
        if (backupIsAFile)
            writeFile(backup, oldBackup);
        Inventory inventory;
        loadInventory(c.game, inventory);
        inventory.slots[0] = 1;
        c.put();
        const char* failure = storeInventory(c.game, inventory);
        EXPECT_STREQ(failure, messageBackupQuestion);
        EXPECT_EQ(readFile(save), before);
        if (backupIsAFile) {
            EXPECT_EQ(readFile(backup), oldBackup);
        }
        EXPECT_EQ(exists(replacement.c_str()), c.game == 11);

        failure = storeInventoryWithoutBackup(c.game, inventory);
        c.remove();
        EXPECT_EQ(failure, nullptr) << failure;
        EXPECT_EQ(readFile(save), withFirstSlot(before, 1));
        if (backupIsAFile) {
            EXPECT_EQ(readFile(backup), oldBackup);
        }
    }
}

// Between two pieces of the copy, the test's own doings: the check that the
// terminal makes for a terminating signal.
int piecesCopied = 0;
int changeAtPiece = 0;
void (*changeDuringCopy)() = nullptr;

bool betweenPieces() {
    if (++piecesCopied == changeAtPiece && changeDuringCopy != nullptr)
        changeDuringCopy();
    return false;
}

constexpr size_t threePieces = 3 * platform::copyPieceBytes;

const ChangeBetweenLoadAndStore changesDuringCopy[] = {
    {"another game renamed over it", [] { rename("DRAV_003.SAV", "DRAV_002.SAV"); }, true, nullptr},
    {"cut short", [] { EXPECT_EQ(truncate("DRAV_002.SAV", off_t(platform::copyPieceBytes)), 0); },
     true, nullptr},
    {"written into beyond the block",
     [] {
         FILE* file = fopen("DRAV_002.SAV", "r+b");
         fseek(file, long(threePieces) - 10, SEEK_SET);
         fputc(42, file);
         fclose(file);
     },
     true, nullptr},
    {"another editor stored into the block",
     [] {
         FILE* file = fopen("DRAV_002.SAV", "r+b");
         fseek(file, inventoryOffset, SEEK_SET);
         fputc(42, file);
         fclose(file);
     },
     true, nullptr},
};

// A change while the copy runs refuses the store, as one before it does: the
// old backup stays, the copy goes, and the save keeps the other program's
// bytes.
TEST_F(SavedGameFilesTest, aChangeDuringTheBackupsCopyRefusesTheStore) {
    platform::setEndRequestCheck(betweenPieces);
    for (const ChangeBetweenLoadAndStore& c : changesDuringCopy) {
        SCOPED_TRACE(c.what);
        Bytes game2 = patterned(threePieces);
        Bytes game3 = withFirstSlot(patterned(blockEnd + 80), 9);
        Bytes oldBackup = patterned(blockEnd + 2);
        writeFile("DRAV_002.SAV", game2);
        writeFile("DRAV_003.SAV", game3);
        writeFile("DRAV_002.BAK", oldBackup);
        Inventory inventory;
        loadInventory(2, inventory);
        inventory.slots[1] = 7;
        piecesCopied = 0;
        changeAtPiece = 2;
        changeDuringCopy = c.change;
        const char* failure = storeInventory(2, inventory);
        EXPECT_STREQ(failure, messageSaveChangedElsewhere);
        EXPECT_GE(piecesCopied, 2);
        EXPECT_EQ(readFile("DRAV_002.BAK"), oldBackup);
        EXPECT_FALSE(exists("DRAV_002.BAK.tmp"));
        EXPECT_NE(slotInFile(readFile("DRAV_002.SAV"), 1), 7);
    }
    changeDuringCopy = nullptr;
    platform::setEndRequestCheck(nullptr);
}

bool endAtSecondPiece() {
    return ++piecesCopied == 2;
}

// A request to end that comes during the copy ends the program within a
// piece: the save and the old backup as they were, the copy removed.
TEST_F(SavedGameFilesDeathTest, anEndRequestedDuringTheCopyEndsTheProgramWithinAPiece) {
    Bytes game = patterned(threePieces);
    Bytes oldBackup = patterned(blockEnd + 2);
    writeFile("DRAV_002.SAV", game);
    writeFile("DRAV_002.BAK", oldBackup);
    EXPECT_EXIT(
        {
            platform::setEndRequestCheck(endAtSecondPiece);
            runStoringSlotOne(2, {5}, true);
        },
        testing::ExitedWithCode(1), "");
    EXPECT_EQ(readFile("DRAV_002.SAV"), game);
    EXPECT_EQ(readFile("DRAV_002.BAK"), oldBackup);
    EXPECT_FALSE(exists("DRAV_002.BAK.tmp"));
}

// The holes of a sparse save stay holes in its backup, where the file
// system keeps them.
TEST_F(SavedGameFilesTest, aSparseSavesBackupKeepsItsHoles) {
    constexpr off_t holeBytes = off_t(64) << 20;
    Bytes head = patterned(blockEnd);
    writeFile("DRAV_004.SAV", head);
    int fd = open("DRAV_004.SAV", O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "tail", 4, holeBytes), 4);
    close(fd);
    Bytes game = readFile("DRAV_004.SAV");
    EXPECT_EXIT(runStoringSlotOne(4, {1}, true), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("DRAV_004.BAK"), game);
    off_t saveBlocks = statusOf("DRAV_004.SAV").st_blocks;
    if (saveBlocks * 512 < holeBytes / 2) {
        EXPECT_LT(statusOf("DRAV_004.BAK").st_blocks * 512, holeBytes / 2);
    }
}

// A name that leads to something other than an ordinary file once opened is
// no saved game, and opening it never waits.
TEST_F(SavedGameFilesDeathTest, aFifoInPlaceOfASaveIsNoSaveAndNothingWaits) {
    ASSERT_EQ(mkfifo("DRAV_001.SAV", 0644), 0);
    EXPECT_FALSE(saveFileExists("DRAV_001.SAV"));
    Inventory inventory;
    EXPECT_EXIT(ending([&] { description(1); }), testing::ExitedWithCode(1),
                "Error opening file\\.");
    EXPECT_EXIT(ending([&] { loadInventory(1, inventory); }), testing::ExitedWithCode(1),
                "Error opening file\\.");
}

// The chooser's scan answers from one reading of the directory: the same
// answers as one search per name.
TEST_F(SavedGameFilesTest, aScanFindsWhatSearchesOfEachNameFind) {
    writeFile("DRAV_001.SAV", textBytes(std::string("exact\0", 6)));
    writeFile("drav_001.sav", textBytes(std::string("small\0", 6)));
    writeFile("drav_002.sav", textBytes(std::string("second\0", 7)));
    writeFile("Drav_003.Sav", textBytes(std::string("third\0", 6)));
    std::filesystem::create_directory("DRAV_004.SAV");
    writeFile("drav_004.sav", textBytes(std::string("behind a directory\0", 19)));
    ASSERT_EQ(mkfifo("DRAV_005.SAV", 0644), 0);
    writeFile(".drav_006.sav", {});
    writeFile("DRAV_007.SAV.bak", {});
    std::filesystem::create_symlink("drav_002.sav", "DRAV_008.SAV");

    struct Answer {
        bool exists;
        std::string description;
    };
    auto answers = [this] {
        std::vector<Answer> all;
        for (int16_t n = 1; n <= 9; ++n) {
            char name[saveFileNameBytes];
            saveFileName(n, name);
            bool exists = saveFileExists(name);
            all.push_back({exists, exists ? description(n) : ""});
        }
        return all;
    };
    std::vector<Answer> searched = answers();
    beginSavedGameScan();
    std::vector<Answer> scanned = answers();
    endSavedGameScan();

    const Answer expected[] = {
        {true, "exact"}, {true, "second"}, {true, "third"}, {true, "behind a directory"},
        {false, ""},     {false, ""},      {false, ""},     {true, "second"},
        {false, ""}};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(searched[i].exists, expected[i].exists);
        EXPECT_EQ(searched[i].description, expected[i].description);
        EXPECT_EQ(scanned[i].exists, expected[i].exists);
        EXPECT_EQ(scanned[i].description, expected[i].description);
    }
}

// The first bytes of a file, by the look-up and checks of an open for
// reading, outside a scan and within one: the count read, or -1.
TEST_F(SavedGameFilesTest, aFilesStartIsReadAsAnOpenForReadingFindsIt) {
    Bytes save = patterned(1200);
    writeFile("DRAV_001.SAV", save);
    writeFile("DRAV_002.SAV", textBytes("only ten b"));
    writeFile("DRAV_003.SAV", {});
    writeFile("drav_004.sav", textBytes("small letters"));
    std::filesystem::create_directory("DRAV_005.SAV");
    ASSERT_EQ(mkfifo("DRAV_006.SAV", 0644), 0);
    std::filesystem::create_symlink("DRAV_002.SAV", "DRAV_007.SAV");
    struct {
        const char* name;
        long count;
        std::string start;
    } const cases[] = {
        {"DRAV_001.SAV", 80, std::string(save.begin(), save.begin() + 80)},
        {"DRAV_002.SAV", 10, "only ten b"},
        {"DRAV_003.SAV", 0, ""},
        {"DRAV_004.SAV", 13, "small letters"},
        {"DRAV_005.SAV", -1, ""},
        {"DRAV_006.SAV", -1, ""},
        {"DRAV_007.SAV", 10, "only ten b"},
        {"DRAV_008.SAV", -1, ""},
    };
    for (bool scanning : {false, true}) {
        if (scanning)
            beginSavedGameScan();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scanning ? " in a scan" : ""));
            char bytes[descriptionBytes] = {};
            long count = platform::readFileStart(c.name, bytes, sizeof bytes);
            EXPECT_EQ(count, c.count);
            EXPECT_EQ(std::string(bytes, count < 0 ? 0 : size_t(count)), c.start);
        }
        if (scanning)
            endSavedGameScan();
    }
}

// Within a scan, a name the directory showed as an ordinary file is read
// without a check of its own: what is put in its place after the scan and is
// no ordinary file still counts as none, and nothing waits for it; an
// ordinary file that replaces it is read.
TEST_F(SavedGameFilesTest, aFilesStartReadInAScanRefusesWhatReplacedTheFileSince) {
    for (const char* name : {"DRAV_001.SAV", "DRAV_002.SAV", "DRAV_003.SAV", "DRAV_004.SAV"})
        writeFile(name, patterned(700));
    beginSavedGameScan();
    for (const char* name : {"DRAV_001.SAV", "DRAV_002.SAV", "DRAV_003.SAV", "DRAV_004.SAV"})
        ASSERT_EQ(unlink(name), 0);
    std::filesystem::create_directory("DRAV_001.SAV");
    ASSERT_EQ(mkfifo("DRAV_002.SAV", 0644), 0);
    std::filesystem::create_symlink("DRAV_002.SAV", "DRAV_003.SAV");
    writeFile("DRAV_004.SAV", textBytes("written since"));
    struct {
        const char* name;
        long count;
    } const cases[] = {
        {"DRAV_001.SAV", -1}, {"DRAV_002.SAV", -1}, {"DRAV_003.SAV", -1}, {"DRAV_004.SAV", 13}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        char bytes[descriptionBytes] = {};
        EXPECT_EQ(platform::readFileStart(c.name, bytes, sizeof bytes), c.count);
    }
    endSavedGameScan();
}

// A description takes its 80 bytes of the file and no more, where a stream
// would fill its buffer: the whole of a small save.
TEST_F(SavedGameFilesTest, aDescriptionReadsOnlyItsBytes) {
    writeFile("DRAV_001.SAV", patterned(5000));
    writeFile("DRAV_002.SAV", textBytes("short"));
    struct {
        int16_t n;
        unsigned bytes;
    } const cases[] = {{1, descriptionBytes}, {2, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        ReadCount before = bytesReadSoFar();
        description(c.n);
        ReadCount after = bytesReadSoFar();
        ASSERT_NE(before.bytes, 0u) << "no read count in /proc/self/io";
        EXPECT_EQ(after.bytes - before.bytes - before.ownBytes, c.bytes);
    }
}

// A scan compares names in small letters a word at a time: the bytes beside
// the letters, and those above 127, are no letters, and the scan finds what a
// search of each name finds.
TEST_F(SavedGameFilesTest, aScanTellsLettersFromTheBytesBesideThem) {
    for (const char* name : {"x@.dat", "x[.dat", "X\xC1.DAT", "xa.dat", "XZ.DAT", "xaa.dat"})
        writeFile(name, {});
    struct {
        const char* name;
        const char* found;
    } const cases[] = {
        {"X@.DAT", "x@.dat"}, {"X`.DAT", nullptr},        {"X[.DAT", "x[.dat"},
        {"X{.DAT", nullptr},  {"X\xC1.DAT", "X\xC1.DAT"}, {"X\xE1.DAT", nullptr},
        {"XA.DAT", "xa.dat"}, {"xz.dat", "XZ.DAT"},       {"XB.DAT", nullptr},
        {"X.DAT", nullptr},
    };
    for (bool scanning : {false, true}) {
        if (scanning)
            platform::beginDirectoryScan("X?.DAT");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (scanning ? " in a scan" : ""));
            char found[16] = {};
            bool exists = platform::findOrdinaryFile(c.name, found, sizeof found);
            EXPECT_EQ(exists, c.found != nullptr);
            if (exists && c.found != nullptr) {
                EXPECT_STREQ(found, c.found);
            }
        }
        if (scanning)
            platform::endDirectoryScan();
    }
}

} // namespace
