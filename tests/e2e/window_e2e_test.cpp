// The real window, offscreen, against kv73sim through its pseudo-terminal:
// whole downloads and uploads, with the unit's faults, judged by what ends up
// in the unit's memory or the window's fields, by the requests in the unit's
// log and by when they came.
#include "desk.h"
#include "form_conversion.h"
#include "frm_mset.h"
#include "memory_map.h"
#include "traffic.h"
#include "window_fixture.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace kv73;

namespace {

const milliseconds TransferWait(5000);
const milliseconds GiveUpWait(15000);
// Gaps between sends, in microseconds. Timers may fire a little early or
// late, and on a busy machine a tick or the unit's read of a request comes
// late, which makes the gap before it longer and the one after it shorter.
constexpr long long AtOnceMax = 500'000;
constexpr long long ResendPeriodMin = 1'700'000;
constexpr long long ResendPeriodMax = 2'800'000;
constexpr long long BeaconGapMin = 50'000;
constexpr long long BeaconGapMax = 600'000;
constexpr long long GiveUpMin = 7'500'000;
constexpr long long GiveUpMax = 9'500'000;

enum class Direction { Download, Upload };

int Requests(Direction direction)
{
    return direction == Direction::Download ? ::DownloadRequests : ::UploadRequests;
}

const char* Success(Direction direction)
{
    return direction == Direction::Download ? MessageDownloadSuccess : MessageUploadSuccess;
}

bool ProgressShown(const Tfrm_mset& form)
{
    const auto* bar = form.findChild<QProgressBar*>(QStringLiteral("MYSbar_progress"));
    return bar && bar->isVisible();
}

// The progress bar's value while it is shown, else -1.
int ProgressDone(const Tfrm_mset& form)
{
    return ProgressShown(form) ? form.findChild<QProgressBar*>(QStringLiteral("MYSbar_progress"))->value() : -1;
}

class WindowE2E : public WindowFixture<> {
protected:
    // Starts the unit with `options`. Its memory holds settings other than
    // those a transfer brings, so that every block written or read shows.
    void StartUnit(std::vector<std::string> options, const FormFields& memory)
    {
        desk_.emplace(std::move(options), Transferred(ImageOf(memory)));
        ASSERT_TRUE(desk_->Ready());
    }

    TransferEnding Run(Tfrm_mset& form, Direction direction, milliseconds timeout = TransferWait,
                       std::function<void()> whileBoxShows = {})
    {
        return desk_->Run(form, direction == Direction::Download ? "btn_down" : "btn_load", timeout,
                          std::move(whileBoxShows));
    }

    QLabel* Panel() const { return window_->findChild<TMYStatusBar*>()->MessagePanel(); }

    // As the window is left after a success or a give-up.
    void ExpectIdle(Tfrm_mset& form)
    {
        EXPECT_EQ(form.Model().LampColourOf(Lamp::Port), LampColour::Red);
        EXPECT_EQ(form.Model().LampColourOf(Lamp::Activity), LampColour::Red);
        EXPECT_FALSE(form.findChild<SerialPort*>(QStringLiteral("mycom"))->IsOpen());
        EXPECT_FALSE(form.findChild<QTimer*>(QStringLiteral("timer_tb"))->isActive());
        EXPECT_FALSE(form.findChild<QTimer*>(QStringLiteral("timer_cf"))->isActive());
        EXPECT_TRUE(form.findChild<TMYStatusBar*>()->MessagePanel()->text().isEmpty());
        EXPECT_FALSE(ProgressShown(form));
    }

