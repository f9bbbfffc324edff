// SPDX-License-Identifier: GPL-2.0-or-later
// The C library and the machine services of the DOS build, run in DOS: block
// routines and the heap above 64 KB, formatting, files through DOS handles,
// the ordinary-file search, standard output, the tick count, and the order of
// start-up and exit.
#include "platform/console.h"
#include "platform/dos/dos_services.h"
#include "platform/files.h"
#include "platform/timer.h"
#include "test_log.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Starts at zero and is set to 42 only by the witness's constructor, so main can tell whether that
// constructor has already run.
int constructedBeforeMain = 0;

struct StartupWitness {
    StartupWitness() { constructedBeforeMain = 42; }
    ~StartupWitness() { logLine("EXIT destructor"); }
};
// Built before main registers atExitHandler, so at exit the handler's line is logged first and the
// destructor's line after it.
StartupWitness witness;

void atExitHandler() {
    logLine("EXIT atexit");
}

struct Block {
    uint8_t bytes[300];
};

// Expects the pattern that fill() writes for the same seed: byte i is (i * 7 + seed) modulo 256,
// so seed 3 begins 3, 10, 17. As 7 is odd, any 256 neighbouring bytes all differ.
bool filled(const uint8_t* bytes, uint32_t count, uint32_t seed) {
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes[i] != static_cast<uint8_t>((i * 7 + seed) & 0xFF))
            return false;
    }
    return true;
}

void fill(uint8_t* bytes, uint32_t count, uint32_t seed) {
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>((i * 7 + seed) & 0xFF);
}

void testBlockRoutinesAboveSixtyFourKilobytes() {
    auto* a = static_cast<uint8_t*>(malloc(70000));
    auto* b = static_cast<uint8_t*>(malloc(70000));
    check(a != nullptr && b != nullptr, "malloc gives blocks of more than 64 KB");
    if (a == nullptr || b == nullptr)
        return;
    // The first block alone is longer than 64 KB, so a block placed after it has to begin beyond
    // offset 10000h.
    check(reinterpret_cast<uint32_t>(b) >= 0x10000, "the second block lies above DS:10000h");
    fill(a, 70000, 3);
    memcpy(b, a, 70000);
    check(filled(b, 70000, 3), "memcpy moves 70000 bytes in the heap");
    // Leaves the first and the last byte of the block untouched as guards, so that writing one
    // byte too many on either side is noticed.
    memset(b + 1, 0xA5, 69998);
    check(b[0] == a[0] && b[1] == 0xA5 && b[69998] == 0xA5 && b[69999] == a[69999],
          "memset fills exactly its range");
    // Both blocks begin with 3, but the second byte is 10 in one and A5h in the other: equal over
    // one byte, different over two.
    check(memcmp(a, b, 1) == 0 && memcmp(a, b, 2) != 0, "memcmp");
    fill(a, 70000, 5);
    // The target starts three bytes into the source. A plain forward copy would overwrite bytes
    // before reading them and repeat the first three, so the move has to work from the end.
    memmove(a + 3, a, 60000);
    check(a[3] == static_cast<uint8_t>(5) && filled(a + 3, 60000, 5),
          "memmove overlapping upwards");
    // The opposite overlap, where copying from the end would do the damage. It brings the pattern
    // back to the start of the block.
    memmove(a, a + 3, 60000);
    check(filled(a, 60000, 5), "memmove overlapping downwards");

    auto* low = new Block;
    // Offset 65000 leaves room for the 300 bytes within the 70000 of b. The assignment below is a
    // copy the compiler may carry out itself instead of calling memcpy.
    auto* high = reinterpret_cast<Block*>(b + 65000);
    fill(low->bytes, sizeof low->bytes, 9);
    *high = *low;
    check(filled(high->bytes, sizeof high->bytes, 9), "a structure copy lands above 64 KB");
    delete low;
    free(a);
    free(b);

    void* big = malloc(200000);
    check(big != nullptr, "freed blocks join into one of 200000 bytes");
    free(big);
    check(malloc(0x7FFFFFF0) == nullptr, "an impossible request gives a null pointer");
    int* many = new (std::nothrow) int[1000];
    check(many != nullptr, "new[]");
    delete[] many;
}

