// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/dos/dos_services.h"
#include "platform/dos/interrupt.h"

#include <cstring>

namespace dos {
namespace {

// Carries out file, drive, search and exit requests by issuing INT 21h with registers loaded from
// a Registers value. Pointers are first turned into segment:offset pairs by farAddress;
// callWithDataAt lends DOS such a pair in DS:DX, while call leaves DS alone, and both turn the
// carry flag into true or false. Searches share one static transfer area, which DOS fills and
// takeFound decodes, so a findNext continues whichever findFirst ran last. A second piece of
// shared state, the kept output and its flag, collects text until it is written again or dropped.
constexpr uint32_t largestChunk = 0xFE00;
constexpr int findNameOffset = 0x1E;
constexpr int findAttributeOffset = 0x15;
constexpr int findTimeOffset = 0x16;
constexpr int findDateOffset = 0x18;
constexpr int findSizeOffset = 0x1A;

// Offsets 0 to 14h belong to DOS between a find-first and its find-next.
uint8_t diskTransferArea[128];

// The longest message kept is one line.
char keptOutput[160];
uint32_t keptOutputLength = 0;
bool keepingOutput = true;

// INT 21h with DS:DX = the far address; DS is put back before anything of the
// program's data is touched again. True when DOS reports no error (carry clear).
bool callWithDataAt(Registers& r, FarAddress address) {
    uint32_t carry;
    // Neither popw nor movw changes the flags, so sbbl still sees DOS's carry: it leaves 0 when
    // clear and all ones when set.
    __asm__ volatile("pushw %%ds\n\t"
                     "movw %w[segment], %%ds\n\t"
                     "int $0x21\n\t"
                     "popw %%ds\n\t"
                     "sbbl %[carry], %[carry]"
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "=d"(r.dx), [carry] "=r"(carry)
                     : [segment] "r"(address.segment), "d"(address.offset)
                     : "memory", "cc");
    return carry == 0;
}

// si: for a call that takes DS:SI, an offset into the data segment (DS as the
// program keeps it), so within its first 64 KB: static data.
bool call(Registers& r, uint16_t si = 0) {
    uint32_t carry;
    __asm__ volatile("int $0x21\n\t"
                     "sbbl %[carry], %[carry]"
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), [carry] "=r"(carry)
                     : "S"(static_cast<uint32_t>(si))
                     : "memory", "cc");
    return carry == 0;
}

// Set anew before each search call, so that a search never depends on which transfer area was
// current before.
void useOwnDiskTransferArea() {
    Registers r{0x1A00, 0, 0, 0};
    callWithDataAt(r, farAddress(diskTransferArea));
}

// The low byte comes first: bytes 34h, 12h give 1234h.
uint16_t wordAt(int offset) {
    return static_cast<uint16_t>(diskTransferArea[offset] | diskTransferArea[offset + 1] << 8);
}

void takeFound(FoundFile& found) {
    found.attributes = diskTransferArea[findAttributeOffset];
    found.time = wordAt(findTimeOffset);
    found.date = wordAt(findDateOffset);
    found.size = static_cast<uint32_t>(diskTransferArea[findSizeOffset]) |
                 static_cast<uint32_t>(diskTransferArea[findSizeOffset + 1]) << 8 |
                 static_cast<uint32_t>(diskTransferArea[findSizeOffset + 2]) << 16 |
                 static_cast<uint32_t>(diskTransferArea[findSizeOffset + 3]) << 24;
    int i = 0;
    // Stops at 12 characters even without a NUL, which leaves the last of name's 13 bytes for the
    // terminator.
    for (; i < 12 && diskTransferArea[findNameOffset + i] != 0; ++i)
        found.name[i] = static_cast<char>(diskTransferArea[findNameOffset + i]);
    found.name[i] = '\0';
}

} // namespace

uint32_t linearAddress(const void* pointer) {
    return static_cast<uint32_t>(dosDataSegment) * 16 + reinterpret_cast<uint32_t>(pointer);
}

// The offset is always 0 to 15: linear 12345h becomes 1234:0005. The address must lie below 1 MB,
// or the segment loses its high bits.
FarAddress farAddress(const void* pointer) {
    uint32_t linear = linearAddress(pointer);
    return {static_cast<uint16_t>(linear >> 4), static_cast<uint16_t>(linear & 0xF)};
}

// For an address below the data segment the subtraction wraps, and adding the segment's base wraps
// it back: with segment 1000h, linear 400h gives FFFF0400h.
void* pointerToLinear(uint32_t linear) {
    return reinterpret_cast<void*>(linear - static_cast<uint32_t>(dosDataSegment) * 16);
}

