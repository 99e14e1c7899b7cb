// What kv73ctl prints: tables for people, JSON for scripts. Texts come in as
// Windows-1252 and go out as UTF-8.
//
// Standard output is written whole or not at all: the first write that fails
// or falls short (a full disk, a closed stream) is kept, every later one
// fails with it, and main ends the run with it, as cat does.
#pragma once

#include "failure.h"
#include "json_value.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Windows-1252 bytes as UTF-8.
std::string Text(std::string_view cp1252);
// The text with each control character shown as "\x1B": what a file or a
// unit holds must not steer the terminal that shows it.
std::string Visible(std::string_view utf8);
// The text's length in UTF-16 units, as the columns of a table count it.
std::size_t Width(std::string_view utf8);
// The first `width` UTF-16 units of the text.
std::string Left(std::string_view utf8, std::size_t width);
// The text with spaces after it up to `width`.
std::string Padded(std::string_view utf8, std::size_t width);

// Columns padded to their widest cell, each cell Visible; the first row is
// the heading.
std::string Table(const std::vector<std::vector<std::string>>& rows);

// Whether standard error may carry the terminal's escape codes: a terminal,
// with TERM neither unset nor "dumb", and NO_COLOR unset or empty.
bool EscapeCodesAllowed();

void PrintOut(const std::string& text);
// Bytes as they are (a profile or an image written to standard output).
std::optional<kv73::Failure> WriteOut(std::string_view bytes);
void PrintError(const std::string& text);
void PrintJson(const JsonObject& object);
// The write to standard output that failed first; empty while all went out.
std::optional<kv73::Failure> OutputFailure();