void testStrings() {
    char text[32];
    strcpy(text, "DRAV_");
    strcat(text, "001.SAV");
    check(strlen(text) == 12 && strcmp(text, "DRAV_001.SAV") == 0, "strcpy strcat strlen strcmp");
    check(strncmp("ABC", "ABD", 2) == 0 && strncmp("ABC", "ABD", 3) < 0, "strncmp");
    // In DRAV_001.SAV the underscore is at offset 4, the digits at 5 to 7, the dot at 8 and the S
    // at 9; the searches below rely on these offsets.
    check(strchr(text, '.') == text + 8 && strrchr(text, '_') == text + 4 &&
              strchr(text, 'x') == nullptr,
          "strchr strrchr");
    // As a signed char B0h would be negative and sort before the letter A, 41h.
    check(strcmp("\xB0", "A") > 0, "strcmp compares unsigned bytes");
    char padded[6];
    strncpy(padded, "ab", sizeof padded);
    check(memcmp(padded, "ab\0\0\0\0", 6) == 0, "strncpy pads with NULs");
    // A count of 9 covers offsets 0 to 8 and so stops just short of the S.
    check(memchr(text, 'S', 12) == text + 9 && memchr(text, 'S', 9) == nullptr, "memchr");
    // The result is the earliest character of the text found in the set, the 0 at offset 5,
    // although the dot is in the set too.
    check(strpbrk(text, "0.") == text + 5 && strpbrk(text, "*?") == nullptr, "strpbrk");
    char* end = nullptr;
    // Leading blanks are skipped and the end pointer stops at the first character that is not a
    // digit.
    check(strtoul(" 639 x", &end, 10) == 639 && *end == ' ' && strtol("-17", nullptr, 10) == -17,
          "strtoul strtol");
}

void testGrowingBlocks() {
    auto* zeros = static_cast<uint8_t*>(calloc(30000, 3));
    bool allZero = zeros != nullptr;
    // Testing allZero first keeps a null block from being read and ends the loop at the first byte
    // that is not zero.
    for (uint32_t i = 0; allZero && i < 90000; ++i)
        allZero = zeros[i] == 0;
    check(allZero, "calloc clears 90000 bytes");
    fill(zeros, 1000, 13);
    auto* grown = static_cast<uint8_t*>(realloc(zeros, 120000));
    check(grown != nullptr && filled(grown, 1000, 13), "realloc keeps the contents");
    free(grown);
}

void testFormatting() {
    char text[64];
    struct Case {
        const char* expected;
        int length;
    };
    snprintf(text, sizeof text, "DRAV_%03i.SAV", 7);
    check(strcmp(text, "DRAV_007.SAV") == 0, "snprintf %03i");
    snprintf(text, sizeof text, "%d|%5d|%-4d|%u|%x|%X|%c|%s|%.2s|%%", -12, 34, 5, 4000000000u, 255,
             0xBEEF, 'Q', "ok", "cut");
    check(strcmp(text, "-12|   34|5   |4000000000|ff|BEEF|Q|ok|cu|%") == 0, "snprintf conversions");
    // Size 6 leaves room for five characters and the NUL, yet the return value is the length of
    // the uncut text, 11.
    int length = snprintf(text, 6, "%s", "longer text");
    check(length == 11 && strcmp(text, "longe") == 0, "snprintf cuts and counts");
    // The smallest int is written as a subtraction because 2147483648 does not fit an int. The h
    // keeps 16 bits of 70000: 70000 - 65536 = 4464.
    snprintf(text, sizeof text, "%i %hd", -2147483647 - 1, 70000);
    check(strcmp(text, "-2147483648 4464") == 0, "snprintf extremes and h");
}

