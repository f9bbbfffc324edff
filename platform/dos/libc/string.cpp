// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstring>

#include <cstdint>

// Plain loops on purpose: the compiler's block instructions would address
// through 16-bit SI, DI and CX and so miss the heap above 64 KB.
extern "C" {

// Whole words go first, then the zero to three bytes left: 11 bytes are two words and three bytes.
// With destination at or below source, no store reaches source bytes still to be read, and memmove
// relies on this ascending order.
void* memcpy(void* destination, const void* source, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    for (; count >= 4; count -= 4, to += 4, from += 4)
        *reinterpret_cast<uint32_t*>(to) = *reinterpret_cast<const uint32_t*>(from);
    // Indexed, since a post-incremented byte copy becomes a single movsb.
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
    return destination;
}

void* memmove(void* destination, const void* source, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    const auto* from = static_cast<const uint8_t*>(source);
    // Copying upwards is right when destination starts at or below source, or at or past its end;
    // only a start inside the source needs the copy from the end.
    if (to <= from || to >= from + count)
        return memcpy(destination, source, count);
    while (count > 0) {
        // From the last byte down, each source byte is read before it is overwritten: moving 4
        // bytes up by 1 reads byte 3, then 2, 1 and 0.
        --count;
        to[count] = from[count];
    }
    return destination;
}

void* memset(void* destination, int value, size_t count) {
    auto* to = static_cast<uint8_t*>(destination);
    auto byte = static_cast<uint8_t>(value);
    // The byte repeated in all four places: ABh gives ABABABABh.
    uint32_t word = byte * 0x01010101u;
    for (; count >= 4; count -= 4, to += 4)
        *reinterpret_cast<uint32_t*>(to) = word;
    for (; count > 0; --count)
        *to++ = byte;
    return destination;
}

int memcmp(const void* a, const void* b, size_t count) {
    const auto* x = static_cast<const uint8_t*>(a);
    const auto* y = static_cast<const uint8_t*>(b);
    // Bytes compare unsigned, so 80h ranks above 7Fh; a count of 0 gives 0.
    for (; count > 0; --count, ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
    }
    return 0;
}

void* memchr(const void* block, int value, size_t count) {
    const auto* p = static_cast<const uint8_t*>(block);
    for (; count > 0; --count, ++p) {
        if (*p == static_cast<uint8_t>(value))
            return const_cast<uint8_t*>(p);
    }
    return nullptr;
}

size_t strlen(const char* text) {
    const char* end = text;
    while (*end != '\0')
        ++end;
    return static_cast<size_t>(end - text);
}

int strcmp(const char* a, const char* b) {
    // Stops at the first difference or the common end. "ab" against "abc" stops at a's NUL,
    // compares 0 with 'c' and gives -1.
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    auto x = static_cast<uint8_t>(*a);
    auto y = static_cast<uint8_t>(*b);
    return x == y ? 0 : (x < y ? -1 : 1);
}

int strncmp(const char* a, const char* b, size_t count) {
    for (; count > 0; --count, ++a, ++b) {
        auto x = static_cast<uint8_t>(*a);
        auto y = static_cast<uint8_t>(*b);
        if (x != y)
            return x < y ? -1 : 1;
        // The bytes are equal here, so both strings end together and nothing after the NUL is
        // read.
        if (x == 0)
            return 0;
    }
    return 0;
}

char* strcpy(char* destination, const char* source) {
    char* to = destination;
    while ((*to++ = *source++) != '\0') {
    }
    return destination;
}

char* strncpy(char* destination, const char* source, size_t count) {
    size_t i = 0;
    for (; i < count && source[i] != '\0'; ++i)
        destination[i] = source[i];
    // "abc" with a count of 5 gets two NULs; a source of count characters or more leaves no room
    // for one, and the result is unterminated.
    for (; i < count; ++i)
        destination[i] = '\0';
    return destination;
}

char* strcat(char* destination, const char* source) {
    // The copy starts on destination's old NUL, so the buffer must hold both lengths plus one.
    strcpy(destination + strlen(destination), source);
    return destination;
}

char* strchr(const char* text, int character) {
    auto wanted = static_cast<char>(character);
    for (;; ++text) {
        // Tested before the end, so that a search for '\0' finds the terminator.
        if (*text == wanted)
            return const_cast<char*>(text);
        if (*text == '\0')
            return nullptr;
    }
}

char* strrchr(const char* text, int character) {
    auto wanted = static_cast<char>(character);
    const char* last = nullptr;
    for (;; ++text) {
        if (*text == wanted)
            last = text;
        if (*text == '\0')
            return const_cast<char*>(last);
    }
}

char* strpbrk(const char* text, const char* set) {
    // Stops before the NUL is offered to strchr, which would find it as set's own terminator.
    for (; *text != '\0'; ++text) {
        if (strchr(set, *text) != nullptr)
            return const_cast<char*>(text);
    }
    return nullptr;
}

} // extern "C"
