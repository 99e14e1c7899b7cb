// One record of the journal, and its line in the journal's index.
//
// A record is made by whoever ran a transfer that reached a unit (the window,
// kv73ctl) and given to Journal::Record (journal.h). Its texts (port, device,
// names, labels) are bytes as the caller has them, UTF-8 where the host gives
// UTF-8, and are kept as they stand, tabs and line ends included.
//
// The index line of a record is the record's fields, each escaped so that it
// holds no tab and no line end ("\\" for a backslash, "\t", "\n", "\r"),
// separated by tabs and ended by a line feed:
//
//   kv73journal1   the format's tag; another format has a tag of its own
//   instant        milliseconds since 1970-01-01T00:00:00Z
//   local time     "2026-12-17T16:28:49+01:00"
//   direction      download, upload or verify
//   result         success, partial, stopped or differs
//   acknowledged   requests the unit acknowledged
//   total          requests of the whole transfer
//   port, device, profile name, program, version
//   file           the record's profile file, a name within the journal's folder
//   digest         SettingsDigest of the settings
//   label ...      one field per setting that differed (result differs only)
//   check          FNV-1a 64 of the line before the tab in front of it, 16 hex digits
//
// The check tells a line cut short anywhere, or changed, from a whole one.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv73 {

using JournalInstant = std::chrono::sys_time<std::chrono::milliseconds>;

enum class JournalDirection {
    Download, // the settings were written into the unit
    Upload,   // the settings were read from the unit
    Verify,   // the unit was read and compared with a profile
};

enum class JournalResult {
    Success, // every request acknowledged; a verify found the unit holding the profile
    Partial, // ended early: the unit stopped answering or its port failed
    Stopped, // ended early by the user ("Stopp", Ctrl+C) or a time limit
    Differs, // a verify read the whole unit and found settings that differ
};

struct JournalRecord {
    JournalInstant time;   // when the transfer ended
    std::string localTime; // the same on the local clock: "2026-12-17T16:28:49+01:00"
    JournalDirection direction = JournalDirection::Download;
    JournalResult result = JournalResult::Success;
    std::string port;        // as the user named it: "com3", "/tmp/kv/unit1"
    std::string device;      // as the system calls it: "/dev/ttyS2", "\\.\COM3"
    int acknowledged = 0;    // requests the unit acknowledged
    int total = 0;           // requests of the whole transfer: 35 down, 28 up
    std::string profileName; // the profile file's name; empty when there was none
    std::string program;     // "kv73config", "kv73ctl"
    std::string version;     // the program's version
    // The settings as a profile (.sf), the bytes a save would write: those
    // written (for a partial download, those it was writing), or those read.
    std::string settings;
    std::vector<std::string> differing; // labels of the settings that differed

    bool operator==(const JournalRecord&) const = default;
};

// A record as its index line holds it.
struct JournalEntry {
    JournalRecord record; // settings left empty: Journal::ReadSettings reads them
    std::string file;     // the record's profile file, a name within the folder
    std::string digest;   // SettingsDigest of its settings

    bool operator==(const JournalEntry&) const = default;
};

// Sets time and localTime from one instant, with the local clock's offset.
void StampTime(JournalRecord& record, JournalInstant time);
JournalInstant JournalNow();

// "2026-12-17T16:28:49+01:00": the instant to the second, on a clock `offset`
// ahead of UTC.
std::string TimeText(JournalInstant time, std::chrono::minutes offset);

// "download", "success": the words of the index and of listings.
std::string_view DirectionName(JournalDirection direction);
std::string_view ResultName(JournalResult result);

// FNV-1a 64 of the settings bytes, as 16 lower-case hex digits.
std::string SettingsDigest(std::string_view settings);

// Why a record cannot stand as it is, in words for a failure: a local time
// that does not show its instant, counts that do not fit its result, labels
// without a verify that differs. Empty for a sound record.
std::optional<std::string> RecordProblem(const JournalRecord& record);

// The name of a record's profile file: its UTC time to the millisecond and a
// number that tells records of the same millisecond apart (0 to 999),
// "20261217T152849.123Z-000.sf", so that names sort by time.
std::string RecordFileName(JournalInstant time, int number);
bool IsRecordFileName(std::string_view name);

// The index line of a record, its line feed included. The record must be
// sound (RecordProblem) and file a record file's name.
std::string FormatIndexLine(const JournalRecord& record, std::string_view file, std::string_view digest);

struct ParsedIndexLine {
    std::optional<JournalEntry> entry; // empty when the line is no sound record
    std::string problem;               // then why, in words for a failure
    bool otherFormat = false;          // the line starts with another format's tag
};

// A line of the index without its line feed.
ParsedIndexLine ParseIndexLine(std::string_view line);

} // namespace kv73