    const FakeForm changed_ = ChangedForm();
    const FakeForm fresh_ = FakeForm::FreshWindow();
    std::optional<SimulatedDesk> desk_;
};

TEST_F(WindowE2E, FieldsDownloadedFromOneWindowComeBackIntoAFreshOne)
{
    StartUnit({}, fresh_);
    for (const MapField& field : MemoryMap)
        window_->Model().SetText(field.control, changed_.Text(field.control));
    ExpectFields(window_->Model(), changed_);

    EXPECT_EQ(Run(*window_, Direction::Download).message, MessageDownloadSuccess);
    ExpectIdle(*window_);

    Tfrm_mset other;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    ExpectFields(other.Model(), fresh_);
    EXPECT_EQ(Run(other, Direction::Upload).message, MessageUploadSuccess);
    ExpectIdle(other);
    ExpectFields(other.Model(), window_->Model());

    desk_->StopUnit();
    EXPECT_EQ(desk_->Memory(), Transferred(ImageOf(changed_)));
}

// Paced at the line's speed, each request acknowledged shows as it comes.
TEST_F(WindowE2E, ProgressClimbsRequestByRequest)
{
    StartUnit({"--paced"}, changed_);
    for (const Direction direction : {Direction::Download, Direction::Upload}) {
        SCOPED_TRACE(Success(direction));
        std::vector<int> seen;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const int done = ProgressDone(*window_);
            if (done >= 0 && (seen.empty() || seen.back() != done))
                seen.push_back(done);
        });
        watch.start(1);
        EXPECT_EQ(Run(*window_, direction).message, Success(direction));
        watch.stop();
        ASSERT_FALSE(seen.empty());
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
        EXPECT_EQ(seen.back(), Requests(direction));
        EXPECT_GE(seen.size(), std::size_t(Requests(direction) / 2));
        EXPECT_FALSE(ProgressShown(*window_));
    }
}

TEST_F(WindowE2E, WhileTheUnitIsOffTheTooltipSaysHowLongItWaited)
{
    StartUnit({"--switch-on=signal"}, fresh_);
    QString tip, status;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!tip.isEmpty() || !PlainToolTip(*Panel()).startsWith("Waiting for the unit for 1 s"))
            return;
        tip = PlainToolTip(*Panel());
        status = Panel()->text();
        desk_->SwitchOn();
    });
    watch.start(5);
    EXPECT_EQ(Run(*window_, Direction::Download).message, MessageDownloadSuccess);
    EXPECT_EQ(tip, QStringLiteral("Waiting for the unit for 1 s. Press its \"on\" button."));
    EXPECT_EQ(status, QStringLiteral("Connecting device...."));
    EXPECT_TRUE(Panel()->toolTip().isEmpty());
}

// After a successful transfer nothing is asked before the fields are left:
// they are what the unit holds.
TEST_F(WindowE2E, SuccessfulTransfersLeaveNoUnsavedEdits)
{
    StartUnit({}, changed_);
    EXPECT_EQ(Run(*window_, Direction::Upload).message, MessageUploadSuccess);
    ExpectFields(window_->Model(), changed_);
    EXPECT_FALSE(window_->Model().HasUnsavedEdits());

    for (const MapField& field : MemoryMap)
        window_->Model().SetText(field.control, fresh_.Text(field.control));
    EXPECT_TRUE(window_->Model().HasUnsavedEdits());
    EXPECT_EQ(Run(*window_, Direction::Download).message, MessageDownloadSuccess);
    EXPECT_FALSE(window_->Model().HasUnsavedEdits());

    // An edit made once the download has started does not reach the unit;
    // the single shot runs in the first turn of the event loop after the click.
    QTimer::singleShot(0, window_.get(), [this] { window_->Model().SetText("edt_m1", "Endret underveis"); });
    EXPECT_EQ(Run(*window_, Direction::Download).message, MessageDownloadSuccess);
    EXPECT_EQ(window_->Model().Text("edt_m1"), "Endret underveis");
    EXPECT_TRUE(window_->Model().HasUnsavedEdits());
    desk_->StopUnit();
    EXPECT_EQ(desk_->Memory(), Transferred(ImageOf(fresh_)));
}

