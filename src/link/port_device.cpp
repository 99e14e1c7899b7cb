/*
 * Maps a typed port name to the device path to open. PortDevice trims the name, lets ComNumber
 * recognise the "comN" form, and then applies the rule of the chosen system. A name that ComNumber
 * turns down is no error: it is handled like any other name.
 */
#include "port_device.h"

#include "blank.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kv73 {

namespace {

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// N of "comN", or nothing when the name is not of that form.
std::optional<unsigned> ComNumber(std::string_view name)
{
    constexpr std::string_view prefix = "com";
    // The size test comes first, so that the comparison stays inside the name and at least one
    // character is left for the number.
    if (name.size() <= prefix.size()
        || !std::equal(prefix.begin(), prefix.end(), name.begin(), [](char p, char c) { return p == Lower(c); }))
        return std::nullopt;
    const std::string_view digits = name.substr(prefix.size());
    // "com0" and "com01" stop here and become /dev/com0 and /dev/com01 on a POSIX system.
    if (digits.front() == '0' || !std::all_of(digits.begin(), digits.end(), IsAsciiDigit))
        return std::nullopt;
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A number too large for unsigned is reported as an error, so such a name also counts as an
    // ordinary one.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

} // namespace

std::string PortDevice(std::string_view name, PortSystem system)
{
    const std::string_view trimmed = TrimBlanks(name);
    if (trimmed.empty())
        return {};
    const std::optional<unsigned> com = ComNumber(trimmed);
    if (system == PortSystem::Windows)
        return com ? "\\\\.\\COM" + std::to_string(*com) : std::string(trimmed);
    // ComNumber never gives 0, so the subtraction cannot wrap.
    if (com)
        return "/dev/ttyS" + std::to_string(*com - 1);
    if (trimmed.front() == '/')
        return std::string(trimmed);
    return "/dev/" + std::string(trimmed);
}

} // namespace kv73
