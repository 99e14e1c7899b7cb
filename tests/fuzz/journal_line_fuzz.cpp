// The journal's index lines. The first byte of the input chooses what the
// rest is: even, a line as the index could hold it (without its line feed);
// odd, the parts of a record (texts, kind, counts, time) read one after
// another. Invariants:
// - parsing any line never crashes; a line gives a record or a reason, and a
//   line of another format gives no record;
// - a record read from a line is sound, names a record file and a digest of
//   16 hex digits, and is written back as exactly that line;
// - a sound record is written as one line that holds no line end but its
//   last, and reads back as the same record;
// - no part of such a line cut short reads as a record.

#include "fuzz_support.h"

#include "journal_record.h"

#include <string>
#include <vector>

using namespace kv73;

namespace {

void CheckLine(const std::string& line)
{
    const ParsedIndexLine parsed = ParseIndexLine(line);
    FUZZ_CHECK(parsed.entry.has_value() == parsed.problem.empty());
    if (parsed.otherFormat)
        FUZZ_CHECK(!parsed.entry && line.starts_with("kv73journal"));
    if (!parsed.entry)
        return;
    const JournalEntry& entry = *parsed.entry;
    FUZZ_CHECK_DETAIL(!RecordProblem(entry.record), *RecordProblem(entry.record));
    FUZZ_CHECK(IsRecordFileName(entry.file));
    FUZZ_CHECK(entry.digest.size() == 16);
    FUZZ_CHECK_DETAIL(FormatIndexLine(entry.record, entry.file, entry.digest) == line + "\n", fuzz::Hex(line));
}

JournalRecord TakeRecord(fuzz::Input& input)
{
    JournalRecord r;
    r.port = input.Text(24);
    r.device = input.Text(24);
    r.profileName = input.Text(24);
    r.program = input.Text(8);
    r.version = input.Text(8);
    const std::uint8_t kind = input.U8();
    r.direction = static_cast<JournalDirection>(kind % 3);
    r.result = static_cast<JournalResult>(kind / 3 % 4);
    if (r.result == JournalResult::Differs)
        r.direction = JournalDirection::Verify;
    r.total = 1 + input.U8();
    const bool early = r.result == JournalResult::Partial || r.result == JournalResult::Stopped;
    r.acknowledged = early ? input.U8() % r.total : r.total;
    for (int labels = r.result == JournalResult::Differs ? 1 + input.U8() % 3 : 0; labels > 0; --labels)
        r.differing.push_back(input.Text(16));
    const auto millis = static_cast<std::int64_t>(input.U16()) << 28 | static_cast<std::int64_t>(input.U16()) << 12;
    r.time = JournalInstant(std::chrono::milliseconds(millis));
    const int offset = static_cast<int>(input.U16() % (2 * 18 * 60 + 1)) - 18 * 60;
    r.localTime = TimeText(r.time, std::chrono::minutes(offset));
    r.settings = input.Rest();
    return r;
}

void CheckRecord(const JournalRecord& record)
{
    FUZZ_CHECK_DETAIL(!RecordProblem(record), *RecordProblem(record));
    const std::string file = RecordFileName(record.time, static_cast<int>(record.settings.size() % 1000));
    const std::string digest = SettingsDigest(record.settings);
    const std::string written = FormatIndexLine(record, file, digest);
    FUZZ_CHECK(written.find_first_of("\r\n") == written.size() - 1);
    const std::string line = written.substr(0, written.size() - 1);
    const ParsedIndexLine parsed = ParseIndexLine(line);
    FUZZ_CHECK_DETAIL(parsed.entry, parsed.problem + ": " + fuzz::Hex(line));
    JournalRecord withoutSettings = record;
    withoutSettings.settings.clear();
    FUZZ_CHECK(parsed.entry->record == withoutSettings);
    FUZZ_CHECK(parsed.entry->file == file && parsed.entry->digest == digest);
    for (std::size_t size = 0; size < line.size(); ++size)
        FUZZ_CHECK_DETAIL(!ParseIndexLine(line.substr(0, size)).entry, std::to_string(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    if (input.U8() % 2 == 0)
        CheckLine(input.Rest());
    else
        CheckRecord(TakeRecord(input));
    return 0;
}
