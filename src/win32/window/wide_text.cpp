/*
 * Converts text between wide strings and either Windows-1252 or UTF-8. The Windows-1252 pair works
 * on code points, joining and splitting surrogate pairs here and leaving the mapping to the shared
 * table functions, while the UTF-8 pair leaves the whole job to Windows. No state is kept between
 * calls.
 */
#include "wide_text.h"

#include "windows1252.h"

#include <windows.h>

using namespace kv73;

namespace {

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf16(std::wstring& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<wchar_t>(c);
        return;
    }
    // U+1F600 becomes 0xF600 here; its upper ten bits, 0x3D, give 0xD83D and its lower ten, 0x200,
    // give 0xDE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
}

// The code points of a UTF-16 text; a lone surrogate stands for itself.
template <typename Visit> void ForEachCodePoint(std::wstring_view text, Visit visit)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            visit(0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10)
                  + (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            // The low half has been used up with the high one, so it must not be visited again.
            ++i;
        } else {
            visit(static_cast<char32_t>(c));
        }
    }
}

} // namespace

std::wstring WideFromCp1252(std::string_view bytes)
{
    std::wstring text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        AppendUtf16(text, Cp1252ToUnicode(static_cast<std::uint8_t>(b)));
    return text;
}

std::string Cp1252FromWide(std::wstring_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    // Going by code point makes an unmapped surrogate pair one "?" instead of two.
    ForEachCodePoint(text, [&](char32_t c) {
        const auto mapped = UnicodeToCp1252(c);
        bytes += mapped ? static_cast<char>(*mapped) : '?';
    });
    return bytes;
}

std::wstring WideFromUtf8(std::string_view utf8)
{
    const int size = static_cast<int>(utf8.size());
    // The first call only measures. With an explicit size no NUL is counted, and for an empty
    // input it returns 0, so the result stays empty.
    std::wstring text(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, text.data(), static_cast<int>(text.size()));
    return text;
}

std::string Utf8FromWide(std::wstring_view text)
{
    const int size = static_cast<int>(text.size());
    std::string utf8(
        static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    // For CP_UTF8 the last two arguments have to be null, or the call fails.
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), static_cast<int>(utf8.size()), nullptr, nullptr);
    return utf8;
}