int openFile(const char* name, uint8_t mode) {
    Registers r{static_cast<uint16_t>(0x3D00 | mode), 0, 0, 0};
    return callWithDataAt(r, farAddress(name)) ? r.ax : -1;
}

// An existing file of that name is cut to length 0, where createNewFile would fail.
int createFile(const char* name) {
    Registers r{0x3C00, 0, 0, 0};
    return callWithDataAt(r, farAddress(name)) ? r.ax : -1;
}

int createNewFile(const char* name) {
    Registers r{0x5B00, 0, 0, 0};
    return callWithDataAt(r, farAddress(name)) ? r.ax : -1;
}

namespace {

// DOS moves at most 64 KB at a time from one segment:offset, so a longer block
// goes in chunks, each from its own rebuilt address. Reading (3Fh) and writing
// (40h) take the same registers.
int32_t transferInChunks(uint16_t function, int handle, const uint8_t* bytes, uint32_t count) {
    uint32_t done = 0;
    // A count of 0 makes no DOS call and returns 0. This matters for writing, since DOS takes a
    // write of 0 bytes as an order to cut or extend the file to the current position.
    while (done < count) {
        // With an offset of at most 0Fh, a full chunk ends by FE0Fh and cannot wrap in its
        // segment. A count of 10000h goes as FE00h, then 200h.
        uint32_t chunk = count - done < largestChunk ? count - done : largestChunk;
        Registers r{function, static_cast<uint16_t>(handle), static_cast<uint16_t>(chunk), 0};
        // An error after some chunks went through returns the bytes moved so far, so callers must
        // compare the result with count, not just test for -1.
        if (!callWithDataAt(r, farAddress(bytes + done)))
            return done == 0 ? -1 : static_cast<int32_t>(done);
        done += r.ax;
        // Fewer bytes than asked means the end of the file or a full disk; another call would gain
        // nothing.
        if (r.ax < chunk)
            break;
    }
    return static_cast<int32_t>(done);
}

} // namespace

int32_t readFile(int handle, void* buffer, uint32_t count) {
    return transferInChunks(0x3F00, handle, static_cast<const uint8_t*>(buffer), count);
}

int32_t writeFile(int handle, const void* buffer, uint32_t count) {
    return transferInChunks(0x4000, handle, static_cast<const uint8_t*>(buffer), count);
}

// CX:DX takes the offset and DX:AX returns the new position. Offset 617 goes as 0 and 269h; -2
// goes as FFFFh and FFFEh.
int32_t seekFile(int handle, int32_t offset, uint8_t origin) {
    auto position = static_cast<uint32_t>(offset);
    Registers r{static_cast<uint16_t>(0x4200 | origin), static_cast<uint16_t>(handle),
                static_cast<uint16_t>(position >> 16), static_cast<uint16_t>(position & 0xFFFF)};
    if (!call(r))
        return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(r.dx) << 16 | r.ax);
}

bool closeFile(int handle) {
    Registers r{0x3E00, static_cast<uint16_t>(handle), 0, 0};
    return call(r);
}

namespace {

constexpr uint16_t firstVersionWithCommit = 0x031E; // 3.30

// AH=30h: the major version in the high byte, the minor in the low byte.
uint16_t dosVersion() {
    Registers r{0x3000, 0, 0, 0};
    call(r);
    // DOS puts the major version in AL and the minor in AH. Swapping them lets versions compare as
    // plain numbers: 1E03h becomes 031Eh.
    return static_cast<uint16_t>((r.ax & 0xFF) << 8 | r.ax >> 8);
}

} // namespace

// Before DOS 3.3 there is no commit call; closing a duplicate of the handle
// writes the file's buffers and its directory entry just the same.
bool commitFile(int handle) {
    static const uint16_t version = dosVersion();
    if (version >= firstVersionWithCommit) {
        Registers r{0x6800, static_cast<uint16_t>(handle), 0, 0};
        return call(r);
    }
    Registers duplicate{0x4500, static_cast<uint16_t>(handle), 0, 0};
    // AX is a handle only if the duplication succeeded, hence the order. Closing the duplicate
    // leaves the caller's handle open.
    return call(duplicate) && closeFile(duplicate.ax);
}

int getFileAttributes(const char* name) {
    Registers r{0x4300, 0, 0, 0};
    return callWithDataAt(r, farAddress(name)) ? r.cx : -1;
}

// Replaces the whole attribute byte, so bits to be kept must be passed in again.
bool setFileAttributes(const char* name, uint8_t attributes) {
    Registers r{0x4301, 0, attributes, 0};
    return callWithDataAt(r, farAddress(name));
}

