#include "journal_time.h"

#include "journal_platform.h"

namespace kv73 {

namespace {

using namespace std::chrono;

// A number of exactly `width` digits at the front of text, taken off it.
std::optional<int> TakeDigits(std::string_view& text, std::size_t width)
{
    if (text.size() < width)
        return std::nullopt;
    int value = 0;
    const std::string_view digits = text.substr(0, width);
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    text.remove_prefix(width);
    return value;
}

bool TakeChar(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// "2026-12-17", taken off the front of text.
std::optional<sys_days> TakeDate(std::string_view& text)
{
    const std::optional<int> y = TakeDigits(text, 4);
    if (!y || !TakeChar(text, '-'))
        return std::nullopt;
    const std::optional<int> m = TakeDigits(text, 2);
    if (!m || !TakeChar(text, '-'))
        return std::nullopt;
    const std::optional<int> d = TakeDigits(text, 2);
    if (!d || *y < 1970)
        return std::nullopt;
    const year_month_day date{year(*y), month(static_cast<unsigned>(*m)), day(static_cast<unsigned>(*d))};
    return date.ok() ? std::optional<sys_days>(date) : std::nullopt;
}

// "T16:28" or "T16:28:49", taken off the front of text; nothing is midnight.
std::optional<seconds> TakeClock(std::string_view& text)
{
    if (!TakeChar(text, 'T'))
        return seconds(0);
    const std::optional<int> h = TakeDigits(text, 2);
    if (!h || !TakeChar(text, ':'))
        return std::nullopt;
    const std::optional<int> m = TakeDigits(text, 2);
    std::optional<int> s = 0;
    if (TakeChar(text, ':'))
        s = TakeDigits(text, 2);
    if (!m || !s || *h > 23 || *m > 59 || *s > 59)
        return std::nullopt;
    return hours(*h) + minutes(*m) + seconds(*s);
}

// "Z" or "+01:00", the whole of text; nothing is the clock of offsetAt.
std::optional<std::optional<minutes>> Offset(std::string_view text)
{
    if (text.empty())
        return std::optional<minutes>();
    if (text == "Z")
        return std::optional<minutes>(0);
    const bool ahead = text.front() == '+';
    if (!ahead && text.front() != '-')
        return std::nullopt;
    text.remove_prefix(1);
    const std::optional<int> h = TakeDigits(text, 2);
    const std::optional<int> m = TakeChar(text, ':') ? TakeDigits(text, 2) : std::nullopt;
    if (!h || !m || !text.empty() || *h > 18 || *m > 59)
        return std::nullopt;
    const minutes offset = hours(*h) + minutes(*m);
    return std::optional<minutes>(ahead ? offset : -offset);
}

} // namespace

minutes LocalOffsetAt(JournalInstant time)
{
    return platform::LocalOffset(time);
}

std::optional<JournalInstant> ParseTimeText(std::string_view text, const OffsetAt& offsetAt)
{
    const std::optional<sys_days> date = TakeDate(text);
    const std::optional<seconds> clock = date ? TakeClock(text) : std::nullopt;
    const std::optional<std::optional<minutes>> offset = clock ? Offset(text) : std::nullopt;
    if (!offset)
        return std::nullopt;
    const JournalInstant wall = *date + *clock;
    if (*offset)
        return wall - **offset;
    // The offset of the instant the wall clock shows: found from a first
    // guess, as it may differ a day away from UTC's.
    return wall - offsetAt(wall - offsetAt(wall));
}

} // namespace kv73
