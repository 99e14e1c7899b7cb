#include "output.h"

#include "cp1252.h"

#include <QJsonDocument>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

QString Text(std::string_view cp1252)
{
    return FromCp1252(cp1252);
}

std::string Table(const std::vector<std::vector<QString>>& rows)
{
    std::vector<qsizetype> widths;
    for (const auto& row : rows) {
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    }
    std::string out;
    for (const auto& row : rows) {
        QString line;
        for (std::size_t c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[c] + 2) : row[c];
        out += line.toStdString() + "\n";
    }
    return out;
}

bool EscapeCodesAllowed()
{
    const char* term = std::getenv("TERM");
    const char* noColor = std::getenv("NO_COLOR");
    return ::isatty(STDERR_FILENO) != 0 && term && *term && std::string_view(term) != "dumb" && !(noColor && *noColor);
}

void WriteOut(std::string_view bytes)
{
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void PrintOut(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void PrintError(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

void PrintJson(const QJsonObject& object)
{
    PrintOut(QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString());
}
