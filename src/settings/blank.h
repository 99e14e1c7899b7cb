// A blank, wherever a text is trimmed (a port name, a number): a space or an
// ASCII control character. A profile's lines trim less (IsLineSpaceByte). Bytes above 0x7F are never
// blanks, so a trim cannot cut into a UTF-8 sequence.
#pragma once

#include <string_view>

namespace kv73 {

constexpr bool IsBlank(char32_t c)
{
    return c <= U' ' || c == U'\x7F';
}

// A control character: a blank other than the space, or a character of the
// C1 range (U+0080 to U+009F), which Windows-1252 gives its five undefined
// bytes.
constexpr bool IsControl(char32_t c)
{
    return (IsBlank(c) && c != U' ') || (c >= U'\x80' && c <= U'\x9F');
}

constexpr bool IsBlankByte(char c)
{
    return IsBlank(static_cast<unsigned char>(c));
}

constexpr std::string_view TrimLeftBlanks(std::string_view s)
{
    while (!s.empty() && IsBlankByte(s.front()))
        s.remove_prefix(1);
    return s;
}

constexpr std::string_view TrimRightBlanks(std::string_view s)
{
    while (!s.empty() && IsBlankByte(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr std::string_view TrimBlanks(std::string_view s)
{
    return TrimRightBlanks(TrimLeftBlanks(s));
}

// White space around a name or a value in a line of a profile: a space, a
// tab, VT or FF. Other control characters are no white space there: they
// stay in the text, where a download refuses them as anywhere else in it.
constexpr bool IsLineSpaceByte(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

constexpr std::string_view TrimLeftLineSpace(std::string_view s)
{
    while (!s.empty() && IsLineSpaceByte(s.front()))
        s.remove_prefix(1);
    return s;
}

constexpr std::string_view TrimRightLineSpace(std::string_view s)
{
    while (!s.empty() && IsLineSpaceByte(s.back()))
        s.remove_suffix(1);
    return s;
}

constexpr std::string_view TrimLineSpace(std::string_view s)
{
    return TrimRightLineSpace(TrimLeftLineSpace(s));
}

} // namespace kv73
