// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

// Letters matched either case: ASCII only, the C locale's, as typed keys,
// item names and the saves' file names are.
constexpr char lowerCase(char character) {
    return character >= 'A' && character <= 'Z' ? static_cast<char>(character - 'A' + 'a')
                                                : character;
}
