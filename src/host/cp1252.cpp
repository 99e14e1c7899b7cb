/*
 * Converts between Qt strings and Windows-1252 bytes one character at a time, and finds the first
 * character that would be lost.
 */
#include "cp1252.h"

#include "windows1252.h"

#include <QList>

using namespace kv73;

QString FromCp1252(std::string_view bytes)
{
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size()));
    for (const char b : bytes)
        text.append(QChar(static_cast<char16_t>(Cp1252ToUnicode(static_cast<std::uint8_t>(b)))));
    return text;
}

std::string ToCp1252(const QString& text)
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(text.size()));
    // UCS-4 joins surrogate pairs, so an emoji becomes one "?" and not two.
    for (const char32_t c : text.toUcs4())
        bytes += static_cast<char>(UnicodeToCp1252(c).value_or('?'));
    return bytes;
}

std::optional<char32_t> LostCharacter(const QString& text)
{
    for (const char32_t c : text.toUcs4()) {
        if (!UnicodeToCp1252(c))
            return c;
    }
    return std::nullopt;
}
