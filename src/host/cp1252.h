// The window's texts and the core's bytes: Windows-1252, one byte per
// character.
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

QString FromCp1252(std::string_view bytes);
// A character that Windows-1252 cannot hold becomes "?".
std::string ToCp1252(const QString& text);
// The first character of the text that ToCp1252 gives as "?"; empty when it
// keeps them all.
std::optional<char32_t> LostCharacter(const QString& text);
