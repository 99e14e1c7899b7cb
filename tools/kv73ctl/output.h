// What kv73ctl prints: tables for people, JSON for scripts. Texts come in as
// Windows-1252 and go out as UTF-8.
#pragma once

#include <QJsonObject>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

QString Text(std::string_view cp1252);

// Columns padded to their widest cell; the first row is the heading.
std::string Table(const std::vector<std::vector<QString>>& rows);

// Whether standard error may carry the terminal's escape codes: a terminal,
// with TERM neither unset nor "dumb", and NO_COLOR unset or empty.
bool EscapeCodesAllowed();

void PrintOut(const std::string& text);
// Bytes as they are (a profile or an image written to standard output).
void WriteOut(std::string_view bytes);
void PrintError(const std::string& text);
void PrintJson(const QJsonObject& object);
