#include "cp1252.h"

#include <QList>

#include <algorithm>
#include <array>

namespace {

// The characters of bytes 0x80 to 0x9F; the five bytes that Windows-1252
// leaves undefined stand for the control character of the same number, as
// Windows itself decodes them, so that they survive a round trip.
constexpr std::array<char16_t, 32> HighControlRange = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

constexpr unsigned RangeStart = 0x80;
constexpr unsigned RangeEnd = 0xA0;

char EncodeCharacter(char32_t c)
{
    if (c < RangeStart || (c >= RangeEnd && c <= 0xFF))
        return static_cast<char>(c);
    const auto it = std::find(HighControlRange.begin(), HighControlRange.end(), c);
    if (it == HighControlRange.end())
        return '?';
    return static_cast<char>(RangeStart + (it - HighControlRange.begin()));
}

} // namespace

QString FromCp1252(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        const bool mapped = u >= RangeStart && u < RangeEnd;
        text.append(QChar(mapped ? HighControlRange[u - RangeStart] : char16_t(u)));
    }
    return text;
}

std::string ToCp1252(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    for (const char32_t c : text.toUcs4())
        bytes += EncodeCharacter(c);
    return bytes;
}
