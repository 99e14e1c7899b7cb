// The journal: what each unit was given, on record. Every transfer that
// reached a unit is recorded by the program that ran it, with the settings it
// wrote or read as a profile, so that a record loads back as a profile does.
//
// A journal is a folder of the user's own, which holds
//   index.tsv    one line per record, in the order recorded (journal_record.h)
//   *.sf         each record's settings as a profile, named by the record's
//                UTC time, "20261217T152849.123Z-000.sf", so that they sort by time
//   .lock        locked by every call that reads or writes the index, so that
//                the window and kv73ctl can use one journal at the same time
//   .index.tmp   a new index while a purge writes it
// On a POSIX system the folder is 0700 and its files 0600 from the moment
// they are made, whatever the umask; a folder that allows others more is
// narrowed to 0700. On Windows they take the access rights of the folder
// above, which for the default folder is the user's own profile folder.
//
// Nothing here stops a transfer: a record that cannot be written is a
// failure returned to the caller, who still holds the record and its
// settings and says that it was not recorded.
//
// Every call reaches the disk through one FileCalls object, as the profile
// files do (ini_file.h), so that tests can refuse any call. A Journal is used
// by one thread at a time; any number of Journal objects, in any processes,
// may use one folder at once. Calls never throw but for a lack of memory.
#pragma once

#include "failure.h"
#include "ini_file.h"
#include "journal_record.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kv73 {

// A line of the index that a listing or purge left out: torn, changed, or of
// another format. The failure (FailureCode::Damaged) names the line:
// "Line 7 of /home/kari/.local/state/kv73config/journal/index.tsv".
struct SkippedLine {
    std::size_t line = 0; // counted from 1
    Failure failure;
};

struct Recorded {
    std::string file; // the record's profile file; empty on failure
    std::optional<Failure> failure;
};

struct JournalListing {
    std::vector<JournalEntry> entries; // by time; records of one time in the order recorded
    std::vector<SkippedLine> skipped;
    std::optional<Failure> failure; // the index could not be read; then no entries
};

struct SettingsRead {
    std::string settings; // the record's profile, as recorded
    std::optional<Failure> failure;
};

struct Removal {
    std::size_t removed = 0;          // records removed
    std::vector<SkippedLine> skipped; // damaged lines dropped with them
    std::optional<Failure> failure;   // the first thing that could not be done
};

class Journal {
public:
    explicit Journal(std::string folder, FileCalls& calls = SystemFileCalls());

    const std::string& Folder() const { return folder_; }
    std::string IndexFile() const;

    // Writes the record's profile file, then appends its index line: the
    // folder is made where it is missing, the file name is taken from the
    // record's time (never one that stands: the next number is tried), and
    // each is flushed to the disk before the call returns. A record that is
    // not sound (RecordProblem) is refused. On failure nothing of the record
    // stays on the disk and the earlier records are as they were.
    Recorded Record(const JournalRecord& record);

    // The records of the index. No folder or no index is an empty journal.
    // A line without its line feed (the last, cut short by a crash), or one
    // that does not read as a record, is left out and reported.
    JournalListing List() const;

    // A listed record's settings. A file that no longer holds the bytes
    // recorded (its digest differs) is FailureCode::Damaged.
    SettingsRead ReadSettings(const JournalEntry& entry) const;
    // The path of a listed record's profile file.
    std::string RecordFile(const JournalEntry& entry) const;

    // Remove the records before a time, every record, or those more than
    // keepDays days (of 24 hours) older than now. The index is rewritten in
    // one step, without the lines of the records removed and without damaged
    // lines; then the files of the records removed, and any record file that
    // no line names, are removed. Lines of another format stay, except in
    // PurgeAll. A failure to rewrite the index removes nothing. A keepDays
    // below 1 removes nothing and is a failure.
    Removal Purge(JournalInstant before);
    Removal PurgeAll();
    Removal Prune(int keepDays, JournalInstant now);

private:
    using Keep = std::function<bool(const JournalEntry&)>;
    Removal Remove(const Keep& keep, bool keepOtherFormats);
    std::string LockFile() const;

    std::string folder_;
    FileCalls* calls_;
};

// An environment variable's value; empty when it is not set.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment, in UTF-8.
std::optional<std::string> SystemEnvironment(const char* name);

// A file or folder of the program's own, or why there is none.
struct Place {
    std::string path;
    std::optional<Failure> failure;
};

// The journal's folder: $XDG_STATE_HOME/kv73config/journal, where
// XDG_STATE_HOME holds an absolute path, else ~/.local/state/kv73config/journal;
// on Windows %LOCALAPPDATA%\KV73\journal (the known folder where the variable
// holds no absolute path).
Place DefaultJournalFolder(const Environment& environment = SystemEnvironment);

// The program's settings file: $XDG_CONFIG_HOME/kv73config/kv73config.ini,
// where XDG_CONFIG_HOME holds an absolute path, else
// ~/.config/kv73config/kv73config.ini; on Windows %LOCALAPPDATA%\KV73\kv73config.ini.
Place DefaultSettingsFile(const Environment& environment = SystemEnvironment);

constexpr int DefaultKeepDays = 180;

struct Retention {
    int keepDays = DefaultKeepDays;
    std::optional<Failure> notice; // why the default is used though the file says otherwise
};

// keepDays of section [journal] of the settings file: a whole number of days,
// 1 or more. A missing file or key gives the default; a value that is no
// such number, or a file that cannot be read, gives the default and a notice.
// A number too large to count with stands for as long as can be counted.
Retention ReadRetention(const std::string& settingsFile, FileCalls& calls = SystemFileCalls());

// The journal as a program starts with it: in the default folder, the
// records older than the retention removed. `notices` tell what did not go
// as it should on the way (a setting that is no number of days, a removal
// that failed); there is no journal only when there is no folder for it.
struct JournalStart {
    std::optional<Journal> journal;
    std::vector<Failure> notices;
};
JournalStart StartJournal(const Environment& environment = SystemEnvironment, JournalInstant now = JournalNow());

} // namespace kv73