void testFiles() {
    auto* out = static_cast<uint8_t*>(malloc(100000));
    auto* in = static_cast<uint8_t*>(malloc(100000));
    if (!check(out != nullptr && in != nullptr, "buffers for the file test"))
        return;
    fill(out, 100000, 11);
    FILE* file = fopen("BIG.DAT", "wb");
    check(file != nullptr, "fopen wb creates");
    check(fwrite(out, 1, 100000, file) == 100000, "fwrite 100000 bytes from above 64 KB");
    check(fclose(file) == 0, "fclose");
    file = fopen("BIG.DAT", "rb");
    memset(in, 0, 100000);
    check(file != nullptr && fread(in, 1, 100000, file) == 100000 && filled(in, 100000, 11),
          "fread gives back the 100000 bytes");
    check(fread(in, 1, 10, file) == 0, "fread at the end gives 0");
    // Position 65541 is 5 beyond 64 KB, so an offset cut to 16 bits would seek to 5. fread counts
    // items, not bytes: three items of two bytes give 3 and fill in[0] to in[5].
    check(fseek(file, 65541, SEEK_SET) == 0 && fread(in, 2, 3, file) == 3 && in[0] == out[65541] &&
              in[5] == out[65546],
          "fseek beyond 64 KB then fread items");
    fclose(file);

    // Mode r+b opens an existing file without emptying it, so only the three bytes at 617 to 619
    // may change.
    file = fopen("BIG.DAT", "r+b");
    uint8_t patch[3] = {1, 2, 3};
    check(file != nullptr && fseek(file, 617, SEEK_SET) == 0 && fwrite(patch, 1, 3, file) == 3,
          "r+b writes in place");
    check(platform::commitFile(file), "commitFile");
    fclose(file);
    file = fopen("BIG.DAT", "rb");
    fread(in, 1, 100000, file);
    check(ftell(file) == 100000, "ftell");
    fclose(file);
    // Compares the stretches on both sides of the patch, 0 to 616 and 620 to the end, with the
    // data first written.
    bool onlyPatched = in[617] == 1 && in[618] == 2 && in[619] == 3 && memcmp(in, out, 617) == 0 &&
                       memcmp(in + 620, out + 620, 100000 - 620) == 0;
    check(onlyPatched, "r+b keeps the length and every other byte");

    check(fopen("MISSING.DAT", "rb") == nullptr, "fopen rb of a missing file fails");
    check(fopen("MISSING.DAT", "r+b") == nullptr, "fopen r+b does not create");
    // Opened once more to show that the failed r+b above did not leave an empty file behind.
    file = fopen("MISSING.DAT", "rb");
    check(file == nullptr, "and still nothing is there");

    FILE* handles[12];
    int opened = 0;
    // The count rises only after a successful open, so after the break it is exactly the number of
    // streams to close.
    for (; opened < 12; ++opened) {
        handles[opened] = fopen("BIG.DAT", "rb");
        if (handles[opened] == nullptr)
            break;
    }
    for (int i = 0; i < opened; ++i)
        fclose(handles[i]);
    check(opened >= 5, "several files open at once");
    file = fopen("BIG.DAT", "rb");
    check(file != nullptr, "streams are given back on close");
    fclose(file);
    free(out);
    free(in);
}

void testOrdinaryFileSearch() {
    // Room for a DOS name: eight characters, the dot, three more and the NUL.
    char found[13];
    check(platform::findOrdinaryFile("BIG.DAT", found, sizeof found) &&
              strcmp(found, "BIG.DAT") == 0,
          "findOrdinaryFile finds a file");
    check(platform::findOrdinaryFile("big.dat", found, sizeof found) &&
              strcmp(found, "BIG.DAT") == 0,
          "findOrdinaryFile gives the stored name");
    check(!platform::findOrdinaryFile("MISSING.DAT", found, sizeof found), "no missing file");
    check(!platform::findOrdinaryFile("ADIR", found, sizeof found), "a directory is no file");
    // BIG.DAT would match this pattern, so the search must turn wildcards away itself.
    check(!platform::findOrdinaryFile("*.DAT", found, sizeof found), "no wildcard");
}

void testConsoleAndTicks() {
    check(!platform::standardOutputIsTerminal(), "redirected standard output is no terminal");
    fputs("line one\nline two\n", stdout);
    printf("%s %d\n", "number", 5);
    fflush(stdout);
    uint32_t start = platform::tickCount();
    // The tests that ran earlier also count against these 100 ticks.
    check(start < 100, "ticks count from the program's start");
    uint32_t spins = 0;
    // The limit on spins keeps a tick count that stands still from hanging the run; the check
    // below then reports it.
    while (platform::tickCount() == start && spins < 50000000)
        ++spins;
    check(platform::tickCount() != start, "the tick count advances");
}

} // namespace

int main() {
    logLine("START LIBCTEST");
    check(constructedBeforeMain == 42, "objects of static lifetime are built before main");
    atexit(atExitHandler);
    testBlockRoutinesAboveSixtyFourKilobytes();
    testStrings();
    testGrowingBlocks();
    testFormatting();
    testFiles();
    // Needs the BIG.DAT that testFiles leaves behind, so it has to run after it.
    testOrdinaryFileSearch();
    testConsoleAndTicks();
    finishChecks("LIBCTEST");
    // Runs the exit handler and then the static destructors, so their two log lines follow the
    // result of the checks. The unusual status 3 shows whether an exit code reaches the caller.
    exit(3);
}
