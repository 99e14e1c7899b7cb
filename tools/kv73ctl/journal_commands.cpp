/*
 * Runs the journal command on one listing per call, where a record is named by its place counted
 * from 1. RunJournal checks words and options, starts the journal, then hands it to Purge, or
 * takes the listing and hands that to List or Compare. Compare turns each word into a Source, so
 * that the same Show and Diff that serve files print records too. Failures travel back in the
 * Outcome for the caller to print, while lines the listing skipped are only told and stop nothing.
 */
#include "journal_commands.h"

#include "journal_time.h"
#include "output.h"
#include "unit_record.h"

#include <algorithm>
#include <filesystem>

using namespace kv73;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Only the table cuts digests to this length; the JSON carries them whole.
constexpr std::size_t ShortDigest = 8;

Outcome UsageFailure(std::string words)
{
    return Failed({FailureCode::Usage, std::move(words), {}});
}

// The record a word names, counted from 1, the oldest; empty for a word that
// is no number.
std::optional<std::size_t> RecordNumber(std::string_view word)
{
    // At most nine digits keep the value at or below 999999999, so std::stoul below cannot
    // overflow. Signs and blanks are refused, which makes "+3" no number, and a word of ten digits
    // is none either.
    if (word.empty() || word.size() > 9 || !std::ranges::all_of(word, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoul(std::string(word));
}

// One of the two is set. The entry points into the listing that was searched, so it must not
// outlive that listing.
struct Found {
    const JournalEntry* entry = nullptr;
    std::optional<Outcome> failure;
};

Found FindRecord(const JournalListing& listing, std::string_view word)
{
    const std::optional<std::size_t> number = RecordNumber(word);
    if (!number)
        return {nullptr, UsageFailure("'" + std::string(word) + "' is no record number")};
    // Zero needs its own test: it is not above the size, and *number - 1 would wrap around. With 3
    // entries "3" gives entries[2], while "0" and "4" are refused.
    if (*number == 0 || *number > listing.entries.size())
        return {nullptr, UsageFailure("there is no record " + std::string(word) + " in the journal, which holds "
                                      + std::to_string(listing.entries.size()) + " record(s)")};
    return {&listing.entries[*number - 1], std::nullopt};
}

// Written to standard error, so that the table or the JSON on standard output stays whole.
void SaySkipped(const std::vector<SkippedLine>& skipped)
{
    for (const SkippedLine& line : skipped)
        PrintError("kv73ctl: journal: " + FailureText(line.failure) + "\n");
}

std::string FileName(const std::string& path)
{
    return path.empty() ? std::string() : std::filesystem::path(path).filename().string();
}

std::string Shortened(const std::string& digest)
{
    // substr takes what there is when a digest is shorter, so an empty one gives an empty cell.
    return digest.substr(0, ShortDigest);
}

Rows ListingRows(const JournalListing& listing)
{
    Rows rows = {{"#", "TIME", "DIRECTION", "RESULT", "PORT", "PROFILE", "BLOCKS", "SETTINGS"}};
    for (std::size_t i = 0; i < listing.entries.size(); ++i) {
        const JournalRecord& r = listing.entries[i].record;
        // The number shown is the index plus one, which FindRecord undoes; both rely on the
        // listing's order. The cells must match the heading above in number and order.
        rows.push_back({std::to_string(i + 1), r.localTime, std::string(DirectionName(r.direction)),
                        std::string(ResultName(r.result)), r.port, FileName(r.profileName),
                        std::to_string(r.acknowledged) + "/" + std::to_string(r.total),
                        Shortened(listing.entries[i].digest)});
    }
    return rows;
}

JsonArray StringsJson(const std::vector<std::string>& strings)
{
    JsonArray list;
    for (const std::string& s : strings)
        list.push_back(s);
    return list;
}

JsonObject EntryJson(const Journal& journal, const JournalEntry& entry, std::size_t number)
{
    const JournalRecord& r = entry.record;
    // JsonValue has no 64-bit constructor, so the instant's tick count goes in as a double, exact
    // up to 2^53. The order of members here has no effect, since JsonObject sorts them.
    return {{"number", static_cast<int>(number)},
            {"time", r.localTime},
            {"instant", static_cast<double>(r.time.time_since_epoch().count())},
            {"direction", std::string(DirectionName(r.direction))},
            {"result", std::string(ResultName(r.result))},
            {"port", r.port},
            {"device", r.device},
            {"profile", r.profileName},
            {"acknowledged", r.acknowledged},
            {"total", r.total},
            {"program", r.program},
            {"version", r.version},
            {"differing", StringsJson(r.differing)},
            {"file", journal.RecordFile(entry)},
            {"digest", entry.digest}};
}

// What did not go as it should on the way: the start's notices, then the
// lines a listing left out.
JsonArray NoticesJson(const std::vector<Failure>& notices, const std::vector<SkippedLine>& skipped)
{
    JsonArray list;
    for (const Failure& notice : notices)
        list.push_back(FailureText(notice));
    for (const SkippedLine& line : skipped)
        list.push_back(FailureText(line.failure));
    return list;
}

Outcome List(const CommandLine& line, const JournalStart& start, const JournalListing& listing)
{
    const Journal& journal = *start.journal;
    Outcome outcome;
    // With --json an empty journal still gives an object, with an empty list of records; only the
    // table is replaced by a sentence.
    if (line.json) {
        JsonArray records;
        for (std::size_t i = 0; i < listing.entries.size(); ++i)
            records.push_back(EntryJson(journal, listing.entries[i], i + 1));
        outcome.json = {{"folder", journal.Folder()},
                        {"records", records},
                        {"notices", NoticesJson(start.notices, listing.skipped)}};
    } else if (listing.entries.empty()) {
        PrintOut("The journal holds no records (" + journal.Folder() + ").\n");
    } else {
        PrintOut(Table(ListingRows(listing)));
    }
    return outcome;
}

// A record's settings as a profile, named by its file.
Result<Source> RecordSource(const Journal& journal, const JournalEntry& entry)
{
    const std::string file = journal.RecordFile(entry);
    SettingsRead read = journal.ReadSettings(entry);
    if (read.failure)
        return {{}, std::move(read.failure)};
    return {ProfileSourceOf(std::move(read.settings), file), std::nullopt};
}

// A record's number or a file, with the name show and diff give it.
Result<Source> SourceOf(const Journal& journal, const JournalListing& listing, const std::string& word,
                        std::string& name, std::optional<Outcome>& usage)
{
    // Digits alone decide: "3" is a record, "./3" a file.
    if (!RecordNumber(word)) {
        name = word;
        return ReadSource(word);
    }
    const Found found = FindRecord(listing, word);
    if (found.failure) {
        // A wrong number comes back through usage, with an empty Source and no failure in the
        // result, so the caller must look at usage before it uses the value.
        usage = found.failure;
        return {};
    }
    name = journal.RecordFile(*found.entry);
    return RecordSource(journal, *found.entry);
}

// show N and diff N M|FILE: the records as files that show and diff read.
Outcome Compare(const CommandLine& line, const Journal& journal, const JournalListing& listing)
{
    // files[0] is the word show or diff itself. RunJournal comes here only when there is one,
    // which keeps begin() + 1 in range.
    const std::vector<std::string> words(line.files.begin() + 1, line.files.end());
    const bool show = line.files[0] == "show";
    if (words.size() != (show ? 1u : 2u))
        return UsageFailure(show ? "journal show takes one record number" : "journal diff takes N M or N FILE");
    // Only diff's second word may be a file. Without this test SourceOf would take a first word
    // that is no number for a file name.
    if (!RecordNumber(words[0]))
        return UsageFailure("'" + words[0] + "' is no record number");
    // The copy passes the options on to Show and Diff, while its files become the names of what is
    // compared.
    CommandLine named = line;
    named.files.clear();
    std::vector<Source> sources;
    for (const std::string& word : words) {
        std::optional<Outcome> usage;
        // The slot must exist before SourceOf runs, which writes the name into it. It also keeps
        // named.files and sources in step, one name for each source.
        named.files.emplace_back();
        Result<Source> source = SourceOf(journal, listing, word, named.files.back(), usage);
        if (usage)
            return *usage;
        if (source.failure)
            return Failed(std::move(*source.failure));
        sources.push_back(std::move(source.value));
    }
    return show ? Show(named, sources[0]) : Diff(named, sources[0], sources[1]);
}

Outcome Purge(const CommandLine& line, JournalStart& start)
{
    Journal& journal = *start.journal;
    // The comparison holds when both options are given (true == true) or neither is (false ==
    // false), so exactly one of them gets past. The one word allowed is "purge" itself.
    if (line.files.size() != 1 || line.all == !line.before.empty())
        return UsageFailure("journal purge takes --before DATE or --all");
    std::optional<JournalInstant> before;
    if (!line.all) {
        before = ParseTimeText(line.before);
        // A date that cannot be read must end the command here: further down an empty `before`
        // means PurgeAll.
        if (!before)
            return UsageFailure("--before takes a date, 2026-12-17, or a time, 2026-12-17T16:28:49, local unless "
                                "it ends in Z or an offset such as +01:00; not '"
                                + line.before + "'");
    }
    const Removal removal = before ? journal.Purge(*before) : journal.PurgeAll();
    SaySkipped(removal.skipped);
    // A failure does not cut the report short: the count and the notices are still given beside
    // it.
    Outcome outcome = removal.failure ? Failed(*removal.failure) : Outcome{};
    if (line.json)
        outcome.json = {{"folder", journal.Folder()},
                        {"removed", static_cast<int>(removal.removed)},
                        {"notices", NoticesJson(start.notices, removal.skipped)}};
    else
        PrintOut("Removed " + std::to_string(removal.removed) + " record(s) from the journal.\n");
    return outcome;
}

} // namespace

Outcome RunJournal(const CommandLine& line)
{
    const std::string word = line.files.empty() ? std::string() : line.files[0];
    if (word != "" && word != "show" && word != "diff" && word != "purge")
        return UsageFailure("journal takes show, diff or purge, not '" + word + "'");
    // An empty word, the plain listing, is refused these options too. Both usage tests come before
    // the journal is started, so a mistyped command never gets that far.
    if (word != "purge" && (line.all || !line.before.empty()))
        return UsageFailure("--before and --all go with journal purge");
    JournalStart start = StartJournalSaying();
    if (!start.journal)
        return Failed(NoJournal(start));
    // Purge goes by time and not by number, so it leaves before the listing is taken. It also
    // needs the journal unconst.
    if (word == "purge")
        return Purge(line, start);
    const Journal& journal = *start.journal;
    const JournalListing listing = journal.List();
    if (listing.failure)
        return Failed(*listing.failure);
    // With --json List gives the same lines again as notices.
    SaySkipped(listing.skipped);
    return word.empty() ? List(line, start, listing) : Compare(line, journal, listing);
}
