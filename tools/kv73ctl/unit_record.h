// kv73ctl's side of the journal for download, upload and verify: each
// transfer that reached a unit goes on record as the window records it
// (transfer_record.h), and a verify as direction verify, with the labels of
// the settings that differed. A record that cannot be written never fails
// the run: the unit's note says why.
#pragma once

#include "failure.h"
#include "field_texts.h"
#include "journal.h"
#include "transfer_record.h"

#include <optional>
#include <string>
#include <vector>

// The journal as the window starts it (StartJournal); what went wrong on the
// way is said on standard error.
kv73::JournalStart StartJournalSaying();
// Why a start gave no journal.
kv73::Failure NoJournal(const kv73::JournalStart& start);

// A transfer of a unit's job that ended in a way the journal keeps.
struct EndedTransfer {
    kv73::JournalEnd end;
    kv73::TransferReport report;
    std::string settings; // as a profile: those written, or those read
    kv73::JournalInstant time;
};

// The transfer's end, with the fields as they stood when it ended.
EndedTransfer EndedNow(kv73::JournalEnd end, const kv73::TransferReport& report, const kv73::FieldTexts& fields);

// What became of one transfer in the journal.
struct JournalNote {
    kv73::JournalDirection direction;
    std::string file; // the record's profile file
    std::optional<kv73::Failure> failure;
};

// What the run compared a unit's upload with: a verify's differing labels
// (Windows-1252, as the settings views give them); none when the upload was
// no verify or the run made no comparison.
struct Comparison {
    bool verify = false;
    std::optional<std::vector<std::string>> differing;
};

class UnitJournal {
public:
    UnitJournal();

    // Records a unit's transfers. `profileFile` as given ("-" for standard
    // input, empty for none). An upload that verifies is recorded only when
    // it was compared.
    std::vector<JournalNote> Record(const std::string& port, const std::string& profileFile,
                                    const std::vector<EndedTransfer>& ended, const Comparison& comparison);

private:
    kv73::JournalStart start_;
};

// "PORT: Not recorded in the journal: ..." for each note that failed.
std::string NotRecordedLines(const std::string& port, const std::vector<JournalNote>& notes);