bool deleteFile(const char* name) {
    Registers r{0x4100, 0, 0, 0};
    return callWithDataAt(r, farAddress(name));
}

// DS:DX the old name, ES:DI the new one.
bool renameFile(const char* from, const char* to) {
    FarAddress source = farAddress(from);
    FarAddress target = farAddress(to);
    uint32_t ax = 0x5600;
    uint32_t carry;
    // Two names need both DS and ES, which callWithDataAt cannot supply. The pops reverse the
    // pushes and come before any further use of the program's data.
    __asm__ volatile("pushw %%ds\n\t"
                     "pushw %%es\n\t"
                     "movw %w[targetSegment], %%es\n\t"
                     "movw %w[sourceSegment], %%ds\n\t"
                     "int $0x21\n\t"
                     "popw %%es\n\t"
                     "popw %%ds\n\t"
                     "sbbl %[carry], %[carry]"
                     : "+a"(ax), [carry] "=&r"(carry)
                     : [sourceSegment] "r"(source.segment), [targetSegment] "r"(target.segment),
                       "d"(source.offset), "D"(static_cast<uint32_t>(target.offset))
                     : "memory", "cc");
    return carry == 0;
}

uint8_t currentDrive() {
    Registers r{0x1900, 0, 0, 0};
    call(r);
    return static_cast<uint8_t>(r.ax);
}

void selectDrive(uint8_t drive) {
    Registers r{0x0E00, 0, 0, drive};
    call(r);
}

bool currentDirectory(uint8_t drive, char* directory) {
    // This call counts drives from 1 for A:, with 0 for the current one, so drive 2 (C:) is passed
    // as 3.
    Registers r{0x4700, 0, 0, static_cast<uint16_t>(drive + 1)};
    // The cast keeps 16 bits: a buffer beyond the first 64 KB of the data segment would have DOS
    // write to the wrong place.
    return call(r, static_cast<uint16_t>(reinterpret_cast<uint32_t>(directory)));
}

bool changeDirectory(const char* path) {
    Registers r{0x3B00, 0, 0, 0};
    return callWithDataAt(r, farAddress(path));
}

bool findFirst(const char* pattern, uint16_t attributes, FoundFile& found) {
    useOwnDiskTransferArea();
    Registers r{0x4E00, 0, attributes, 0};
    if (!callWithDataAt(r, farAddress(pattern)))
        return false;
    takeFound(found);
    return true;
}

bool findNext(FoundFile& found) {
    useOwnDiskTransferArea();
    Registers r{0x4F00, 0, 0, 0};
    // The end of the matches and a failure both give false, and found is then left untouched.
    if (!call(r))
        return false;
    takeFound(found);
    return true;
}

void keepOutput(const char* bytes, uint32_t count) {
    // A write is kept whole or not at all. With 150 bytes held, 12 more are dropped, yet a later
    // 10 still fit. The length never exceeds the buffer, so the subtraction cannot wrap.
    if (!keepingOutput || count > sizeof keptOutput - keptOutputLength)
        return;
    memcpy(keptOutput + keptOutputLength, bytes, count);
    keptOutputLength += count;
}

void startKeepingOutput() {
    keepingOutput = true;
    keptOutputLength = 0;
}

void stopKeepingOutput() {
    keepingOutput = false;
    keptOutputLength = 0;
}

void writeKeptOutputAgain() {
    if (!keepingOutput)
        return;
    // Cleared first, so that a second call writes nothing.
    keepingOutput = false;
    writeFile(standardOutputHandle, keptOutput, keptOutputLength);
}

int32_t deviceInformation(int handle) {
    Registers r{0x4400, static_cast<uint16_t>(handle), 0, 0};
    return call(r) ? r.dx : -1;
}

uint32_t interruptVector(uint8_t number) {
    uint16_t segment;
    uint16_t offset;
    // DOS returns the segment in ES, which is copied out before the program's own ES is restored.
    __asm__ volatile("pushw %%es\n\t"
                     "int $0x21\n\t"
                     "movw %%es, %w[segment]\n\t"
                     "popw %%es"
                     : [segment] "=r"(segment), "=b"(offset)
                     : "a"(static_cast<uint16_t>(0x3500 | number))
                     : "memory", "cc");
    return static_cast<uint32_t>(segment) << 16 | offset;
}

void terminate(uint8_t status) {
    // Must come before the exit call: DOS then frees the program's memory, and a vector still
    // pointing there would run whatever is loaded next.
    dosRestoreInterruptVectors();
    __asm__ volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | status)) : "memory");
    __builtin_unreachable();
}

} // namespace dos
