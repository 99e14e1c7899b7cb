// Windows-1252, the code page of the unit's texts and of profile files: one
// byte per character. The five bytes that the code page leaves undefined
// stand for the control character of the same number, as Windows decodes
// them, so that every byte survives a round trip.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

char32_t Cp1252ToUnicode(std::uint8_t byte);
// Empty for a character that has no byte in the code page.
std::optional<std::uint8_t> UnicodeToCp1252(char32_t character);

// A character with no byte, and each byte of a malformed sequence, becomes
// "?"; `unmappable` (when given) counts them.
std::string Utf8ToCp1252(std::string_view utf8, int* unmappable = nullptr);
std::string Cp1252ToUtf8(std::string_view bytes);
// The first character that Utf8ToCp1252 gives as "?" (U+FFFD for a byte of a
// malformed sequence); empty when it keeps every character.
std::optional<char32_t> FirstUnmappable(std::string_view utf8);

// UTF-16, in which the windows hold their texts. A lone surrogate stands for
// itself: it has no Windows-1252 byte ("?" in bytes) and is U+FFFD in UTF-8;
// each byte of a malformed UTF-8 sequence becomes U+FFFD.
std::u16string Cp1252ToUtf16(std::string_view bytes);
std::string Utf16ToCp1252(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);
// The first character of `text` that Utf16ToCp1252 gives as "?"; empty when
// it keeps every character.
std::optional<char32_t> FirstUnmappable(std::u16string_view text);

} // namespace kv73
