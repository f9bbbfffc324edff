// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/terminal/terminfo.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using terminal::parseTerminfo;
using terminal::readTerminfo;
using terminal::TerminfoColours;

namespace {

// A compiled entry as tic writes one: the header, the names, the booleans, a
// byte to make the numbers start even, the numbers; no strings.
std::vector<uint8_t> compiledEntry(bool extended, const std::string& names, int booleans,
                                   bool backColourErase, int numbers, int colours) {
    std::vector<uint8_t> entry;
    // Low byte first, whatever the host's byte order: 0432 is 0x011A and goes out as 1A 01.
    auto put16 = [&entry](int value) {
        entry.push_back(static_cast<uint8_t>(value & 0xFF));
        entry.push_back(static_cast<uint8_t>(value >> 8 & 0xFF));
    };
    // The first number of the header picks the width of the numbers section: 32 bits after 01036,
    // 16 bits after 0432.
    put16(extended ? 01036 : 0432);
    // The size counts the zero byte that ends the names, so "xterm" gives 6.
    put16(static_cast<int>(names.size() + 1));
    put16(booleans);
    put16(numbers);
    // No string offsets and a string table of no bytes complete the 12-byte header.
    put16(0);
    put16(0);
    entry.insert(entry.end(), names.begin(), names.end());
    entry.push_back(0);
    // Boolean 28 is back colour erase, so an entry needs at least 29 booleans to carry it; with
    // fewer, backColourErase has no effect.
    for (int k = 0; k < booleans; ++k)
        entry.push_back(k == 28 && backColourErase ? 1 : 0);
    // The header is 12 bytes, so names and booleans decide the parity: "xterm" with 29 booleans
    // ends at 12 + 6 + 29 = 47 and gets a byte, "xt|test" with 38 ends at 58 and gets none.
    if (entry.size() % 2 != 0)
        entry.push_back(0);
    for (int k = 0; k < numbers; ++k) {
        // Number 13 is the colour count; the others are -1, which marks an absent capability.
        int value = k == 13 ? colours : -1;
        put16(value & 0xFFFF);
        // The high half follows the low one: 0x1000000 is written as 0000, then 0100, and -1 stays
        // -1 at either width.
        if (extended)
            put16(value >> 16 & 0xFFFF);
    }
    return entry;
}

// A temporary directory that lives as long as the object and is removed with all its contents.
struct Folder {
    std::string path;
    Folder() {
        // A writable array, because mkdtemp puts the name it chose in place of the Xs.
        char name[] = "/tmp/terminfo-test-XXXXXX";
        path = mkdtemp(name);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    void add(const std::string& subfolder, const std::string& term,
             const std::vector<uint8_t>& entry) const {
        std::string folder = path + "/" + subfolder;
        // Makes one level, so the parent must exist already. The result is ignored because the
        // subfolder may be there from an earlier add.
        mkdir(folder.c_str(), 0755);
        FILE* file = fopen((folder + "/" + term).c_str(), "wb");
        // A failure here leaves add but not the test that called it.
        ASSERT_NE(file, nullptr);
        fwrite(entry.data(), 1, entry.size(), file);
        fclose(file);
    }
};

} // namespace

TEST(Terminfo, ReadsColoursAndBackColourEraseInBothFormats) {
    struct Case {
        const char* what;
        std::vector<uint8_t> entry;
        TerminfoColours expected;
    } cases[] = {
        {"16-bit numbers", compiledEntry(false, "xt|test", 38, true, 15, 8), {true, 8, true}},
        {"32-bit numbers",
         compiledEntry(true, "xt|test", 38, false, 15, 0x1000000),
         {true, 0x1000000, false}},
        {"odd names and booleans",
         compiledEntry(false, "xterm", 29, true, 14, 256),
         {true, 256, true}},
        {"no colors", compiledEntry(false, "vt100", 29, false, 14, -1), {true, -1, false}},
        {"too few capabilities", compiledEntry(false, "old", 20, true, 10, 8), {true, -1, false}},
    };
    // The entry with 20 booleans and 10 numbers ends before indexes 28 and 13, so it must still be
    // found, with -1 colours and no back colour erase.
    for (const Case& c : cases) {
        TerminfoColours read = parseTerminfo(c.entry.data(), c.entry.size());
        EXPECT_EQ(read.found, c.expected.found) << c.what;
        EXPECT_EQ(read.colours, c.expected.colours) << c.what;
        EXPECT_EQ(read.backColourErase, c.expected.backColourErase) << c.what;
    }
    std::vector<uint8_t> whole = compiledEntry(false, "xterm", 38, true, 15, 8);
    // Nothing at all, one byte less than the header, and an entry whose last number lacks its high
    // byte.
    for (size_t size : {size_t{0}, size_t{11}, whole.size() - 1})
        EXPECT_FALSE(parseTerminfo(whole.data(), size).found) << size << " bytes";
    // Changes the low byte of the leading number from 0x1A and leaves the rest intact, so that
    // number alone must cause the refusal.
    whole[0] = 0x1B;
    EXPECT_FALSE(parseTerminfo(whole.data(), whole.size()).found) << "not an entry";
}

// The folders in terminfo's own order, each by the name's first letter or
// its code in hexadecimal.
TEST(Terminfo, LooksWhereTerminfoLooks) {
    Folder own;
    Folder home;
    Folder listed;
    // "own" is here with 16 colours and in the listed folder with 8, so the count read tells which
    // folder was used.
    own.add("o", "own", compiledEntry(false, "own", 29, true, 14, 16));
    mkdir((home.path + "/.terminfo").c_str(), 0755);
    // 68 is the hexadecimal code of "h", the first letter of "homely".
    home.add(".terminfo/68", "homely", compiledEntry(false, "homely", 29, false, 14, 88));
    listed.add("l", "listed", compiledEntry(true, "listed", 29, true, 14, 256));
    listed.add("o", "own", compiledEntry(false, "own", 29, false, 14, 8));
    // The first folder of the list does not exist, so finding anything in the second shows that
    // the search goes on past it.
    std::string dirs = "/nowhere:" + listed.path;
    EXPECT_EQ(readTerminfo("own", own.path.c_str(), home.path.c_str(), dirs.c_str()).colours, 16);
    // Without a folder of its own the search falls through to the list and its 8 colours.
    EXPECT_EQ(readTerminfo("own", nullptr, home.path.c_str(), dirs.c_str()).colours, 8);
    EXPECT_EQ(readTerminfo("homely", own.path.c_str(), home.path.c_str(), dirs.c_str()).colours,
              88);
    EXPECT_EQ(readTerminfo("listed", own.path.c_str(), nullptr, dirs.c_str()).colours, 256);
    EXPECT_FALSE(readTerminfo("listed", own.path.c_str(), nullptr, "/nowhere").found);
    // A name with slashes, an empty one and a null one find nothing, even with a folder that holds
    // entries.
    EXPECT_FALSE(readTerminfo("../o/own", own.path.c_str(), nullptr, nullptr).found);
    EXPECT_FALSE(readTerminfo("", own.path.c_str(), nullptr, nullptr).found);
    EXPECT_FALSE(readTerminfo(nullptr, own.path.c_str(), nullptr, nullptr).found);
}

// The entries of the system's terminfo (ncurses-base and ncurses-term).
TEST(Terminfo, ReadsTheSystemsEntries) {
    struct Case {
        const char* term;
        int colours;
        bool backColourErase;
    } cases[] = {
        {"xterm-256color", 256, true},
        {"xterm", 8, true},
        {"linux", 8, true},
        {"screen", 8, false},
        {"tmux-256color", 256, false},
        {"alacritty", 256, true},
        {"vt100", -1, false},
    };
    for (const Case& c : cases) {
        // With all three places null, the lookup is left to the system's own folders, so the
        // result depends on the entries installed there.
        TerminfoColours read = readTerminfo(c.term, nullptr, nullptr, nullptr);
        // Checked apart from the colours: vt100 is found and yet has -1, so a missing entry and
        // one without colours stay distinct.
        EXPECT_TRUE(read.found) << c.term;
        EXPECT_EQ(read.colours, c.colours) << c.term;
        EXPECT_EQ(read.backColourErase, c.backColourErase) << c.term;
    }
}