// How the request that a fault hits goes out.
enum class Resend {
    None,        // once: the fault changes nothing
    AtOnce,      // twice, the second right after the refusal
    AfterPeriod, // twice, the second when the resend timer runs out
    GiveUp,      // four times, 2 s apart, then "Command Over Time"
};

struct FaultCase {
    const char* name;
    Direction direction;
    std::vector<std::string> faults;
    int request = 0; // the request hit, numbered from 1 as in the transfer
    Resend resend = Resend::None;
    int beacons = 1; // beacons answered before the transfer starts
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

class WindowE2EFault : public WindowE2E, public ::testing::WithParamInterface<FaultCase> {
protected:
    // The requests the unit should have received.
    std::vector<Bytes> ExpectedRequests() const
    {
        const FaultCase& c = GetParam();
        std::vector<Bytes> requests = c.direction == Direction::Download ? DownloadFrames(ImageOf(fresh_))
                                                                         : UploadFrames();
        if (c.resend == Resend::None)
            return requests;
        const std::size_t hit = static_cast<std::size_t>(c.request - 1);
        const Bytes again = requests.at(hit);
        if (c.resend == Resend::GiveUp) {
            requests.resize(hit + 1);
            requests.insert(requests.end(), 3, again);
        } else {
            requests.insert(requests.begin() + static_cast<std::ptrdiff_t>(hit) + 1, again);
        }
        return requests;
    }

