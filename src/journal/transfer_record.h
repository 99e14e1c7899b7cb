// A transfer's end as the journal keeps it, for every program that runs
// transfers (the window, kv73ctl): which ends go on record, and the record
// each makes.
#pragma once

#include "journal_record.h"
#include "transfer_host.h"

#include <optional>
#include <string>

namespace kv73 {

struct JournalEnd {
    JournalDirection direction;
    JournalResult result;
};

// How a report that ends a transfer goes on record: a success, or a download
// that ended early after the unit acknowledged a request (partly written).
// Empty for every other report: the transfer did not reach the unit, an
// upload that ended early read nothing whole, or the transfer runs on.
std::optional<JournalEnd> EndOnRecord(const TransferReport& report);

// Who ran the transfer, and on what.
struct TransferSource {
    std::string port;        // as the user named it
    std::string profileName; // the profile the settings came from; empty when none
    std::string program;
    std::string version;
};

// The record of a transfer that ended at `time`: `settings` as a profile,
// those written or read. An upload names no profile: what it read came from
// the unit.
JournalRecord TransferRecord(JournalEnd end, const TransferReport& report, const TransferSource& source,
                             std::string settings, JournalInstant time);

} // namespace kv73
