/*
 * Turns a transfer's last report into a journal record in two steps: EndOnRecord picks a direction
 * and a result, or nothing, and a caller that gets an end passes it with the same report to
 * TransferRecord, which fills in the counts, source and settings.
 */
#include "transfer_record.h"

#include "port_device.h"

namespace kv73 {

std::optional<JournalEnd> EndOnRecord(const TransferReport& report)
{
    using Kind = TransferReport::Kind;
    const JournalDirection direction = report.download ? JournalDirection::Download : JournalDirection::Upload;
    switch (report.kind) {
    case Kind::Succeeded:
        return JournalEnd{direction, JournalResult::Success};
    case Kind::GaveUp:
        // A download with done at 0 breaks out to nullopt and leaves no record; with done at 1 it
        // is already Partial.
        if (report.download && report.done > 0)
            return JournalEnd{direction, JournalResult::Partial};
        break;
    case Kind::Stopped:
        if (report.download && report.done > 0)
            return JournalEnd{direction, JournalResult::Stopped};
        break;
    default:
        break;
    }
    return std::nullopt;
}

JournalRecord TransferRecord(JournalEnd end, const TransferReport& report, const TransferSource& source,
                             std::string settings, JournalInstant time)
{
    JournalRecord record;
    StampTime(record, time);
    // The direction comes from end, not from report.download, so both have to belong to the same
    // transfer.
    record.direction = end.direction;
    record.result = end.result;
    record.port = source.port;
    record.device = PortDevice(source.port);
    record.acknowledged = report.done;
    record.total = report.total;
    record.profileName = end.direction == JournalDirection::Upload ? std::string() : source.profileName;
    record.program = source.program;
    record.version = source.version;
    record.settings = std::move(settings);
    return record;
}

} // namespace kv73
