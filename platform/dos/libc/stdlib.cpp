// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdlib>

#include "platform/dos/dos_services.h"
#include "platform/dos/libc/runtime.h"
#include <cstdint>
#include <cstring>

// Set by the start-up code: the heap from the top of the stack to the end of the
// program's memory block.
extern "C" uint32_t dosHeapStart;
// prepareHeap lowers this to the end of the last block, which is where the walks over the blocks
// stop.
extern "C" uint32_t dosHeapEnd;

namespace {

// Every block, used or free, starts with this header; blocks follow each
// other without gaps from the start of the heap to its end.
struct BlockHeader {
    uint32_t size; // of the whole block, header included
    // Together with size this makes the header 8 bytes, a multiple of alignment, so that a block
    // and its contents share the same alignment.
    uint32_t used;
};

constexpr uint32_t alignment = 8;
// A remainder below 24 bytes is left with the block handed out instead of becoming a tiny free
// block.
constexpr uint32_t smallestSplit = sizeof(BlockHeader) + 16;

bool heapReady = false;

BlockHeader* firstBlock() {
    return reinterpret_cast<BlockHeader*>(dosHeapStart);
}
BlockHeader* nextBlock(BlockHeader* block) {
    return reinterpret_cast<BlockHeader*>(reinterpret_cast<uint8_t*>(block) + block->size);
}
bool isEnd(BlockHeader* block) {
    return reinterpret_cast<uint32_t>(block) >= dosHeapEnd;
}

// Runs at the first malloc and makes the heap a single free block. A start of 1000 and an end of
// 1103 give a size of 96 and an end of 1096. A region too small for a block becomes empty, so
// every malloc returns null.
void prepareHeap() {
    heapReady = true;
    if (dosHeapEnd < dosHeapStart + smallestSplit) {
        dosHeapEnd = dosHeapStart;
        return;
    }
    BlockHeader* block = firstBlock();
    block->size = (dosHeapEnd - dosHeapStart) & ~(alignment - 1);
    block->used = 0;
    dosHeapEnd = dosHeapStart + block->size;
}

void joinFreeNeighbours() {
    for (BlockHeader* block = firstBlock(); !isEnd(block); block = nextBlock(block)) {
        if (block->used)
            continue;
        // The next block is found anew from the grown size, so a whole run merges in one pass:
        // free blocks of 24, 32 and 40 become one of 96.
        for (BlockHeader* next = nextBlock(block); !isEnd(next) && !next->used;
             next = nextBlock(block))
            block->size += next->size;
    }
}

constexpr int exitHandlerCapacity = 64;

struct ExitHandler {
    void (*plain)();
    void (*withArgument)(void*);
    void* argument;
};

ExitHandler exitHandlers[exitHandlerCapacity];
int exitHandlerCount = 0;

} // namespace

// One of the two functions must be set; exit looks at plain first and otherwise calls
// withArgument. A full list gives -1.
int registerExitHandler(void (*plain)(), void (*withArgument)(void*), void* argument) {
    if (exitHandlerCount == exitHandlerCapacity)
        return -1;
    exitHandlers[exitHandlerCount++] = {plain, withArgument, argument};
    return 0;
}

