// Which ends of a transfer go on record, and what their record holds: the
// rule the window and kv73ctl share.
#include "transfer_record.h"

#include "port_device.h"

#include <gtest/gtest.h>

#include <string>

using namespace kv73;
using Kind = TransferReport::Kind;

namespace {

// Sets the kind, the direction and the counts; anything else in the report stays as default
// construction leaves it.
TransferReport ReportOf(Kind kind, bool download, int done, int total)
{
    TransferReport report;
    report.kind = kind;
    report.download = download;
    report.done = done;
    report.total = total;
    return report;
}

// Runs EndOnRecord over a table of reports. An end comes out for a transfer that succeeded in
// either direction, and for a download that gave up or was stopped after at least one block was
// acknowledged. An upload cut short gives none however far it got, as 20 of 28 shows, and neither
// does progress, a port failure, a refusal or a call under way.
TEST(TransferRecord, OnlyEndsThatLeftSomethingInTheUnitOrReadItWholeGoOnRecord)
{
    const JournalDirection down = JournalDirection::Download;
    const struct {
        const char* name;
        TransferReport report;
        std::optional<JournalResult> result;
        // Compared only when result holds a value; in the other rows it has no effect.
        JournalDirection direction;
    } cases[] = {
        {"download done", ReportOf(Kind::Succeeded, true, 35, 35), JournalResult::Success, down},
        {"upload done", ReportOf(Kind::Succeeded, false, 28, 28), JournalResult::Success, JournalDirection::Upload},
        {"download given up midway", ReportOf(Kind::GaveUp, true, 12, 35), JournalResult::Partial, down},
        {"download stopped midway", ReportOf(Kind::Stopped, true, 3, 35), JournalResult::Stopped, down},
        {"download given up before a block", ReportOf(Kind::GaveUp, true, 0, 35), std::nullopt, down},
        {"download stopped while waiting", ReportOf(Kind::Stopped, true, 0, 35), std::nullopt, down},
        {"upload given up midway", ReportOf(Kind::GaveUp, false, 20, 28), std::nullopt, down},
        {"upload stopped midway", ReportOf(Kind::Stopped, false, 5, 28), std::nullopt, down},
        {"block acknowledged", ReportOf(Kind::Progress, true, 5, 35), std::nullopt, down},
        {"port failed", ReportOf(Kind::PortFailed, true, 0, 35), std::nullopt, down},
        {"port lost", ReportOf(Kind::PortLost, true, 0, 35), std::nullopt, down},
        {"refused", ReportOf(Kind::Refused, true, 0, 35), std::nullopt, down},
        {"calling", ReportOf(Kind::Connecting, true, 0, 35), std::nullopt, down},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<JournalEnd> end = EndOnRecord(c.report);
        // An ASSERT, because the lines below dereference c.result and may do so only when both
        // sides agree that there is an end.
        ASSERT_EQ(end.has_value(), c.result.has_value());
        if (end) {
            EXPECT_EQ(end->result, *c.result);
            EXPECT_EQ(end->direction, c.direction);
        }
    }
}

TEST(TransferRecord, HoldsTheReportsCountsThePortsDeviceAndTheProfileOfWhatWasWritten)
{
    const TransferSource source{"com3", "Kari Nordmann.sf", "kv73ctl", "1.2.0"};
    // The 123 ms part makes a rounding to whole seconds fail the comparison below.
    const JournalInstant time{std::chrono::milliseconds(1'797'000'000'123)};
    const JournalRecord partial = TransferRecord({JournalDirection::Download, JournalResult::Partial},
                                                 ReportOf(Kind::GaveUp, true, 12, 35), source, "[a]\n", time);
    EXPECT_EQ(partial.time, time);
    EXPECT_EQ(partial.direction, JournalDirection::Download);
    EXPECT_EQ(partial.result, JournalResult::Partial);
    EXPECT_EQ(partial.port, "com3");
    // The device follows from the port name and the system the test runs on, so the expected text
    // is computed here, not fixed.
    EXPECT_EQ(partial.device, PortDevice("com3"));
    EXPECT_EQ(partial.acknowledged, 12);
    EXPECT_EQ(partial.total, 35);
    EXPECT_EQ(partial.profileName, "Kari Nordmann.sf");
    EXPECT_EQ(partial.program, "kv73ctl");
    EXPECT_EQ(partial.version, "1.2.0");
    EXPECT_EQ(partial.settings, "[a]\n");
    EXPECT_EQ(RecordProblem(partial), std::nullopt);

    // The report is the same as for the upload below, so the direction in the end, not the report,
    // must decide that the profile name is kept.
    const JournalRecord verify = TransferRecord({JournalDirection::Verify, JournalResult::Success},
                                                ReportOf(Kind::Succeeded, false, 28, 28), source, "[b]\n", time);
    EXPECT_EQ(verify.profileName, "Kari Nordmann.sf");

    // What an upload read came from the unit, whatever the fields held before.
    const JournalRecord upload = TransferRecord({JournalDirection::Upload, JournalResult::Success},
                                                ReportOf(Kind::Succeeded, false, 28, 28), source, "[c]\n", time);
    EXPECT_EQ(upload.profileName, "");
    // An empty profile name is no problem in an upload's record.
    EXPECT_EQ(RecordProblem(upload), std::nullopt);
}

} // namespace
