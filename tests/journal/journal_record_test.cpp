// A record's time texts, its file name and its index line: every field
// carried through whatever bytes it holds, and any line that is cut short,
// changed or does not hold together taken for no record.
#include "journal_record.h"

#include "journal_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kv73;
using namespace journal_test;

namespace {

// The index line's fields without its check, as the test edits them.
std::vector<std::string> Fields(const std::string& line)
{
    // Cutting at the last tab drops the check and the line feed after it: "a\tb\tcheck\n" gives
    // "a" and "b". Empty fields are kept, so a field's index is its place in the line.
    std::vector<std::string> fields;
    std::string rest = line.substr(0, line.rfind('\t'));
    for (std::size_t tab; (tab = rest.find('\t')) != std::string::npos; rest.erase(0, tab + 1))
        fields.push_back(rest.substr(0, tab));
    fields.push_back(rest);
    return fields;
}

// The fields as a line with a check that fits them, without its line feed.
std::string Sealed(const std::vector<std::string>& fields)
{
    // The check is the digest of everything before the last tab. The first field must not be
    // empty, because a tab is added only once the line has some text.
    std::string line;
    for (const std::string& field : fields)
        line += (line.empty() ? "" : "\t") + field;
    return line + "\t" + SettingsDigest(line);
}

// Goes straight to FormatIndexLine, past the test that Journal::Record makes, so lines of records
// that do not hold together can be built as well.
std::string LineOf(const JournalRecord& record, const std::string& file = "20261217T152849.123Z-000.sf")
{
    return FormatIndexLine(record, file, SettingsDigest(record.settings));
}

// ParseIndexLine takes a line without its line feed, while FormatIndexLine ends it with one. The
// text must not be empty, as pop_back needs a last character.
std::string WithoutLineFeed(std::string line)
{
    line.pop_back();
    return line;
}

TEST(JournalTime, TextShowsTheInstantToTheSecondOnTheLocalClockWithItsOffset)
{
    // 23:30:00.999 UTC on the last day of the year. One hour of offset carries it into 2027, and
    // the milliseconds are dropped: rounding would show 00:30:01.
    const JournalInstant newYear = JournalInstant(sys_days(year(2026) / December / 31) + hours(23) + minutes(30)
                                                  + milliseconds(999));
    // 23:59:59.500 UTC on a leap day. Two hours on it is 1 March, not 29 February or 2 March.
    const JournalInstant leapDay = JournalInstant(sys_days(year(2024) / February / 29) + hours(23) + minutes(59)
                                                  + seconds(59) + milliseconds(500));
    // An offset need not be whole hours: 345 minutes is +05:45 and takes 15:28:49 to 21:13:49.
    // With -570 minutes the one sign covers hours and minutes together, as -09:30.
    const struct {
        JournalInstant time;
        minutes offset;
        std::string text;
    } cases[] = {
        {Moment(), hours(1), "2026-12-17T16:28:49+01:00"},
        {Moment(), minutes(0), "2026-12-17T15:28:49+00:00"},
        {Moment(), hours(-5), "2026-12-17T10:28:49-05:00"},
        {Moment(), minutes(345), "2026-12-17T21:13:49+05:45"},
        {Moment(), minutes(-570), "2026-12-17T05:58:49-09:30"},
        {newYear, hours(1), "2027-01-01T00:30:00+01:00"},
        {leapDay, hours(2), "2024-03-01T01:59:59+02:00"},
        {JournalInstant(), minutes(0), "1970-01-01T00:00:00+00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TimeText(c.time, c.offset), c.text);
    }
}

TEST(JournalTime, StampGivesARecordOneInstantInBothForms)
{
    JournalRecord record = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28);
    const JournalInstant now = JournalNow();
    StampTime(record, now);
    EXPECT_EQ(record.time, now);
    // The offset depends on the machine, so the text is not compared with a fixed one. That
    // RecordProblem finds nothing shows that the local time names the same instant as `time`.
    EXPECT_EQ(RecordProblem(record), std::nullopt);
}

TEST(RecordFile, NamesSortByTimeAndTellRecordsOfOneMillisecondApart)
{
    EXPECT_EQ(RecordFileName(Moment(), 0), "20261217T152849.123Z-000.sf");
    EXPECT_EQ(RecordFileName(Moment(), 17), "20261217T152849.123Z-017.sf");
    EXPECT_EQ(RecordFileName(JournalInstant(), 999), "19700101T000000.000Z-999.sf");

    // Fixed widths make text order the same as time order. The count comes after the time, so 122
    // ms with count 5 sorts before 123 ms with count 0, and its zeros put 001 before 010.
    const std::vector<std::string> inTimeOrder = {
        RecordFileName(Moment() - days(400), 0),
        RecordFileName(Moment() - milliseconds(1), 5),
        RecordFileName(Moment(), 0),
        RecordFileName(Moment(), 1),
        RecordFileName(Moment(), 10),
        RecordFileName(Moment() + milliseconds(1), 0),
        RecordFileName(Moment() + hours(10), 0),
    };
    EXPECT_TRUE(std::is_sorted(inTimeOrder.begin(), inTimeOrder.end()));
    for (const std::string& name : inTimeOrder)
        EXPECT_TRUE(IsRecordFileName(name)) << name;
}

TEST(RecordFile, OnlyARecordsOwnNameIsTakenForOne)
{
    // The whole name has to match, from the first character to the last. Names with a slash matter
    // most: joined to the journal's folder, they could lead out of it.
    for (const std::string name :
         {"", "index.tsv", ".lock", "../20261217T152849.123Z-000.sf", "20261217T152849.123Z-000.sf.tmp",
          "20261217T152849.123Z-00.sf", "20261217T152849,123Z-000.sf", "20261217T152849.123Z-000.SF",
          "x0261217T152849.123Z-000.sf", "mor.sf", "/20261217T152849.123Z-000.sf"})
        EXPECT_FALSE(IsRecordFileName(name)) << name;
}

TEST(SettingsDigest, IsFnv1a64InHex)
{
    // The digest is stored in every index line, both for the record's settings and as the line's
    // own check. Another algorithm, or another way of writing the hex digits, would make the
    // journals already on disk read as damaged.
    EXPECT_EQ(SettingsDigest(""), "cbf29ce484222325");
    EXPECT_EQ(SettingsDigest("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(SettingsDigest("foobar"), "85944171f73967e8");
}

TEST(IndexLine, CarriesEveryFieldThroughWhateverBytesItHolds)
{
    for (const std::string& text : AwkwardTexts()) {
        SCOPED_TRACE(testing::PrintToString(text));
        JournalRecord record = SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28);
        // The text stands alone, before and after other text, and inside the list of differing
        // labels. There a label that ends in a tab must stay apart from what separates the labels.
        record.port = text;
        record.device = text + "/device";
        record.profileName = text;
        record.program = text + "program";
        record.version = text;
        record.differing = {text, "Passord", text + "\t"};
        const std::string line = LineOf(record);

        // Raw line ends in a field would split the record over two lines, so they have to be
        // escaped; the one line feed is the last byte.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        EXPECT_EQ(line.find('\r'), std::string::npos);
        const ParsedIndexLine parsed = ParseIndexLine(WithoutLineFeed(line));
        ASSERT_TRUE(parsed.entry) << parsed.problem;
        // The line holds a digest of the settings and not the settings themselves, so the record
        // that comes back has none.
        EXPECT_EQ(parsed.entry->record, WithoutSettings(record));
        EXPECT_EQ(parsed.entry->file, "20261217T152849.123Z-000.sf");
        EXPECT_EQ(parsed.entry->digest, SettingsDigest(record.settings));
    }
}

TEST(IndexLine, EachKindOfRecordReadsBack)
{
    // Includes the counts at the edges: a partial download with 0 acknowledged, a stopped one with
    // 34 of 35, and a partial upload with 27 of 28.
    const JournalRecord records[] = {
        SampleRecord(JournalDirection::Download, JournalResult::Success, 35),
        SampleRecord(JournalDirection::Download, JournalResult::Partial, 12),
        SampleRecord(JournalDirection::Download, JournalResult::Partial, 0),
        SampleRecord(JournalDirection::Download, JournalResult::Stopped, 34),
        SampleRecord(JournalDirection::Upload, JournalResult::Success, 28),
        SampleRecord(JournalDirection::Upload, JournalResult::Partial, 27),
        SampleRecord(JournalDirection::Verify, JournalResult::Success, 28),
        SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28),
    };
    for (const JournalRecord& record : records) {
        SCOPED_TRACE(testing::PrintToString(record));
        // Checked first, so that a sample that is itself unsound is not taken for a fault in the
        // line.
        ASSERT_EQ(RecordProblem(record), std::nullopt);
        const ParsedIndexLine parsed = ParseIndexLine(WithoutLineFeed(LineOf(record)));
        ASSERT_TRUE(parsed.entry) << parsed.problem;
        EXPECT_EQ(parsed.entry->record, WithoutSettings(record));
    }
}

// A crash can cut the line anywhere; a disk or a hand can change any byte.
TEST(IndexLine, ALineCutShortOrChangedAnywhereIsNoRecord)
{
    JournalRecord record = SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28);
    // The tab and the backslash have to be escaped, so some of the cuts below fall in the middle
    // of an escape.
    record.port = "com3\tx\\";
    const std::string line = WithoutLineFeed(LineOf(record));
    for (std::size_t size = 0; size < line.size(); ++size) {
        const ParsedIndexLine parsed = ParseIndexLine(line.substr(0, size));
        EXPECT_FALSE(parsed.entry) << "cut to " << size << " bytes";
        // Even a cut inside the format's name is damage and not another format; the difference
        // decides whether a purge keeps the line.
        EXPECT_FALSE(parsed.otherFormat);
        EXPECT_FALSE(parsed.problem.empty());
    }
    for (std::size_t at = 0; at < line.size(); ++at) {
        std::string changed = line;
        // Flipping the lowest bit gives a different byte at each place. The format name's last
        // digit turns from 1 to 0 this way, which can look like another format, so just the
        // missing entry is checked here.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(ParseIndexLine(changed).entry) << "byte " << at << " changed";
    }
}

