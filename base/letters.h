// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstddef>

// Letters matched either case: ASCII only, the C locale's, as typed keys,
// item names and the saves' file names are.
constexpr char lowerCase(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}

// Whether the first length letters of a and b are the same in either case.
constexpr bool sameLetters(const char* a, const char* b, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (lowerCase(a[i]) != lowerCase(b[i]))
            return false;
    return true;
}