extern "C" {

void* malloc(size_t size) {
    if (!heapReady)
        prepareHeap();
    // Refusing sizes beyond the heap also keeps the rounding below from wrapping round to a small
    // number.
    if (size == 0 || size > dosHeapEnd - dosHeapStart)
        return nullptr;
    // Adds the header and rounds up to 8: a request for 20 bytes needs a block of 32.
    uint32_t needed = (size + sizeof(BlockHeader) + alignment - 1) & ~(alignment - 1);
    for (BlockHeader* block = firstBlock(); !isEnd(block); block = nextBlock(block)) {
        if (block->used || block->size < needed)
            continue;
        // First fit, split where worthwhile: with 32 needed, a block of 64 leaves a free one of
        // 32, but a block of 48 is handed out whole. The rest takes its size before the block's
        // own is cut, as it is derived from it.
        if (block->size - needed >= smallestSplit) {
            auto* rest = reinterpret_cast<BlockHeader*>(reinterpret_cast<uint8_t*>(block) + needed);
            rest->size = block->size - needed;
            rest->used = 0;
            block->size = needed;
        }
        block->used = 1;
        return block + 1;
    }
    return nullptr;
}

void free(void* pointer) {
    if (pointer == nullptr)
        return;
    // The header lies directly before the pointer, so only a pointer that malloc gave, and that is
    // still in use, may come here.
    static_cast<BlockHeader*>(pointer)[-1].used = 0;
    joinFreeNeighbours();
}

void* calloc(size_t count, size_t size) {
    // Catches a product that would wrap: 65536 times 65536 is 0 in 32 bits, but 65536 exceeds
    // 4294967295 / 65536 = 65535.
    if (size != 0 && count > static_cast<size_t>(-1) / size)
        return nullptr;
    void* block = malloc(count * size);
    if (block != nullptr)
        memset(block, 0, count * size);
    return block;
}

void* realloc(void* pointer, size_t size) {
    if (pointer == nullptr)
        return malloc(size);
    if (size == 0) {
        free(pointer);
        return nullptr;
    }
    // The block's real room, rounding included: malloc(20) leaves 24 bytes, so growing to 24 keeps
    // the pointer. Shrinking gives nothing back.
    size_t old = static_cast<BlockHeader*>(pointer)[-1].size - sizeof(BlockHeader);
    if (old >= size)
        return pointer;
    void* grown = malloc(size);
    // The old block is untouched and still belongs to the caller.
    if (grown == nullptr)
        return nullptr;
    memcpy(grown, pointer, old);
    free(pointer);
    return grown;
}

int atexit(void (*function)()) {
    return registerExitHandler(function, nullptr, nullptr);
}

void exit(int status) {
    while (exitHandlerCount > 0) {
        // The count drops before the call, so a handler that calls exit is not run twice, and one
        // registered by a handler still gets its turn. Streams close afterwards, which lets
        // handlers write.
        ExitHandler handler = exitHandlers[--exitHandlerCount];
        if (handler.plain != nullptr)
            handler.plain();
        else
            handler.withArgument(handler.argument);
    }
    closeAllStreams();
    dos::terminate(static_cast<uint8_t>(status));
}

// Skips the exit handlers but still flushes and closes the streams.
void abort() {
    closeAllStreams();
    dos::terminate(3);
}

int abs(int value) {
    return value < 0 ? -value : value;
}
long labs(long value) {
    return value < 0 ? -value : value;
}

unsigned long strtoul(const char* text, char** end, int base) {
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    if (*p == '+')
        ++p;
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        // The 0 of an octal number is left in place as a digit, so that "0" alone counts as a
        // number.
        base = p[0] == '0' ? 8 : 10;
    }
    unsigned long value = 0;
    const char* digits = p;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'z')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'Z')
            digit = *p - 'A' + 10;
        else
            break;
        // Ends the number at a digit outside the base: "129" in base 8 gives 10 and stops at the
        // 9.
        if (digit >= base)
            break;
        value = value * static_cast<unsigned long>(base) + static_cast<unsigned long>(digit);
    }
    if (end != nullptr)
        *end = const_cast<char*>(p == digits ? text : p);
    return value;
}

long strtol(const char* text, char** end, int base) {
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (negative)
        ++p;
    char* stop;
    auto value = static_cast<long>(strtoul(p, &stop, base));
    // No digits after the sign means no number, so end goes back to the very start, before blanks
    // and sign. For "-12x" it points at the x and the result is -12.
    if (end != nullptr)
        *end = stop == p ? const_cast<char*>(text) : stop;
    return negative ? -value : value;
}

} // extern "C"
