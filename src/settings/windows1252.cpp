/*
 * Converts texts among Windows-1252, UTF-8 and UTF-16, one character at a time by way of its code
 * point. The TakeCharacter overloads decode the front of a view and shorten it, so the loops run
 * until the view is empty; the Append functions encode. What Windows-1252 cannot hold becomes "?"
 * there, while malformed input becomes U+FFFD on the way between UTF-8 and UTF-16.
 */
#include "windows1252.h"

#include <algorithm>
#include <array>

namespace kv73 {

namespace {

// The characters of bytes 0x80 to 0x9F.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The bytes that go through the table, RangeEnd being the first one past it; every other byte
// equals its code point.
constexpr char32_t RangeStart = 0x80;
constexpr char32_t RangeEnd = 0xA0;
constexpr char Unmappable = '?';

// The length of the UTF-8 sequence that starts with `lead`, or 0.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they count as malformed, like a
    // continuation byte without a lead.
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Decodes one character at the front of `s` and removes it; empty for a
// malformed sequence, of which one byte is removed.
std::optional<char32_t> TakeCharacter(std::string_view& s)
{
    const auto lead = static_cast<unsigned char>(s.front());
    const int length = SequenceLength(lead);
    // Only the lead is dropped when the text ends too early, so each byte left over is then judged
    // by itself: 0xE2 0x82 at the end counts as two malformed bytes.
    if (length == 0 || static_cast<std::size_t>(length) > s.size()) {
        s.remove_prefix(1);
        return std::nullopt;
    }
    // The mask keeps the lead's own bits. For 0xE2 0x82 0xAC the length is 3 and the mask 0x0F,
    // which leaves 2; the loop then makes 0x82 and 0x20AC of it, the "€".
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(s[static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            s.remove_prefix(1);
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Indexed by length: the least code point that needs so many bytes. 0xE0 0x80 0x80 decodes to
    // 0, below 0x800, and is refused as overlong.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        s.remove_prefix(1);
        return std::nullopt;
    }
    s.remove_prefix(static_cast<std::size_t>(length));
    return c;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates must not come in, as they have no UTF-8 form. "å" (U+00E5) takes the two-byte
    // branch and gives 0xC3 0xA5.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    // U+1F600 leaves 0xF600 here; its upper ten bits give 0xD83D and its lower ten 0xDE00.
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

// Decodes one character at the front of `s` and removes it: a surrogate
// pair, or a single unit (a lone surrogate standing for itself).
char32_t TakeCharacter(std::u16string_view& s)
{
    const char32_t first = s.front();
    // The size is tested before s[1] is read, so a high surrogate at the end is taken alone.
    const bool pair = first >= 0xD800 && first < 0xDC00 && s.size() > 1 && s[1] >= 0xDC00 && s[1] < 0xE000;
    if (!pair) {
        s.remove_prefix(1);
        return first;
    }
    const char32_t c = 0x10000 + ((first - 0xD800) << 10) + (s[1] - 0xDC00);
    s.remove_prefix(2);
    return c;
}

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c < 0xE000;
}

} // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte)
{
    if (byte >= RangeStart && byte < RangeEnd)
        return HighControlRange[byte - RangeStart];
    return byte;
}

std::optional<std::uint8_t> UnicodeToCp1252(char32_t character)
{
    // U+0080 to U+009F are held back for the table, which has five of them; the others, such as
    // U+0080, have no byte.
    if (character < RangeStart || (character >= RangeEnd && character <= 0xFF))
        return static_cast<std::uint8_t>(character);
    const auto it = std::find(HighControlRange.begin(), HighControlRange.end(), character);
    if (it == HighControlRange.end())
        return std::nullopt;
    return static_cast<std::uint8_t>(RangeStart + (it - HighControlRange.begin()));
}

std::string Utf8ToCp1252(std::string_view utf8, int* unmappable)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    int lost = 0;
    while (!utf8.empty()) {
        const std::optional<char32_t> c = TakeCharacter(utf8);
        // A malformed byte and a character without a Windows-1252 byte are treated alike: one "?"
        // and one more in the count.
        const std::optional<std::uint8_t> byte = c ? UnicodeToCp1252(*c) : std::nullopt;
        bytes += byte ? static_cast<char>(*byte) : Unmappable;
        lost += byte ? 0 : 1;
    }
    if (unmappable)
        *unmappable = lost;
    return bytes;
}

std::optional<char32_t> FirstUnmappable(std::string_view utf8)
{
    while (!utf8.empty()) {
        const std::optional<char32_t> c = TakeCharacter(utf8);
        // Malformed bytes have no character to name, so U+FFFD is reported for them.
        if (!c)
            return U'\xFFFD';
        if (!UnicodeToCp1252(*c))
            return c;
    }
    return std::nullopt;
}

std::string Cp1252ToUtf8(std::string_view bytes)
{
    std::string utf8;
    // An estimate, not a limit: "€" takes three bytes, and the string grows if need be.
    utf8.reserve(bytes.size() * 2);
    for (const char b : bytes)
        AppendUtf8(utf8, Cp1252ToUnicode(static_cast<std::uint8_t>(b)));
    return utf8;
}

std::u16string Cp1252ToUtf16(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    // One unit is enough for each byte, as the table's largest entry is 0x2122.
    for (const char b : bytes)
        text += static_cast<char16_t>(Cp1252ToUnicode(static_cast<std::uint8_t>(b)));
    return text;
}

std::string Utf16ToCp1252(std::u16string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    while (!text.empty()) {
        // A surrogate pair is taken as one character and so gives one "?", not two.
        const std::optional<std::uint8_t> byte = UnicodeToCp1252(TakeCharacter(text));
        bytes += byte ? static_cast<char>(*byte) : Unmappable;
    }
    return bytes;
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string text;
    // Enough for any input, since no sequence gives more units than it has bytes: four bytes give
    // two.
    text.reserve(utf8.size());
    while (!utf8.empty())
        AppendUtf16(text, TakeCharacter(utf8).value_or(U'\xFFFD'));
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string utf8;
    utf8.reserve(text.size() * 2);
    while (!text.empty()) {
        const char32_t c = TakeCharacter(text);
        // TakeCharacter has joined the pairs already, so a surrogate seen here stands alone.
        AppendUtf8(utf8, IsSurrogate(c) ? U'\xFFFD' : c);
    }
    return utf8;
}

std::optional<char32_t> FirstUnmappable(std::u16string_view text)
{
    while (!text.empty()) {
        const char32_t c = TakeCharacter(text);
        // A lone surrogate has no byte either and is returned as it is, where the UTF-8 overload
        // reports U+FFFD for malformed input.
        if (!UnicodeToCp1252(c))
            return c;
    }
    return std::nullopt;
}

} // namespace kv73
