// SPDX-License-Identifier: GPL-2.0-or-later
#include <cstdio>

#include <cstdint>

// snprintf for the conversions d i u x X c s and %, with the flags - 0 + and
// space, a width, a precision, and the length modifiers hh h l z (all values
// are at most 32 bits wide here).
namespace {

// Builds formatted text in a caller's buffer of limited size. vsnprintf walks the format once,
// copies plain characters and gathers the flags, width and precision of a conversion into a
// Conversion, which putNumber or putText turns into characters. Output::put goes on counting after
// the buffer is full, so the result is the length of the untruncated text. Arguments come from a
// single list in format order, so a star for width or precision has to be read before the value it
// applies to.
struct Output {
    char* buffer;
    size_t size;
    size_t length;

    // One place stays reserved for the terminator: with size 8, the characters at 0 to 6 are
    // stored and later ones are counted. Size 0 stores nothing, so buffer may then be null.
    void put(char c) {
        if (length + 1 < size)
            buffer[length] = c;
        ++length;
    }
    void repeat(char c, int count) {
        for (; count > 0; --count)
            put(c);
    }
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool plus = false;
    bool space = false;
    int width = 0;
    // Negative stands for no precision, which differs from 0: a zero value prints "0" without a
    // precision and nothing with precision 0.
    int precision = -1;
};

// Collects the digits lowest first and puts them out in reverse. A magnitude of 0 yields no digits
// here; its "0" comes from the minimum of one digit below.
void putNumber(Output& out, const Conversion& conversion, uint32_t magnitude, bool negative,
               unsigned base, bool capitals) {
    char digits[12];
    int count = 0;
    const char* set = capitals ? "0123456789ABCDEF" : "0123456789abcdef";
    while (magnitude != 0) {
        digits[count++] = set[magnitude % base];
        magnitude /= base;
    }
    int minimumDigits = conversion.precision < 0 ? 1 : conversion.precision;
    int zeros = count < minimumDigits ? minimumDigits - count : 0;
    char sign = negative ? '-' : (conversion.plus ? '+' : (conversion.space ? ' ' : '\0'));
    int total = count + zeros + (sign != '\0' ? 1 : 0);
    int padding = conversion.width > total ? conversion.width - total : 0;
    // Zero padding moves the padding behind the sign: "%05d" of -42 has total 3 and padding 2,
    // which gives "-0042". A left flag or a precision switches it off.
    if (conversion.zero && !conversion.left && conversion.precision < 0) {
        zeros += padding;
        padding = 0;
    }
    if (!conversion.left)
        out.repeat(' ', padding);
    if (sign != '\0')
        out.put(sign);
    out.repeat('0', zeros);
    while (count > 0)
        out.put(digits[--count]);
    if (conversion.left)
        out.repeat(' ', padding);
}

// The precision is tested after the character is read but ends the scan, and it cuts "(null)" as
// well.
void putText(Output& out, const Conversion& conversion, const char* text) {
    if (text == nullptr)
        text = "(null)";
    int length = 0;
    while (text[length] != '\0' && (conversion.precision < 0 || length < conversion.precision))
        ++length;
    int padding = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.repeat(' ', padding);
    for (int i = 0; i < length; ++i)
        out.put(text[i]);
    if (conversion.left)
        out.repeat(' ', padding);
}

// Without digits the count is 0, so "%.d" means precision 0. The list is taken by reference so
// that a star's argument is used up for the caller too.
int readCount(const char*& p, va_list& args) {
    if (*p == '*') {
        ++p;
        return va_arg(args, int);
    }
    int value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + (*p++ - '0');
    return value;
}

} // namespace

extern "C" int vsnprintf(char* buffer, size_t size, const char* format, va_list args) {
    Output out{buffer, size, 0};
    va_list list;
    va_copy(list, args);
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        Conversion conversion;
        for (;; ++p) {
            if (*p == '-')
                conversion.left = true;
            else if (*p == '0')
                conversion.zero = true;
            else if (*p == '+')
                conversion.plus = true;
            else if (*p == ' ')
                conversion.space = true;
            else
                break;
        }
        conversion.width = readCount(p, list);
        // A negative star width means left alignment in the positive width. A negative star
        // precision needs no such step, as it already reads as none.
        if (conversion.width < 0) {
            conversion.left = true;
            conversion.width = -conversion.width;
        }
        if (*p == '.') {
            ++p;
            conversion.precision = readCount(p, list);
        }
        int shortness = 0;
        while (*p == 'h' || *p == 'l' || *p == 'z') {
            if (*p == 'h')
                ++shortness;
            ++p;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            int32_t value = va_arg(list, int32_t);
            if (shortness == 1)
                value = static_cast<int16_t>(value);
            else if (shortness >= 2)
                value = static_cast<int8_t>(value);
            // Negating in unsigned arithmetic also holds for -2147483648, whose magnitude does not
            // fit in int32_t.
            uint32_t magnitude =
                value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            putNumber(out, conversion, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint32_t value = va_arg(list, uint32_t);
            if (shortness == 1)
                value = static_cast<uint16_t>(value);
            else if (shortness >= 2)
                value = static_cast<uint8_t>(value);
            putNumber(out, conversion, value, false, *p == 'u' ? 10 : 16, *p == 'X');
            break;
        }
        case 'c': {
            char text[2] = {static_cast<char>(va_arg(list, int)), '\0'};
            Conversion plain = conversion;
            plain.precision = 1;
            // putText would take a NUL character for the end of the text, so its padding is
            // written by hand.
            if (text[0] == '\0') {
                out.repeat(' ',
                           conversion.width > 1 && !conversion.left ? conversion.width - 1 : 0);
                out.put('\0');
                out.repeat(' ', conversion.width > 1 && conversion.left ? conversion.width - 1 : 0);
            } else {
                putText(out, plain, text);
            }
            break;
        }
        case 's':
            putText(out, conversion, va_arg(list, const char*));
            break;
        case '%':
            out.put('%');
            break;
        default:
            // The format ended inside a conversion. Stepping back lets the loop's increment land
            // on the terminator instead of passing it. Other unknown letters are dropped without
            // taking an argument.
            if (*p == '\0')
                --p;
            break;
        }
    }
    va_end(list);
    // Text that was cut ends in the last place: size 8 and length 10 put the terminator at 7.
    if (size > 0)
        buffer[out.length < size ? out.length : size - 1] = '\0';
    return static_cast<int>(out.length);
}

extern "C" int snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, size, format, args);
    va_end(args);
    return length;
}
