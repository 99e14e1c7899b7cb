/*
 * Turns a journal record into one tab-separated line that ends in a hash, and back, and judges
 * whether a record is sound. FormatIndexLine escapes the fields, joins them and adds the hash.
 * ParseIndexLine checks the hash, unescapes and converts the fields, asks RecordProblem, and last
 * formats the result again to compare it with its input. The two must therefore change together,
 * or lines written by one are refused by the other. No state is kept between calls.
 */
#include "journal_record.h"

#include "journal_platform.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace kv73 {

namespace {

using namespace std::chrono;

// ParseIndexLine knows another format by TagFamily followed by a number: "kv73journal2" is
// reported as another version, "kv73journalx" as no journal line. A new tag has to keep that form.
constexpr std::string_view Tag = "kv73journal1";
constexpr std::string_view TagFamily = "kv73journal";

// The fields before the labels, the tag included.
constexpr std::size_t FixedFields = 14;

// Years 1970 to 9999: four-digit years in every text, and no overflow.
constexpr JournalInstant LatestTime = sys_days(year(9999) / December / 30) + days(1) - milliseconds(1);
// Compared with the size of the offset before its sign is applied, so it bounds both directions:
// 18:00 passes, 18:01 does not.
constexpr minutes LargestOffset = hours(18);

// One table serves both directions, NameOf for writing and ValueOf for reading. The words are
// stored in index lines, so changing one makes lines already written unreadable.
template <typename Enum> struct Named {
    Enum value;
    std::string_view name;
};

// The array size must match the rows. A size too large leaves a row of value 0 with an empty name,
// and ValueOf would then read an empty word as Download.
constexpr std::array<Named<JournalDirection>, 3> DirectionNames = {{
    {JournalDirection::Download, "download"},
    {JournalDirection::Upload, "upload"},
    {JournalDirection::Verify, "verify"},
}};

constexpr std::array<Named<JournalResult>, 4> ResultNames = {{
    {JournalResult::Success, "success"},
    {JournalResult::Partial, "partial"},
    {JournalResult::Stopped, "stopped"},
    {JournalResult::Differs, "differs"},
}};

// Gives an empty view for a value without a row, which RecordProblem takes as an unknown direction
// or result.
template <typename Enum, std::size_t N> std::string_view NameOf(const std::array<Named<Enum>, N>& names, Enum value)
{
    for (const Named<Enum>& n : names) {
        if (n.value == value)
            return n.name;
    }
    return {};
}

template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::array<Named<Enum>, N>& names, std::string_view name)
{
    for (const Named<Enum>& n : names) {
        if (n.name == name)
            return n.value;
    }
    return std::nullopt;
}

