/*
 * Turns the ended transfers of a job into journal records, and gives back a note for each record
 * with its file or the reason it failed. EndedNow captures a transfer at its end;
 * UnitJournal::Record takes it up later, when the outcome of a comparison can be given. The
 * journal is started once, in the constructor, and a start that failed shows up in the notes
 * instead of stopping the run.
 */
#include "unit_record.h"

#include "output.h"
#include "profile.h"
#include "program_version.h"
#include "windows1252.h"

#include <filesystem>

using namespace kv73;

namespace {

// Empty for no file or standard input. Otherwise the path is made absolute, so that it names the
// same file from another working directory; if that fails, the name stays as given.
std::string ProfileName(const std::string& profileFile)
{
    if (profileFile.empty() || profileFile == "-")
        return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(profileFile, error);
    return error ? profileFile : absolute.string();
}

// The record of an ended transfer, or none: an upload that verifies becomes a
// verify once it was compared.
std::optional<JournalRecord> RecordOf(const TransferSource& source, const EndedTransfer& ended,
                                      const Comparison& comparison)
{
    JournalEnd end = ended.end;
    std::vector<std::string> differing;
    if (end.direction == JournalDirection::Upload && comparison.verify) {
        // No list and an empty list differ: without a list nothing was compared and there is no
        // record, an empty list gives Success, and one label or more gives Differs.
        if (!comparison.differing)
            return std::nullopt;
        for (const std::string& label : *comparison.differing)
            differing.push_back(Cp1252ToUtf8(label));
        end = {JournalDirection::Verify, differing.empty() ? JournalResult::Success : JournalResult::Differs};
    }
    JournalRecord record = TransferRecord(end, ended.report, source, ended.settings, ended.time);
    record.differing = std::move(differing);
    return record;
}

} // namespace

EndedTransfer EndedNow(JournalEnd end, const TransferReport& report, const FieldTexts& fields)
{
    // The fields become profile bytes at once, because the job's next step overwrites them.
    return {end, report, ProfileBytes(fields).value, JournalNow()};
}

JournalStart StartJournalSaying()
{
    JournalStart start = StartJournal();
    // Without a journal nothing is printed here: NoJournal puts the first notice in each note
    // instead, so the reason reaches the user with the port's name.
    if (start.journal) {
        for (const Failure& notice : start.notices)
            PrintError("kv73ctl: journal: " + FailureText(notice) + "\n");
    }
    return start;
}

Failure NoJournal(const JournalStart& start)
{
    return start.notices.empty() ? Failure{FailureCode::System, "there is no folder for it", "the journal"}
                                 : start.notices.front();
}

UnitJournal::UnitJournal()
    : start_(StartJournalSaying())
{
}

std::vector<JournalNote> UnitJournal::Record(const std::string& port, const std::string& profileFile,
                                             const std::vector<EndedTransfer>& ended, const Comparison& comparison)
{
    const TransferSource source{port, ProfileName(profileFile), "kv73ctl", ProgramVersion};
    std::vector<JournalNote> notes;
    for (const EndedTransfer& transfer : ended) {
        const std::optional<JournalRecord> record = RecordOf(source, transfer, comparison);
        // A skipped transfer gets no note, so the notes can be fewer than the transfers and do not
        // match them by index.
        if (!record)
            continue;
        // The direction comes from the record, not the transfer, so a compared upload is noted as
        // a verify.
        JournalNote note{record->direction, {}, {}};
        if (!start_.journal) {
            note.failure = NoJournal(start_);
        } else {
            Recorded recorded = start_.journal->Record(*record);
            note.file = std::move(recorded.file);
            note.failure = std::move(recorded.failure);
        }
        notes.push_back(std::move(note));
    }
    return notes;
}

// Empty when no note holds a failure, so the text can be printed as it is.
std::string NotRecordedLines(const std::string& port, const std::vector<JournalNote>& notes)
{
    std::string text;
    for (const JournalNote& note : notes) {
        if (note.failure)
            text += "kv73ctl: " + port + ": Not recorded in the journal: " + FailureText(*note.failure) + "\n";
    }
    return text;
}