TEST(IndexLine, TellsAnotherFormatsLineFromADamagedOne)
{
    const std::string ours = WithoutLineFeed(
        LineOf(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28)));
    // The name is compared up to the tab or the end of the line: kv73journal10 is another format
    // although it starts with kv73journal1. Our own name with fields missing is damage.
    const struct {
        std::string line;
        bool otherFormat;
    } cases[] = {
        {"kv73journal2\t1797521329123\twhatever a later version writes", true},
        {"kv73journal10", true},
        {"kv73journal1\t1797521329123", false},
        {"x" + ours, false},
        {"", false},
        {"\t", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedIndexLine parsed = ParseIndexLine(c.line);
        EXPECT_FALSE(parsed.entry);
        EXPECT_EQ(parsed.otherFormat, c.otherFormat);
        EXPECT_FALSE(parsed.problem.empty());
    }
}

// Lines whose check fits, as a later edit or another writer could leave them,
// but whose fields do not read as a record.
TEST(IndexLine, ALineWithAFittingCheckButFieldsThatDoNotReadIsNoRecord)
{
    const std::vector<std::string> fields = Fields(
        LineOf(SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28)));
    // The unedited fields must read when sealed again; otherwise the refusals below could come
    // from the helpers and not from the edits.
    ASSERT_TRUE(ParseIndexLine(Sealed(fields)).entry);
    // Fields count from 0. Field 1 is the time in milliseconds since 1970, field 5 the
    // acknowledged count, 12 the file name and 13 the settings digest. Each number has a single
    // accepted spelling, so "028" and "+1797521329123" are refused though their values fit, and a
    // number of twenty digits must not wrap round.
    const struct {
        std::size_t field;
        std::string text;
    } cases[] = {
        {1, "-1"},
        {1, "+1797521329123"},
        {1, "1797521329123.5"},
        {1, "99999999999999999999"},
        {1, ""},
        {3, "Download"},
        {4, "failed"},
        {5, " 28"},
        {5, "028"},
        {1, "0" + fields[1]},
        {5, "0x1c"},
        {6, "28 "},
        {7, "com\\q"},
        {8, "trailing\\"},
        {12, "../../.bashrc"},
        {12, "20261217T152849.123Z-000.sf/"},
        {13, "CBF29CE484222325"},
        {13, "cbf29ce48422232"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.field) + " \"" + c.text + "\"");
        std::vector<std::string> edited = fields;
        edited[c.field] = c.text;
        const ParsedIndexLine parsed = ParseIndexLine(Sealed(edited));
        EXPECT_FALSE(parsed.entry);
        EXPECT_FALSE(parsed.problem.empty());
    }
    // Drops field 13, the settings digest, while the check still fits what is left.
    const std::vector<std::string> tooFew(fields.begin(), fields.begin() + 13);
    EXPECT_FALSE(ParseIndexLine(Sealed(tooFew)).entry);
}

