// What the journal tests share: sound records of each kind, texts that a
// line format could trip over, and a fresh folder per test.
#pragma once

#include "fake_form.h"
#include "journal.h"
#include "profile.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace journal_test {

using namespace std::chrono;
using kv73::JournalDirection;
using kv73::JournalInstant;
using kv73::JournalRecord;
using kv73::JournalResult;

// 2026-12-17T15:28:49.123Z
inline JournalInstant Moment()
{
    return JournalInstant(sys_days(year(2026) / December / 17) + hours(15) + minutes(28) + seconds(49)
                          + milliseconds(123));
}

// Texts with every byte the index must carry through: tabs, line ends,
// backslashes before the letters of escapes, a lone backslash at the end,
// Norwegian letters in UTF-8 and in Windows-1252.
inline const std::vector<std::string>& AwkwardTexts()
{
    static const std::vector<std::string> texts = {
        "",
        "/dev/serial/by-id/usb-Prolific_Technology\tPort 1",
        "\\\\.\\COM12",
        "com1\n\r",
        "C:\\Users\\Bj\xC3\xB8rn\\Bj\xC3\xB8rnstad.sf",
        "Bj\xF8rnstad \xE6\xF8\xE5 \xC6\xD8\xC5.sf",
        "ends in a backslash\\",
        "\\t is no tab, \\n no line end",
        std::string("a NUL \0 inside", 14),
        "kv73journal1\tlooks like a line\n",
    };
    return texts;
}

// A sound record of the kind given, at `time`, shown on a clock an hour ahead
// of UTC.
inline JournalRecord SampleRecord(JournalDirection direction, JournalResult result, int acknowledged,
                                  JournalInstant time = Moment())
{
    JournalRecord r;
    r.time = time;
    r.localTime = kv73::TimeText(time, hours(1));
    r.direction = direction;
    r.result = result;
    r.total = direction == JournalDirection::Download ? 35 : 28;
    r.acknowledged = acknowledged;
    r.port = "com3";
    r.device = "/dev/ttyS2";
    r.profileName = "mor.sf";
    r.program = "kv73ctl";
    r.version = "1.0.0";
    FakeForm form = FakeForm::FreshWindow();
    form.SetText("edt_call1", "+4791234567");
    form.SetText("edt_m1", "Kari Nordmann trenger hjelp");
    r.settings = kv73::ProfileBytes(form).value;
    if (result == JournalResult::Differs)
        r.differing = {"Alarm oppringnings nr. 1", "Passord"};
    return r;
}

inline std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void PutFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void AppendFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The record as the index gives it back: without its settings.
inline JournalRecord WithoutSettings(JournalRecord record)
{
    record.settings.clear();
    return record;
}

// A test with a journal in a folder that does not exist yet, two levels
// below a scratch folder of its own.
class JournalTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }

    std::filesystem::path InJournal(std::string_view name) const { return std::filesystem::path(folder_) / name; }

    ScratchFolder scratch_;
    const std::string folder_ = scratch_.File("state") + "/journal";
};

} // namespace journal_test

namespace kv73 {

inline void PrintTo(const JournalRecord& r, std::ostream* out)
{
    *out << r.localTime << " " << DirectionName(r.direction) << " " << ResultName(r.result) << " " << r.acknowledged
         << "/" << r.total << " port \"" << r.port << "\" profile \"" << r.profileName << "\"";
}

} // namespace kv73
