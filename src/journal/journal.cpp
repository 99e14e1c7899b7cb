/*
 * Keeps the index and the record files in step, relying on the platform hooks for all disk work.
 * Record and Remove do their work on the index and the files under the exclusive lock, while List
 * asks for the shared one. A record's file is made before its index line, and a purge rewrites the
 * index before it removes files, so an interruption leaves at worst a file that no line names,
 * which the next purge clears away. Listing and purging share one path from bytes to lines to
 * entries, so both judge a damaged line alike. StartJournal ties the parts together at program
 * start.
 */
#include "journal.h"

#include "ini_document.h"
#include "journal_platform.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

namespace kv73 {

namespace {

using platform::Outcome;

constexpr std::string_view IndexName = "index.tsv";
constexpr std::string_view LockName = ".lock";
constexpr std::string_view TempIndexName = ".index.tmp";

// Numbers of a record file within one millisecond.
constexpr int FileNumbers = 1000;

// Ten thousand years: longer than any record can have been kept.
constexpr int MostKeepDays = 3652500;

struct IndexLine {
    std::string_view text; // without its line feed
    bool whole = false;    // it had its line feed
};

// Cuts at each line feed. "a\nb" gives "a" as whole and "b" as not whole; "a\n" gives one line,
// and empty input gives none. The texts are views into `bytes`, so the buffer behind it must
// outlive the result.
std::vector<IndexLine> SplitLines(std::string_view bytes)
{
    std::vector<IndexLine> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({bytes, false});
            break;
        }
        lines.push_back({bytes.substr(0, end), true});
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// `number` counts from 1, as the callers increment it before passing it on, so the message matches
// what an editor shows.
SkippedLine Skipped(const std::string& indexFile, std::size_t number, std::string why)
{
    return {number, {FailureCode::Damaged, std::move(why), "Line " + std::to_string(number) + " of " + indexFile}};
}

// A line of the index, read: its entry, or why it is skipped.
struct ReadLine {
    ParsedIndexLine parsed;
    std::optional<SkippedLine> skipped;
};

// Exactly one of the two results is usable: `skipped` is set whenever `parsed.entry` is empty, and
// callers dereference one after testing the other. A line without its line feed is not parsed at
// all, since even a text that reads well may lack its end.
ReadLine ReadIndexLine(const std::string& indexFile, std::size_t number, const IndexLine& line)
{
    if (!line.whole)
        return {{}, Skipped(indexFile, number, "it has no line end: its writing was cut short")};
    ReadLine read{ParseIndexLine(line.text), std::nullopt};
    if (!read.parsed.entry)
        read.skipped = Skipped(indexFile, number, read.parsed.problem);
    return read;
}

// What a purge makes of the index's lines.
struct SortedLines {
    std::string kept;                      // the new index: the lines kept, in their order
    std::set<std::string> named;           // the record files that kept lines name
    std::string otherFormats;              // kept lines of another format, whose files are not known
    std::vector<std::string> removedFiles; // the files of the records removed
    std::size_t removed = 0;
    std::vector<SkippedLine> skipped; // damaged lines, dropped
    bool changed = false;             // the new index differs from the old
};

// One line of the index as a purge sees it.
void SortLine(const std::string& indexFile, std::size_t number, const IndexLine& line,
              const std::function<bool(const JournalEntry&)>& keep, bool keepOtherFormats, SortedLines& sorted)
{
    ReadLine read = ReadIndexLine(indexFile, number, line);
    // SplitLines took the line feed off, so it is put back; a kept line goes into the new index
    // byte for byte.
    const std::string whole = std::string(line.text) + "\n";
    if (read.parsed.entry && keep(*read.parsed.entry)) {
        sorted.kept += whole;
        sorted.named.insert(read.parsed.entry->file);
        return;
    }
    // Such a line is kept unread. Its text is also collected, because the files it names can be
    // recognised there and must not be removed as unnamed.
    if (read.parsed.otherFormat && line.whole && keepOtherFormats) {
        sorted.kept += whole;
        sorted.otherFormats += whole;
        return;
    }
    // From here on the line is dropped, so the index must be rewritten. If no line gets this far,
    // the old index stands and no write is made.
    sorted.changed = true;
    if (read.parsed.entry) {
        sorted.removedFiles.push_back(read.parsed.entry->file);
        ++sorted.removed;
    } else {
        // No entry means that ReadIndexLine filled in `skipped`, so there is a value to take.
        sorted.skipped.push_back(std::move(*read.skipped));
    }
}

SortedLines SortLines(const std::string& indexFile, std::string_view bytes,
                      const std::function<bool(const JournalEntry&)>& keep, bool keepOtherFormats)
{
    SortedLines sorted;
    std::size_t number = 0;
    for (const IndexLine& line : SplitLines(bytes))
        SortLine(indexFile, ++number, line, keep, keepOtherFormats, sorted);
    return sorted;
}

// Every record file that no kept line names: those of the records removed,
// and any left by a record whose line was never written.
Outcome RemoveUnnamedFiles(FileCalls& calls, const std::string& folder, const SortedLines& sorted)
{
    // The layout of another format is unknown, so a file counts as named when its name occurs
    // anywhere in those lines. This errs towards keeping a file.
    const auto named = [&](const std::string& name) {
        return sorted.named.count(name) > 0 || sorted.otherFormats.find(name) != std::string::npos;
    };
    std::vector<std::string> names;
    // If the folder cannot be listed, the files of the removed records are still known from their
    // lines and are tried. The listing's failure is what gets reported.
    Outcome first = platform::ListFolder(calls, folder, names);
    if (first)
        names = sorted.removedFiles;
    for (const std::string& name : names) {
        // The index, the lock and anything else of the user's in the folder are passed over by
        // this name test. A removed record's file also stays if a kept line names it too.
        if (!IsRecordFileName(name) || named(name))
            continue;
        Outcome removed = platform::RemoveFile(calls, platform::InFolder(folder, name));
        // Keeps the first failure but goes on, so that one file that will not go does not hold
        // back the rest.
        if (!first)
            first = std::move(removed);
    }
    return first;
}

} // namespace

// Touches nothing on the disk; the folder is made by the first Record. `calls` is held by address
// and must outlive the journal.
Journal::Journal(std::string folder, FileCalls& calls)
    : folder_(std::move(folder))
    , calls_(&calls)
{
}

std::string Journal::IndexFile() const
{
    return platform::InFolder(folder_, IndexName);
}

std::string Journal::LockFile() const
{
    return platform::InFolder(folder_, LockName);
}

Recorded Journal::Record(const JournalRecord& record)
{
    if (std::optional<std::string> problem = RecordProblem(record))
        return {{}, Failure{FailureCode::System, "the record is not sound: " + *problem, "The journal record"}};
    // The folder must stand before WithLock, which makes the lock file inside it.
    if (Outcome failure = platform::MakePrivateFolder(*calls_, folder_))
        return {{}, std::move(failure)};

    std::string file;
    Outcome failure = platform::WithLock(*calls_, LockFile(), true, [&]() -> Outcome {
        std::string name;
        // Two records of one millisecond get numbers 0 and 1. CreateNewFile itself tells whether a
        // name is taken, so there is no gap between looking and making. After number 999 the
        // record is refused.
        for (int number = 0; number < FileNumbers; ++number) {
            name = RecordFileName(record.time, number);
            file = platform::InFolder(folder_, name);
            bool exists = false;
            if (Outcome made = platform::CreateNewFile(*calls_, file, record.settings, exists))
                return made;
            if (!exists)
                break;
            if (number + 1 == FileNumbers)
                return Failure{FailureCode::System, "every name of its millisecond is taken", file};
        }
        const std::string line = FormatIndexLine(record, name, SettingsDigest(record.settings));
        // The profile file is already on the disk here. If its line cannot be added, the file is
        // taken back, and the append's failure is the one returned.
        if (Outcome appended = platform::AppendLine(*calls_, IndexFile(), line)) {
            platform::RemoveFile(*calls_, file);
            return appended;
        }
        return std::nullopt;
    });
    if (failure)
        return {{}, std::move(failure)};
    return {file, std::nullopt};
}

JournalListing Journal::List() const
{
    platform::FileRead index;
    // Returns no failure of its own, so a failure out of WithLock below means that the lock was
    // not taken and the index has not been read yet. What went wrong with the reading stays in
    // `index`.
    const auto readIndex = [&]() -> Outcome {
        index = platform::ReadRegularFile(*calls_, IndexFile());
        return std::nullopt;
    };
    // A journal that may not be written (a copy on a read-only disk) is read
    // without the lock.
    if (platform::WithLock(*calls_, LockFile(), false, readIndex))
        readIndex();

    JournalListing listing;
    // Tested before `failure`, because a missing file sets both, and here it means an empty
    // journal.
    if (index.missing)
        return listing;
    if (index.failure) {
        listing.failure = std::move(index.failure);
        return listing;
    }
    std::size_t number = 0;
    for (const IndexLine& line : SplitLines(index.bytes)) {
        ReadLine read = ReadIndexLine(IndexFile(), ++number, line);
        if (read.skipped)
            listing.skipped.push_back(std::move(*read.skipped));
        else
            listing.entries.push_back(std::move(*read.parsed.entry));
    }
    // Index order is the order of recording, which differs from time order if the clock was set
    // back. The stable sort keeps records of equal time as they were recorded.
    std::stable_sort(listing.entries.begin(), listing.entries.end(),
                     [](const JournalEntry& a, const JournalEntry& b) { return a.record.time < b.record.time; });
    return listing;
}

std::string Journal::RecordFile(const JournalEntry& entry) const
{
    return platform::InFolder(folder_, entry.file);
}

SettingsRead Journal::ReadSettings(const JournalEntry& entry) const
{
    // The name comes from an index line, so it must have the form of a record file's name before a
    // path is built from it.
    if (!IsRecordFileName(entry.file))
        return {{}, Failure{FailureCode::NotFound, "no record file has that name", entry.file}};
    const std::string file = RecordFile(entry);
    platform::FileRead read = platform::ReadRegularFile(*calls_, file);
    if (read.failure)
        return {{}, std::move(read.failure)};
    // The digest was taken from the settings when they were recorded, so a profile edited since
    // then is not passed off as the original.
    if (SettingsDigest(read.bytes) != entry.digest)
        return {{}, Failure{FailureCode::Damaged, "it no longer holds the settings recorded", file}};
    return {std::move(read.bytes), std::nullopt};
}

Removal Journal::Purge(JournalInstant before)
{
    // A record made exactly at `before` is kept.
    return Remove([before](const JournalEntry& entry) { return entry.record.time >= before; }, true);
}

Removal Journal::PurgeAll()
{
    return Remove([](const JournalEntry&) { return false; }, false);
}

Removal Journal::Prune(int keepDays, JournalInstant now)
{
    if (keepDays < 1) {
        Removal refused;
        refused.failure = Failure{FailureCode::System, "it must be 1 day or more, not " + std::to_string(keepDays),
                                  "The journal's keep time"};
        return refused;
    }
    // With keepDays 180 the limit is 180 times 24 hours before now. The cap keeps the subtraction
    // within what the time type can count.
    return Purge(now - std::chrono::days(std::min(keepDays, MostKeepDays)));
}

// Under the lock throughout, so that a record written meanwhile waits and
// lands in the new index, and no record's file is taken for one that no line
// names while its line is being written.
Removal Journal::Remove(const Keep& keep, bool keepOtherFormats)
{
    Removal removal;
    Outcome failure = platform::WithLock(*calls_, LockFile(), true, [&]() -> Outcome {
        platform::FileRead index = platform::ReadRegularFile(*calls_, IndexFile());
        // A missing index goes on as an empty one: nothing is rewritten, but record files that no
        // line names are still removed.
        if (index.failure && !index.missing)
            return index.failure;
        SortedLines sorted = SortLines(IndexFile(), index.bytes, keep, keepOtherFormats);
        if (sorted.changed) {
            const std::string temp = platform::InFolder(folder_, TempIndexName);
            // On failure the work ends before any file is removed, and the counts below stay at
            // zero.
            if (Outcome replaced = platform::ReplaceWholeFile(*calls_, IndexFile(), temp, sorted.kept))
                return replaced;
        }
        removal.removed = sorted.removed;
        removal.skipped = std::move(sorted.skipped);
        return RemoveUnnamedFiles(*calls_, folder_, sorted);
    });
    // NotFound does not say what was missing. Listing the folder settles it: only if the folder
    // itself is not there is the purge a success with nothing removed.
    if (failure && failure->code == FailureCode::NotFound) {
        std::vector<std::string> names;
        const Outcome listed = platform::ListFolder(*calls_, folder_, names);
        if (listed && listed->code == FailureCode::NotFound)
            return removal; // no journal, nothing to remove
    }
    removal.failure = std::move(failure);
    return removal;
}

std::optional<std::string> SystemEnvironment(const char* name)
{
    return platform::Variable(name);
}

Place DefaultJournalFolder(const Environment& environment)
{
    return platform::JournalFolderFrom(environment);
}

Place DefaultSettingsFile(const Environment& environment)
{
    return platform::SettingsFileFrom(environment);
}

Retention ReadRetention(const std::string& settingsFile, FileCalls& calls)
{
    Retention retention;
    platform::FileRead file = platform::ReadRegularFile(calls, settingsFile);
    if (file.missing)
        return retention;
    if (file.failure) {
        retention.notice = std::move(file.failure);
        return retention;
    }
    const IniItem item{"journal", "keepDays", ""};
    const IniValue value = IniDocument(std::move(file.bytes)).Read({&item, 1}).front();
    if (!value.present)
        return retention;
    const std::string& text = value.text;
    int days = 0;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        // Leading zeros are dropped before the length is judged, so "0007" becomes "7" and gives
        // 7. "000" leaves nothing, from_chars then leaves `days` at 0, and the value ends as a
        // notice.
        const std::string_view significant = std::string_view(text).substr(
            std::min(text.find_first_not_of('0'), text.size()));
        // More than seven digits is above the cap whatever they are, so they are not converted and
        // cannot overflow an int. Seven digits such as "9999999" fit, and are capped below.
        if (significant.size() > std::to_string(MostKeepDays).size())
            days = MostKeepDays;
        else
            std::from_chars(significant.data(), significant.data() + significant.size(), days);
    }
    if (days >= 1) {
        retention.keepDays = std::min(days, MostKeepDays);
        return retention;
    }
    retention.notice = Failure{FailureCode::BadSetting,
                               "\"" + text + "\" is no whole number of days of 1 or more; "
                                   + std::to_string(DefaultKeepDays) + " days are kept",
                               "keepDays in [journal] of " + settingsFile};
    return retention;
}

JournalStart StartJournal(const Environment& environment, JournalInstant now)
{
    JournalStart start;
    Place folder = DefaultJournalFolder(environment);
    if (folder.failure) {
        start.notices.push_back(std::move(*folder.failure));
        return start;
    }
    // Starts at the default keep time, which stands if the settings file has no place or gives no
    // usable value.
    Retention retention;
    if (Place settings = DefaultSettingsFile(environment); settings.failure)
        start.notices.push_back(std::move(*settings.failure));
    else
        retention = ReadRetention(settings.path);
    if (retention.notice)
        start.notices.push_back(std::move(*retention.notice));
    start.journal.emplace(std::move(folder.path));
    // A failed removal becomes a notice; the journal is handed over all the same, so new records
    // can still be made.
    Removal pruned = start.journal->Prune(retention.keepDays, now);
    if (pruned.failure)
        start.notices.push_back(std::move(*pruned.failure));
    for (SkippedLine& skipped : pruned.skipped)
        start.notices.push_back(std::move(skipped.failure));
    return start;
}

} // namespace kv73
