// The times a purge takes: a date is its midnight on the local clock, a time
// without an offset is local, one with an offset is taken as written.
#include "journal_time.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv73;
using namespace std::chrono;

namespace {

// Central European time: +01:00, and +02:00 from 2026-03-29T01:00Z to
// 2026-10-25T01:00Z.
minutes Oslo(JournalInstant time)
{
    const JournalInstant summer = sys_days(year(2026) / March / 29) + hours(1);
    const JournalInstant winter = sys_days(year(2026) / October / 25) + hours(1);
    return time >= summer && time < winter ? hours(2) : hours(1);
}

JournalInstant Utc(year_month_day date, hours h = hours(0), minutes m = minutes(0), seconds s = seconds(0))
{
    return sys_days(date) + h + m + s;
}

TEST(JournalTime, ADateOrATimeNamesItsInstantOnTheLocalClockOrItsOwnOffset)
{
    const struct {
        const char* text;
        JournalInstant instant;
    } cases[] = {
        {"2026-12-17", Utc(year(2026) / December / 16, hours(23))},
        {"2026-07-01", Utc(year(2026) / June / 30, hours(22))},
        {"2026-12-17T16:28", Utc(year(2026) / December / 17, hours(15), minutes(28))},
        {"2026-12-17T16:28:49", Utc(year(2026) / December / 17, hours(15), minutes(28), seconds(49))},
        {"2026-12-17T16:28:49Z", Utc(year(2026) / December / 17, hours(16), minutes(28), seconds(49))},
        {"2026-12-17T16:28:49+05:30", Utc(year(2026) / December / 17, hours(10), minutes(58), seconds(49))},
        {"2026-12-17T00:30-03:00", Utc(year(2026) / December / 17, hours(3), minutes(30))},
        // The first hour of summer time's day is still on winter's clock.
        {"2026-03-29", Utc(year(2026) / March / 28, hours(23))},
        {"2026-03-29T12:00", Utc(year(2026) / March / 29, hours(10))},
        {"2024-02-29", Utc(year(2024) / February / 28, hours(23))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<JournalInstant> instant = ParseTimeText(c.text, Oslo);
        ASSERT_TRUE(instant.has_value());
        EXPECT_EQ(*instant, c.instant);
    }
}

TEST(JournalTime, AnyOtherTextIsNoTime)
{
    for (const char* text :
         {"", "yesterday", "2026-12", "2026-12-17T", "2026-12-17 16:28", "2026-13-01", "2026-02-29", "2026-12-32",
          "2026-12-17T24:00", "2026-12-17T16:60", "2026-12-17T16:28:60", "26-12-17", "2026-12-17T16:28+0100",
          "2026-12-17T16:28+19:00", "2026-12-17x", "1969-12-31", "2026-12-17T16:28:49.5", "+2026-12-17"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseTimeText(text, Oslo).has_value());
    }
}

} // namespace