    // The unit's memory or the window's fields after the transfer.
    void ExpectOutcome(bool completed)
    {
        if (GetParam().direction == Direction::Upload) {
            ExpectFields(window_->Model(), completed ? changed_ : fresh_);
            return;
        }
        // The blocks are written in order from 0; a download that gives up
        // leaves those the unit accepted before it fell silent.
        const std::vector<Bytes> requests = DownloadFrames(ImageOf(fresh_));
        const auto end = completed ? requests.end() : requests.begin() + (GetParam().request - 1);
        const auto blocks = std::count_if(requests.begin(), end,
                                          [](const Bytes& request) { return request[1] == CMD_WRITE_BLOCK; });
        Bytes expected = Transferred(ImageOf(changed_));
        const Bytes written = Transferred(ImageOf(fresh_));
        std::copy_n(written.begin(), blocks * BlockSize, expected.begin());
        EXPECT_EQ(desk_->Memory(), expected);
    }
};

TEST_P(WindowE2EFault, EndsAsTheProtocolSays)
{
    const FaultCase& c = GetParam();
    StartUnit(c.faults, changed_);
    const bool givesUp = c.resend == Resend::GiveUp;
    int doneUnderTheBox = -1;
    QString tipUnderTheBox;
    const TransferEnding ending = Run(*window_, c.direction, givesUp ? GiveUpWait : TransferWait, [&] {
        doneUnderTheBox = ProgressDone(*window_);
        tipUnderTheBox = PlainToolTip(*Panel());
    });
    EXPECT_EQ(ending.message, givesUp ? MessageOverTime : Success(c.direction));
    ExpectIdle(*window_);
    if (givesUp) {
        EXPECT_EQ(doneUnderTheBox, -1);
        const QString acknowledged =
            QStringLiteral("acknowledged %1 of the %2 requests").arg(c.request - 1).arg(Requests(c.direction));
        EXPECT_TRUE(tipUnderTheBox.contains(acknowledged)) << tipUnderTheBox.toStdString();
        EXPECT_EQ(tipUnderTheBox.contains("repeat the download"), c.direction == Direction::Download);
    } else {
        EXPECT_EQ(doneUnderTheBox, Requests(c.direction));
    }
    desk_->StopUnit();
    ExpectOutcome(!givesUp);

    const UnitTraffic traffic(desk_->Log());
    const std::vector<Bytes> expected = ExpectedRequests();
    ASSERT_EQ(Outlines(traffic.RequestBytes()), Outlines(expected));
    EXPECT_TRUE(traffic.RequestBytes() == expected) << "a request went out with other bytes";

    ASSERT_EQ(traffic.beacons.size(), std::size_t(c.beacons)) << "the beacon ran on";
    for (std::size_t i = 1; i < traffic.beacons.size(); ++i) {
        const long long gap = traffic.beacons[i].time - traffic.beacons[i - 1].time;
        EXPECT_GE(gap, BeaconGapMin);
        EXPECT_LE(gap, BeaconGapMax);
    }

    const std::size_t hit = static_cast<std::size_t>(c.request);
    switch (c.resend) {
    case Resend::None:
        break;
    case Resend::AtOnce:
        EXPECT_LE(traffic.Gap(hit), AtOnceMax);
        break;
    case Resend::AfterPeriod:
        EXPECT_GE(traffic.Gap(hit), ResendPeriodMin);
        EXPECT_LE(traffic.Gap(hit), ResendPeriodMax);
        break;
    case Resend::GiveUp:
        for (std::size_t send = hit; send < hit + 3; ++send) {
            SCOPED_TRACE(send);
            EXPECT_GE(traffic.Gap(send), ResendPeriodMin);
            EXPECT_LE(traffic.Gap(send), ResendPeriodMax);
        }
        const long long sinceFirstSend = LogTime(ending.shownAt) - traffic.requests.at(hit - 1).time;
        EXPECT_GE(sinceFirstSend, GiveUpMin);
        EXPECT_LE(sinceFirstSend, GiveUpMax);
        break;
    }
}

// Download: 35 requests, a prepare-page request at 1, 6, 11, ..., 31.
// Upload: 28 read requests.
INSTANTIATE_TEST_SUITE_P(
    Units, WindowE2EFault,
    ::testing::Values(
        FaultCase{"DownloadClean", Direction::Download, {}},
        FaultCase{"DownloadRefusedPage", Direction::Download, {"--refuse=6"}, 6, Resend::AtOnce},
        FaultCase{"DownloadRefusedBlock", Direction::Download, {"--refuse=9"}, 9, Resend::AtOnce},
        FaultCase{"DownloadDroppedReply", Direction::Download, {"--drop=13"}, 13, Resend::AfterPeriod},
        FaultCase{"DownloadDamagedReply", Direction::Download, {"--bad-checksum=16"}, 16, Resend::AfterPeriod},
        FaultCase{"DownloadSplitReplies", Direction::Download, {"--split=3:150", "--split=21:5"}},
        FaultCase{"DownloadStrayBytes", Direction::Download, {"--stray=4", "--stray=26:FF0000"}},
        FaultCase{"DownloadDelayedReply", Direction::Download, {"--delay=30:800"}},
        FaultCase{"DownloadConnectRefused", Direction::Download, {"--connect-status=1:2"}, 0, Resend::None, 2},
        FaultCase{"DownloadSilentUnit", Direction::Download, {"--stop-after=11"}, 12, Resend::GiveUp},
        FaultCase{"UploadClean", Direction::Upload, {}},
        FaultCase{"UploadDroppedReply", Direction::Upload, {"--drop=5"}, 5, Resend::AfterPeriod},
        FaultCase{"UploadDamagedReply", Direction::Upload, {"--bad-checksum=9"}, 9, Resend::AfterPeriod},
        FaultCase{"UploadSplitReplies", Direction::Upload, {"--split=2:150", "--split=14:5"}},
        FaultCase{"UploadStrayBytes", Direction::Upload, {"--stray=7", "--stray=20:FF0000"}},
        FaultCase{"UploadDelayedReply", Direction::Upload, {"--delay=25:800"}},
        FaultCase{"UploadShortReply", Direction::Upload, {"--short=6"}, 6, Resend::AfterPeriod},
        FaultCase{"UploadConnectRefused", Direction::Upload, {"--connect-status=1:0"}, 0, Resend::None, 2},
        FaultCase{"UploadSilentUnit", Direction::Upload, {"--stop-after=10"}, 11, Resend::GiveUp}),
    FaultName);

} // namespace
