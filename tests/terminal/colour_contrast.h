// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <algorithm>
#include <cmath>

namespace terminal_test {

// A colour as a terminal shows it, 0 to 255 a channel.
struct Rgb {
    int red, green, blue;
};

inline bool operator==(const Rgb& a, const Rgb& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

inline double relativeLuminance(Rgb colour) {
    auto linear = [](int value) {
        double part = value / 255.0;
        return part <= 0.03928 ? part / 12.92 : std::pow((part + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
           0.0722 * linear(colour.blue);
}

// The contrast ratio of two colours, 1 to 21.
inline double contrast(Rgb a, Rgb b) {
    double lighter = std::max(relativeLuminance(a), relativeLuminance(b));
    double darker = std::min(relativeLuminance(a), relativeLuminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

} // namespace terminal_test
