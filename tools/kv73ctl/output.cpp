#include "output.h"

#include "cp1252.h"

#include <QJsonDocument>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* StandardOutput = "standard output";

std::optional<kv73::Failure> outputFailure;

bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Writes all of bytes to the descriptor; errno on failure.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

QString Text(std::string_view cp1252)
{
    return FromCp1252(cp1252);
}

QString Visible(const QString& text)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return IsControl(c.unicode()); }))
        return text;
    QString shown;
    for (const QChar c : text) {
        if (IsControl(c.unicode()))
            shown += QStringLiteral("\\x") + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            shown += c;
    }
    return shown;
}

std::string Table(const std::vector<std::vector<QString>>& rows)
{
    std::vector<std::vector<QString>> shown;
    std::vector<qsizetype> widths;
    for (const auto& row : rows) {
        shown.emplace_back();
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            shown.back().push_back(Visible(row[c]));
            widths[c] = std::max(widths[c], shown.back().back().size());
        }
    }
    std::string out;
    for (const auto& row : shown) {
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

// A closed standard input gets /dev/null opened for writing and closed
// standard output or error /dev/null opened for reading: each then refuses
// its stream's use with EBADF, as the closed stream did.
void KeepStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int standIn = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}

std::optional<kv73::Failure> WriteOut(std::string_view bytes)
{
    if (!outputFailure && !WriteAll(STDOUT_FILENO, bytes))
        outputFailure = kv73::ErrnoFailure(errno, StandardOutput);
    return outputFailure;
}

void PrintOut(const std::string& text)
{
    WriteOut(text);
}

void PrintError(const std::string& text)
{
    // Nothing is left to tell of a failure here.
    [[maybe_unused]] const bool written = WriteAll(STDERR_FILENO, text);
}

void PrintJson(const QJsonObject& object)
{
    PrintOut(QJsonDocument(object).toJson(QJsonDocument::Indented).toStdString());
}

std::optional<kv73::Failure> OutputFailure()
{
    return outputFailure;
}