// Such a record is refused when written, and its line is no record when read.
TEST(IndexLine, ARecordThatDoesNotHoldTogetherIsRefusedAndNotRead)
{
    // Runs the edit last, on a finished sample, so each case differs from a sound record in just
    // what its arguments and edit say.
    const auto edited = [](JournalDirection direction, JournalResult result, int acknowledged, auto edit) {
        JournalRecord r = SampleRecord(direction, result, acknowledged);
        edit(r);
        return r;
    };
    const auto none = [](JournalRecord&) {};
    // The sample totals are 35 for a download and 28 for an upload or a verify. Success needs the
    // full count, Partial and Stopped less than it, and Differs a verify with at least one label.
    // The local time must also name the same instant: 15:28:49+01:00 is 14:28:49 UTC, an hour
    // before Moment().
    const JournalRecord unsound[] = {
        edited(JournalDirection::Download, JournalResult::Success, 34, none),
        edited(JournalDirection::Download, JournalResult::Partial, 35, none),
        edited(JournalDirection::Upload, JournalResult::Stopped, 28, none),
        edited(JournalDirection::Download, JournalResult::Success, 36, none),
        edited(JournalDirection::Download, JournalResult::Partial, -1, none),
        edited(JournalDirection::Download, JournalResult::Success, 0, [](JournalRecord& r) { r.total = 0; }),
        edited(JournalDirection::Download, JournalResult::Differs, 35, none),
        edited(JournalDirection::Verify, JournalResult::Differs, 28, [](JournalRecord& r) { r.differing.clear(); }),
        edited(JournalDirection::Verify, JournalResult::Success, 28,
               [](JournalRecord& r) { r.differing = {"Passord"}; }),
        edited(JournalDirection::Upload, JournalResult::Success, 28, [](JournalRecord& r) { r.localTime.clear(); }),
        edited(JournalDirection::Upload, JournalResult::Success, 28,
               [](JournalRecord& r) { r.localTime = "2026-12-17T15:28:49Z"; }),
        edited(JournalDirection::Upload, JournalResult::Success, 28,
               [](JournalRecord& r) { r.localTime = "2026-12-17T15:28:49+01:00"; }),
        edited(JournalDirection::Upload, JournalResult::Success, 28,
               [](JournalRecord& r) { r.localTime = "2026-12-17T16:28:49+01:60"; }),
        edited(JournalDirection::Upload, JournalResult::Success, 28,
               [](JournalRecord& r) {
                   // The text is made again to match, so the time before 1970 is the one thing
                   // wrong.
                   r.time = JournalInstant(milliseconds(-1));
                   r.localTime = TimeText(r.time, hours(1));
               }),
        edited(JournalDirection::Upload, JournalResult::Success, 28,
               [](JournalRecord& r) { r.result = static_cast<JournalResult>(9); }),
    };
    for (const JournalRecord& record : unsound) {
        SCOPED_TRACE(testing::PrintToString(record));
        EXPECT_NE(RecordProblem(record), std::nullopt);
        // The line's check fits, so it is the parser's own look at the fields together that has to
        // refuse it.
        EXPECT_FALSE(ParseIndexLine(WithoutLineFeed(LineOf(record))).entry);
    }
}

} // namespace
