// The window's edge between the core's texts and Windows' wide strings. The
// core keeps Windows-1252 bytes; the layout's texts and file names are UTF-8.
// None of it depends on the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

std::wstring WideFromCp1252(std::string_view bytes);
// A character with no Windows-1252 byte becomes "?".
std::string Cp1252FromWide(std::wstring_view text);

std::wstring WideFromUtf8(std::string_view utf8);
std::string Utf8FromWide(std::wstring_view text);
