/*
 * Reads a number by stripping blanks, sign and prefix in that order and then adding up the digits.
 * The order matters: "-$10" is -16, while "$-10" is no number.
 */
#include "number.h"

#include <cstdint>

namespace kv73 {

namespace {

int DigitValue(char c, int base)
{
    int v = -1;
    if (c >= '0' && c <= '9')
        v = c - '0';
    else if (c >= 'a' && c <= 'f')
        v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        v = c - 'A' + 10;
    // The base decides last: "a" is 10 in base 16 and no digit in base 10.
    return v < base ? v : -1;
}

// Strips a hexadecimal prefix; returns the base of what is left.
int TakeBase(std::string_view& s)
{
    if (s.starts_with('$') || s.starts_with('x') || s.starts_with('X')) {
        s.remove_prefix(1);
        return 16;
    }
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        return 16;
    }
    return 10;
}

} // namespace

std::optional<std::int32_t> ParseNumber(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    const int base = TakeBase(s);
    // A sign or prefix with nothing behind it, such as "-" or "0x", ends here.
    if (s.empty())
        return std::nullopt;

    // The negative side reaches one further, so that -2147483648 is accepted.
    const std::int64_t limit = negative ? std::int64_t{INT32_MAX} + 1 : INT32_MAX;
    std::int64_t value = 0;
    for (char c : s) {
        const int d = DigitValue(c, base);
        if (d < 0)
            return std::nullopt;
        value = value * base + d;
        // Tested after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > limit)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace kv73
