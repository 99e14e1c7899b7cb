/*
 * Writes the log to a file it opened or to standard error. While file_ is null, before Open or
 * with an empty target, every call is silently ignored. Frame builds the fields of a frame's line
 * and hands them to Event, which puts out the line.
 */
#include "frame_log.h"

#include <cerrno>

using namespace kv73;

namespace {

long long Micros(Nanos t)
{
    return static_cast<long long>(t / 1000);
}

std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

} // namespace

FrameLog::~FrameLog()
{
    if (own_)
        std::fclose(file_);
}

std::optional<Failure> FrameLog::Open(const std::string& target)
{
    if (target.empty())
        return std::nullopt;
    if (target == "-") {
        file_ = stderr;
        return std::nullopt;
    }
    file_ = std::fopen(target.c_str(), "w");
    if (!file_)
        return ErrnoFailure(errno, target);
    // Only a file opened here is closed by the destructor; standard error belongs to the process.
    own_ = true;
    return std::nullopt;
}

void FrameLog::Event(Nanos time, std::string_view event, const std::string& fields)
{
    if (!file_)
        return;
    std::fprintf(file_, "%lld %.*s%s%s\n", Micros(time), static_cast<int>(event.size()), event.data(),
                 fields.empty() ? "" : " ", fields.c_str());
    // Flushed per line, so a reader following the file sees each event at once and a killed run
    // keeps its lines.
    std::fflush(file_);
}

void FrameLog::Frame(Nanos time, std::string_view event, Nanos first, const Bytes& bytes, const std::string& more)
{
    // Checked here as well as in Event, to spare building the hexadecimal text when there is no
    // log.
    if (!file_)
        return;
    std::string fields = "first=" + std::to_string(Micros(first));
    fields += " len=" + std::to_string(bytes.size());
    if (!more.empty())
        fields += " " + more;
    fields += " bytes=" + Hex(bytes);
    Event(time, event, fields);
}
