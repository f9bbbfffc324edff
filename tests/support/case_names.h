// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>

// A parameterised case named by what it tries: the words of its `what`, in
// their own letter case, joined by underscores ("q, then Y": q_then_Y).
template <typename Case> std::string nameOfCase(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    bool wordEnded = false;
    for (const char* p = info.param.what; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p)) == 0) {
            wordEnded = !name.empty();
            continue;
        }
        if (wordEnded)
            name += '_';
        name += *p;
        wordEnded = false;
    }
    return name;
}
