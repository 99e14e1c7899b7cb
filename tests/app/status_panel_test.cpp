// What the message panel adds to its texts while a transfer runs: a slim
// progress bar from the unit's connect reply to the end, and tooltips while
// the beacon waits and after a give-up. Driven by the engine's reports to
// the window model, which the Qt window shows.
#include "window_fixture.h"

#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

using namespace kv73;

namespace {

using Kind = TransferReport::Kind;

class StatusPanelTest : public WindowFixture<> {
protected:
    QProgressBar* Bar() const { return MessagePanel()->findChild<QProgressBar*>("MYSbar_progress"); }
    bool BarShown() const { return Bar() && Bar()->isVisible(); }

    // As the engine tells the model, at the end of the handler that did it.
    void ShowStatus(const std::string& text) const
    {
        window_->Model().ShowStatus(text, {});
        window_->Model().Settled();
    }
    void Report(const TransferReport& report) const
    {
        window_->Model().Report(report);
        window_->Model().Settled();
    }

    // As the engine reports the unit's connect reply and `done` acknowledged requests.
    void Running(bool download, int done)
    {
        const int total = download ? 35 : 28;
        ShowStatus("");
        Report({Kind::Progress, download, 0, total, 4});
        if (done > 0)
            Report({Kind::Progress, download, done, total, 4});
    }
};

TEST_F(StatusPanelTest, WaitingTooltipTellsTheTimeAndTheOnButton)
{
    const std::pair<int, int> cases[] = {{0, 0}, {5, 1}, {301, 60}};
    for (const auto& [beacons, seconds] : cases) {
        SCOPED_TRACE(beacons);
        ShowStatus("Connecting device....");
        Report({.kind = Kind::Connecting,
                .download = beacons % 2 == 0,
                .total = 35,
                .beacons = beacons,
                .waitedSeconds = seconds});
        EXPECT_EQ(PlainToolTip(*MessagePanel()),
                  QStringLiteral("Waiting for the unit for %1 s. Press its \"on\" button.").arg(seconds));
        EXPECT_EQ(MessagePanel()->text(), QStringLiteral("Connecting device...."));
        EXPECT_FALSE(BarShown());
    }
    // The unit answered: the panel is empty, and so is its tooltip.
    Running(true, 0);
    EXPECT_TRUE(MessagePanel()->toolTip().isEmpty());
    EXPECT_TRUE(MessagePanel()->text().isEmpty());
}

TEST_F(StatusPanelTest, ProgressBarShowsRequestsDoneInsideTheMessagePanel)
{
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "upload");
        const int total = download ? 35 : 28;
        Running(download, 0);
        ASSERT_TRUE(BarShown());
        EXPECT_EQ(Bar()->value(), 0);
        EXPECT_EQ(Bar()->maximum(), total);
        for (int done = 1; done <= total; ++done)
            Report({Kind::Progress, download, done, total, 0});
        EXPECT_EQ(Bar()->value(), total);
        EXPECT_EQ(Bar()->text(), QStringLiteral("%1 of %1").arg(total));

        // At the right end of the panel, clear of its text.
        const QRect panel = MessagePanel()->rect();
        EXPECT_TRUE(panel.contains(Bar()->geometry()));
        EXPECT_GT(Bar()->geometry().left(), panel.width() / 2);
        EXPECT_LE(Bar()->height(), panel.height() - 6);
        Report({Kind::Stopped, download, total, total, 0});
    }
}

TEST_F(StatusPanelTest, ProgressBarGoesWhenTheTransferEnds)
{
    const std::pair<const char*, TransferReport> endings[] = {
        {"Stop", {Kind::Stopped, true, 7, 35, 0}},
        {"give-up", {Kind::GaveUp, false, 7, 28, 0}},
        {"start whose port failed", {Kind::PortFailed, true, 0, 35, 0}},
        {"port lost while connecting", {Kind::PortLost, true, 0, 35, 0}},
        {"refused download", {Kind::Refused, true, 0, 35, 0}},
        {"new start", {Kind::Connecting, false, 0, 28, 0}},
    };
    for (const auto& [name, ending] : endings) {
        SCOPED_TRACE(name);
        Running(ending.download, 7);
        ASSERT_TRUE(BarShown());
        Report(ending);
        EXPECT_FALSE(BarShown());
    }

    // A success keeps it at its end under the box, until OK.
    Running(true, 35);
    Report({Kind::Succeeded, true, 35, 35, 0});
    bool shownUnderTheBox = false;
    WhenModal<QMessageBox>([&](QMessageBox* box) {
        shownUnderTheBox = BarShown() && Bar()->value() == 35;
        box->button(QMessageBox::Ok)->click();
    });
    window_->Model().ShowMessage("DownLoad Success");
    window_->Model().Settled();
    EXPECT_TRUE(shownUnderTheBox);
    EXPECT_FALSE(BarShown());
}

TEST_F(StatusPanelTest, GiveUpTooltipTellsWhatTheUnitAcknowledged)
{
    struct Case {
        bool download;
        int done;
        const char* tip;
        int strayReplies = 0;
        const char* portLost = nullptr; // the system's words
    };
    const Case cases[] = {
        {true, 11,
         "The unit acknowledged 11 of the 35 requests; request 12 got no answer.\n"
         "The unit may now hold partly written settings: repeat the download."},
        {true, 0,
         "The unit acknowledged 0 of the 35 requests; request 1 got no answer.\n"
         "The unit may now hold partly written settings: repeat the download."},
        {false, 10, "The unit acknowledged 10 of the 28 requests; request 11 got no answer."},
        {false, 10,
         "The unit acknowledged 10 of the 28 requests; request 11 got 4 replies that named another request or fell "
         "short of its block, and none that answered it.",
         4},
        {false, 3,
         "The unit acknowledged 3 of the 28 requests; then the port went away (Input/output error); check the "
         "cable, then start again.",
         0, "Input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        Running(c.download, c.done);
        TransferReport report{Kind::GaveUp, c.download, c.done, c.download ? 35 : 28, 0};
        report.strayReplies = c.strayReplies;
        if (c.portLost)
            report.failure = Failure{FailureCode::PortLost, c.portLost, {}};
        Report(report);
        EXPECT_EQ(PlainToolTip(*MessagePanel()), QString::fromUtf8(c.tip));
        EXPECT_TRUE(MessagePanel()->text().isEmpty());
    }
}

} // namespace