// The multiplication wraps modulo 2^64, which is defined for unsigned numbers. Empty input gives
// the starting value.
std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : bytes) {
        // Without the cast, a byte above 0x7f would be sign-extended where char is signed, and the
        // hash would differ between platforms.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string Hex16(std::uint64_t value)
{
    // Sixteen digits and the terminating null. The zero padding keeps the width that IsHex16
    // demands: 0x2a becomes "000000000000002a".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// The backslash is escaped too, or the two characters "\t" in a path such as "C:\temp" would come
// back as a tab. Working byte by byte is fine for UTF-8, whose multi-byte characters hold no ASCII
// bytes.
std::string Escape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (const char c : field) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // Steps onto the character after the backslash; a backslash that ends the field has none,
        // and the field is refused.
        if (++i == field.size())
            return std::nullopt;
        switch (field[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// Returns at least one field, even for an empty line, so ParseIndexLine may read the first one
// unchecked. Empty fields are kept: "a", tab, tab, "b" gives three. The views point into the
// caller's line and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos)
            return fields;
        line.remove_prefix(tab + 1);
    }
}

// Decimal digits only, no sign and no blanks, at most `most`.
template <typename Number> std::optional<Number> Digits(std::string_view text, Number most)
{
    Number value{};
    // Eighteen digits fit any 64-bit type. For a narrower type such as int, from_chars still
    // reports the overflow.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > most)
        return std::nullopt;
    return value;
}

bool IsHex16(std::string_view text)
{
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The offset of a local time text, "+01:00" at its end; the rest is checked
// by writing the instant with it.
std::optional<minutes> OffsetOf(std::string_view text)
{
    // In "2026-12-17T16:28:49+01:00" the sign stands at index 19 and the colon of the offset at
    // 22.
    if (text.size() != 25 || (text[19] != '+' && text[19] != '-') || text[22] != ':')
        return std::nullopt;
    const std::optional<int> h = Digits(text.substr(20, 2), 99);
    const std::optional<int> m = Digits(text.substr(23, 2), 59);
    if (!h || !m)
        return std::nullopt;
    const minutes offset = hours(*h) + minutes(*m);
    if (offset > LargestOffset)
        return std::nullopt;
    // The sign covers hours and minutes alike: "-05:30" gives -330 minutes. "-00:00" gives 0,
    // which TimeText writes as "+00:00", so RecordProblem refuses that spelling.
    return text[19] == '-' ? -offset : offset;
}

// A number in `width` decimal digits, with leading zeros: "07".
std::string Padded(unsigned value, std::size_t width)
{
    std::string digits = std::to_string(value);
    // The comparison keeps the unsigned subtraction from wrapping. A number wider than the field
    // is not cut: 1000 in width 3 stays "1000".
    return std::string(width > digits.size() ? width - digits.size() : 0, '0') + digits;
}

std::string Two(long long value)
{
    return Padded(static_cast<unsigned>(value), 2);
}

// "20261217"
std::string DateDigits(const year_month_day& date)
{
    return Padded(static_cast<unsigned>(static_cast<int>(date.year())), 4) + Two(static_cast<unsigned>(date.month()))
           + Two(static_cast<unsigned>(date.day()));
}

// Partial and Stopped need fewer acknowledged requests than the total, Success and Differs need
// all of them. With a total of 35, a stopped transfer may count 0 to 34, a successful one only 35.
std::optional<std::string> CountProblem(const JournalRecord& r)
{
    if (r.total < 1 || r.acknowledged < 0 || r.acknowledged > r.total)
        return "it counts " + std::to_string(r.acknowledged) + " of " + std::to_string(r.total)
               + " requests acknowledged";
    const bool complete = r.acknowledged == r.total;
    const bool endsEarly = r.result == JournalResult::Partial || r.result == JournalResult::Stopped;
    if (endsEarly && complete)
        return "it ended early with every request acknowledged";
    if (!endsEarly && !complete)
        return "it is whole with " + std::to_string(r.acknowledged) + " of " + std::to_string(r.total)
               + " requests acknowledged";
    return std::nullopt;
}

// Labels are present exactly when the result is Differs, and Differs goes only with Verify.
std::optional<std::string> LabelProblem(const JournalRecord& r)
{
    if (r.result == JournalResult::Differs && r.direction != JournalDirection::Verify)
        return "only a verify finds settings that differ";
    if (r.result == JournalResult::Differs && r.differing.empty())
        return "its verify found differences but names none";
    if (r.result != JournalResult::Differs && !r.differing.empty())
        return "it names settings that differ without a verify that found any";
    return std::nullopt;
}

} // namespace

JournalInstant JournalNow()
{
    // Milliseconds are the finest step that the index line and the file name hold, so the instant
    // survives being written and read.
    return floor<milliseconds>(system_clock::now());
}

void StampTime(JournalRecord& record, JournalInstant time)
{
    record.time = time;
    // The offset is asked for this very instant, not for the present, so that it fits on either
    // side of a daylight-saving change.
    record.localTime = TimeText(time, platform::LocalOffset(time));
}

std::string TimeText(JournalInstant time, minutes offset)
{
    // Shifting the instant and then splitting it like UTC lets the date follow the clock: 23:30
    // UTC with +60 minutes shows 00:30 of the next day.
    const sys_seconds local = floor<seconds>(time) + offset;
    const sys_days day = floor<days>(local);
    const hh_mm_ss clock(local - day);
    const std::string date = DateDigits(year_month_day(day));
    // Two needs a number that is not negative, so the sign is written apart: -330 becomes 330,
    // then "05" and "30".
    const minutes away = offset < minutes(0) ? -offset : offset;
    return date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + "T" + Two(clock.hours().count())
           + ":" + Two(clock.minutes().count()) + ":" + Two(clock.seconds().count()) + (offset < minutes(0) ? "-" : "+")
           + Two(away.count() / 60) + ":" + Two(away.count() % 60);
}

std::string_view DirectionName(JournalDirection direction)
{
    return NameOf(DirectionNames, direction);
}

std::string_view ResultName(JournalResult result)
{
    return NameOf(ResultNames, result);
}

std::string SettingsDigest(std::string_view settings)
{
    return Hex16(Fnv1a(settings));
}

std::optional<std::string> RecordProblem(const JournalRecord& r)
{
    if (r.time < JournalInstant() || r.time > LatestTime)
        return "its time lies outside the years 1970 to 9999";
    const std::optional<minutes> offset = OffsetOf(r.localTime);
    // Writing the instant again with the offset found checks date, clock and punctuation at once,
    // without parsing them.
    if (!offset || TimeText(r.time, *offset) != r.localTime)
        return "its local time \"" + r.localTime + "\" does not show its instant";
    if (DirectionName(r.direction).empty() || ResultName(r.result).empty())
        return "its direction or result is unknown";
    if (std::optional<std::string> problem = CountProblem(r))
        return problem;
    return LabelProblem(r);
}

// The number must lie within 0 to 999; a fourth digit makes a name that IsRecordFileName refuses.
std::string RecordFileName(JournalInstant time, int number)
{
    const sys_days day = floor<days>(time);
    const hh_mm_ss clock(time - day);
    return DateDigits(year_month_day(day)) + "T" + Two(clock.hours().count()) + Two(clock.minutes().count())
           + Two(clock.seconds().count()) + "." + Padded(static_cast<unsigned>(clock.subseconds().count()), 3) + "Z-"
           + Padded(static_cast<unsigned>(number), 3) + ".sf";
}

bool IsRecordFileName(std::string_view name)
{
    // A 'd' stands for any digit, every other character for itself. No separator can pass, so an
    // accepted name stays within its folder. Ranges are not checked: month 99 has the right shape.
    constexpr std::string_view shape = "dddddddd"
                                       "Tdddddd.dddZ-ddd.sf";
    if (name.size() != shape.size())
        return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (shape[i] == 'd' ? !digit : name[i] != shape[i])
            return false;
    }
    return true;
}

std::string FormatIndexLine(const JournalRecord& r, std::string_view file, std::string_view digest)
{
    // ParseIndexLine reads these fields by position, and FixedFields counts them. A change of
    // order or number must be made in all three places.
    const std::string fields[] = {
        std::string(Tag),
        std::to_string(r.time.time_since_epoch().count()),
        r.localTime,
        std::string(DirectionName(r.direction)),
        std::string(ResultName(r.result)),
        std::to_string(r.acknowledged),
        std::to_string(r.total),
        r.port,
        r.device,
        r.profileName,
        r.program,
        r.version,
        std::string(file),
        std::string(digest),
    };
    std::string line;
    for (const std::string& field : fields)
        line += Escape(field) + "\t";
    for (const std::string& label : r.differing)
        line += Escape(label) + "\t";
    // Each field was followed by a tab; the last one goes, because the hash covers the line only
    // up to the tab in front of it.
    line.pop_back();
    return line + "\t" + Hex16(Fnv1a(line)) + "\n";
}

ParsedIndexLine ParseIndexLine(std::string_view line)
{
    const auto damaged = [](std::string why) { return ParsedIndexLine{std::nullopt, std::move(why), false}; };
    const std::vector<std::string_view> fields = SplitTabs(line);
    if (fields[0] != Tag) {
        // The smaller of the two sizes keeps substr from throwing when the first field is shorter
        // than the family name.
        const std::string_view version = fields[0].substr(std::min(TagFamily.size(), fields[0].size()));
        if (fields[0].starts_with(TagFamily) && Digits(version, std::uint64_t(-1)))
            return {std::nullopt, "it was written by another version of the program", true};
        return damaged(line.empty() ? "it is empty" : "it is no journal line");
    }
    const std::size_t lastTab = line.rfind('\t');
    // The extra field is the check. It is compared over the raw, still escaped bytes, before
    // anything else in the line is used.
    if (fields.size() < FixedFields + 1 || !IsHex16(fields.back())
        || Hex16(Fnv1a(line.substr(0, lastTab))) != fields.back())
        return damaged("it is cut short or changed");

    std::vector<std::string> text;
    // Leaves out the last field, the check, which is never escaped.
    for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
        std::optional<std::string> field = Unescape(fields[i]);
        if (!field)
            return damaged("field " + std::to_string(i + 1) + " holds an unknown escape");
        text.push_back(std::move(*field));
    }

    JournalEntry entry;
    JournalRecord& r = entry.record;
    // The upper bound keeps the instant within the years that TimeText can write in four digits.
    const std::optional<std::int64_t> millis = Digits<std::int64_t>(text[1], LatestTime.time_since_epoch().count());
    const std::optional<JournalDirection> direction = ValueOf(DirectionNames, text[3]);
    const std::optional<JournalResult> result = ValueOf(ResultNames, text[4]);
    const std::optional<int> acknowledged = Digits(text[5], 999999);
    const std::optional<int> total = Digits(text[6], 999999);
    if (!millis || !direction || !result || !acknowledged || !total)
        return damaged("its time, direction, result or counts cannot be read");
    r.time = JournalInstant(milliseconds(*millis));
    r.localTime = text[2];
    r.direction = *direction;
    r.result = *result;
    r.acknowledged = *acknowledged;
    r.total = *total;
    r.port = text[7];
    r.device = text[8];
    r.profileName = text[9];
    r.program = text[10];
    r.version = text[11];
    entry.file = text[12];
    entry.digest = text[13];
    // Whatever follows the fixed fields is a label; a line without labels gives an empty list.
    r.differing.assign(text.begin() + FixedFields, text.end());
    if (!IsRecordFileName(entry.file) || !IsHex16(entry.digest))
        return damaged("its file name or digest cannot be read");
    if (std::optional<std::string> problem = RecordProblem(r))
        return damaged(std::move(*problem));
    // One way to write each record: numbers without leading zeros.
    const std::string written = FormatIndexLine(r, entry.file, entry.digest);
    // Catches what the hash cannot: a count of "007" with a matching check reads as 7, but is
    // written as "7" and so refused. The line feed is left off, as the caller's line has none.
    if (std::string_view(written).substr(0, written.size() - 1) != line)
        return damaged("it is not written as this program writes its lines");
    return {std::move(entry), {}, false};
}

} // namespace kv73
