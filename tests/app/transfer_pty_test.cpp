// Whole transfers through a real pseudo-terminal: the window talks to the
// port as it would to a unit's cable, and the test plays the unit on the
// master side. The lamps, the panel texts and the boxes are recorded in the
// order in which the engine sets them.
#include "form_conversion.h"
#include "frame.h"
#include "frame_receiver.h"
#include "memory_map.h"
#include "pseudo_terminal.h"
#include "simulated_unit.h"
#include "window_fixture.h"
#include "windows1252.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSocketNotifier>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace kv73;

namespace {

constexpr int WaitMs = 5000;

UnitMemory BlankMemory()
{
    UnitMemory memory;
    memory.fill(0xFF);
    return memory;
}

// kv73sim's unit on the master side of a pseudo-terminal, answering at once.
class PtyUnit : public QObject {
public:
    struct Request {
        std::uint8_t command;
        std::uint16_t address;
        bool operator==(const Request&) const = default;
    };

    // `switchedOn` false: it answers nothing until SwitchOn().
    explicit PtyUnit(bool switchedOn = true, const UnitMemory& memory = BlankMemory())
        : unit_(switchedOn ? std::optional<int>(0) : std::nullopt, {}, memory)
    {
        notifier_ = new QSocketNotifier(pty_.Master(), QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, [this] { ReadRequests(); });
    }

    ~PtyUnit() override { delete notifier_; }

    void Send(const Bytes& bytes)
    {
        pty_.Send(bytes, [] { QTest::qWait(1); });
    }

    // The cable pulled out: the far end of the line is gone.
    void Unplug()
    {
        delete notifier_;
        notifier_ = nullptr;
        pty_.CloseMaster();
    }

    const std::string& Path() const { return pty_.Path(); }
    const UnitMemory& Memory() const { return unit_.Memory(); }

    int beacons = 0;
    std::vector<Request> requests; // all but the beacons

private:
    void ReadRequests()
    {
        for (std::uint8_t b : pty_.TakeAvailable()) {
            if (FeedResult fed = receiver_.Feed(b); fed.outcome == FeedOutcome::Verified)
                Answer(*fed.frame);
        }
    }

    void Answer(const FrameRecord& request)
    {
        if (request.command == CMD_CONNECT)
            ++beacons;
        else
            requests.push_back({request.command, request.address});
        if (const std::optional<::Reply> reply = unit_.Take(request).reply)
            Send(reply->frame);
    }

    PseudoTerminal pty_{true};
    SimulatedUnit unit_;
    QSocketNotifier* notifier_ = nullptr;
    FrameReceiver receiver_;
};

// The window, with every change of a lamp or of the panel's text written to a
// log as the window shows it.
class RecordingWindow : public Tfrm_mset {
public:
    void Show(Shown parts) override
    {
        Tfrm_mset::Show(parts);
        if (Holds(parts, Shown::Lamps)) {
            for (const Lamp lamp : {Lamp::Port, Lamp::Activity}) {
                const LampColour colour = Model().LampColourOf(lamp);
                LampColour& logged = lamps_[static_cast<int>(lamp)];
                if (colour == logged)
                    continue;
                logged = colour;
                log.push_back(std::string(lamp == Lamp::Port ? "s_com " : "s_status ")
                              + (colour == LampColour::Red ? "red" : "green"));
            }
        }
        if (Holds(parts, Shown::Panel) && Model().PanelText() != panel_) {
            panel_ = Model().PanelText();
            log.push_back("status " + Utf16ToUtf8(panel_));
        }
    }

    // Looks at the box while it is up, with the port still open, then
    // presses OK.
    void ShowInformation(const std::u16string& text) override
    {
        log.push_back("box " + Utf16ToUtf8(text));
        WhenModal<QMessageBox>([this](QMessageBox* box) {
            boxCaption = box->windowTitle();
            boxButtons = static_cast<int>(box->buttons().size());
            boxIcon = box->icon();
            portLampDuringBox = Model().LampColourOf(Lamp::Port);
            ownDuringBox = Model().Text("edt_own");
            if (whileBoxUp)
                whileBoxUp();
            box->button(QMessageBox::Ok)->click();
        });
        Tfrm_mset::ShowInformation(text);
        log.push_back("ok");
        sinceOk.start();
    }

    std::vector<std::string> log;
    QString boxCaption;
    int boxButtons = 0;
    QMessageBox::Icon boxIcon = QMessageBox::Critical;
    LampColour portLampDuringBox = LampColour::Red;
    std::string ownDuringBox;
    std::function<void()> whileBoxUp;
    QElapsedTimer sinceOk;

private:
    LampColour lamps_[2] = {LampColour::Red, LampColour::Red};
    std::u16string panel_;
};

class TransferPtyTest : public WindowFixture<RecordingWindow> {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_FALSE(unit_->Path().empty());
        window_->Model().SetText("cbox_com", unit_->Path());
    }

    bool BothLampsRed() const
    {
        return window_->Model().LampColourOf(Lamp::Port) == LampColour::Red
               && window_->Model().LampColourOf(Lamp::Activity) == LampColour::Red;
    }

    // Runs a transfer to its end: the box is closed and the port closed.
    void RunTransfer(const char* button)
    {
        Find<QPushButton>(button)->click();
        ASSERT_TRUE(WaitUntil([&] { return window_->sinceOk.isValid(); }, WaitMs));
        EXPECT_EQ(window_->log.back(), "ok");
        EXPECT_EQ(window_->Model().LampColourOf(Lamp::Port), LampColour::Green); // not yet closed
        ASSERT_TRUE(WaitUntil([&] { return BothLampsRed(); }, WaitMs));
        EXPECT_GE(window_->sinceOk.elapsed(), 15);
        EXPECT_FALSE(Find<SerialPort>("mycom")->IsOpen());

        EXPECT_EQ(window_->boxCaption, QStringLiteral("Information"));
        EXPECT_EQ(window_->boxButtons, 1);
        EXPECT_EQ(window_->boxIcon, QMessageBox::NoIcon);
        EXPECT_EQ(window_->portLampDuringBox, LampColour::Green);
        EXPECT_TRUE(MessagePanel()->text().isEmpty());
    }

    // The log without the activity lamp's flips (how many there are depends
    // on how the line splits the replies) and with the repeated beacon texts
    // made one; the flips are checked to alternate.
    std::vector<std::string> Outline() const
    {
        std::vector<std::string> outline;
        std::string lamp = "s_status red";
        for (std::size_t i = 0; i < window_->log.size(); ++i) {
            const std::string& entry = window_->log[i];
            if (entry.starts_with("s_status ")) {
                EXPECT_NE(entry, lamp) << "entry " << i << ": the activity lamp did not flip";
                lamp = entry;
                continue;
            }
            if (!outline.empty() && outline.back() == entry && entry == "status Connecting device....")
                continue;
            outline.push_back(entry);
        }
        return outline;
    }

    std::unique_ptr<PtyUnit> unit_ = std::make_unique<PtyUnit>();
};

TEST_F(TransferPtyTest, DownloadWritesTheWindowIntoTheUnit)
{
    window_->Model().SetText("edt_own", "+4712345678");
    window_->Model().SetText("edt_gkh1", "7");
    // Received chunks are still taken in while the box waits for OK.
    bool flippedUnderBox = false;
    window_->whileBoxUp = [&] {
        const LampColour before = window_->Model().LampColourOf(Lamp::Activity);
        const std::uint8_t refused[] = {0};
        unit_->Send(EncodeFrame(RSP_CONNECT, 0, refused));
        flippedUnderBox = WaitUntil([&] { return window_->Model().LampColourOf(Lamp::Activity) != before; });
    };

    RunTransfer("btn_down");
    EXPECT_TRUE(flippedUnderBox);

    const std::vector<std::string> expected = {
        "s_com green", "status Connecting device....", "status ", "box DownLoad Success", "ok", "s_com red"};
    EXPECT_EQ(Outline(), expected);
    EXPECT_EQ(window_->log[1], "s_status green"); // flipped before the first beacon

    std::vector<PtyUnit::Request> order;
    for (int page = 0; page < TransferEnd; page += PageSize) {
        order.push_back({CMD_PREPARE_PAGE, static_cast<std::uint16_t>(page)});
        for (int block = page; block < page + PageSize; block += BlockSize)
            order.push_back({CMD_WRITE_BLOCK, static_cast<std::uint16_t>(block)});
    }
    EXPECT_EQ(unit_->requests, order);

    SettingsImage memory;
    ClearImage(memory);
    std::copy(unit_->Memory().begin(), unit_->Memory().end(), memory.begin());
    const auto text = [&](int offset, int width) { return GetText(memory, offset, width); };
    EXPECT_EQ(text(0, PasswordWidth), "9517");
    EXPECT_EQ(text(512, PhoneWidth), "+4712345678");
    EXPECT_EQ(memory[512 + 11], 0xFF);
    EXPECT_EQ(text(1024, SmsWidth), " Ingen bevegelse er registrert av Omsorgsvarselen. Noe er feil.");
    EXPECT_EQ(memory[4], 7);   // edt_gkh1
    EXPECT_EQ(memory[28], 24); // edt_xjsj
}

TEST_F(TransferPtyTest, UploadFillsTheWindowFromTheUnit)
{
    SettingsImage image;
    ClearImage(image);
    PutText(image, "1234", 0);
    PutText(image, "+4798765432", 512);
    PutText(image, "Hjelp \xE6\xF8\xE5", 2048);
    PutByte(image, 200, 4); // edt_gkh1: the clamp makes it 24
    PutByte(image, 30, 5);  // edt_gkf1
    PutByte(image, 48, 28); // edt_xjsj
    UnitMemory memory;
    std::copy_n(image.begin(), TransferEnd, memory.begin());
    unit_ = std::make_unique<PtyUnit>(true, memory);
    window_->Model().SetText("cbox_com", unit_->Path());

    RunTransfer("btn_load");

    // The start shows "UpLoading...." and the open port at once.
    const std::vector<std::string> expected = {"s_com green", "status UpLoading....", "status Connecting device....",
                                               "status ",     "box UpLoad Success",   "ok",
                                               "s_com red"};
    EXPECT_EQ(Outline(), expected);

    ASSERT_EQ(unit_->requests.size(), 28u);
    for (std::size_t i = 0; i < unit_->requests.size(); ++i)
        EXPECT_EQ(unit_->requests[i], (PtyUnit::Request{CMD_READ_BLOCK, static_cast<std::uint16_t>(i * BlockSize)}));

    EXPECT_EQ(window_->ownDuringBox, "+4798765432"); // filled before the box
    const std::pair<const char*, const char*> fields[] = {
        {"edt_mm", "1234"}, {"edt_own", "+4798765432"}, {"edt_m1", "Hjelp \xE6\xF8\xE5"},
        {"edt_gkh1", "24"}, {"edt_gkf1", "30"},         {"edt_xjsj", "48"},
        {"edt_key1", ""},   {"edt_gjf4", "59"},         {"edt_dsh1", "24"},
    };
    for (const auto& [name, value] : fields)
        EXPECT_EQ(window_->Model().Text(name), value) << name;
}

TEST_F(TransferPtyTest, StopWhileConnectingClosesThePort)
{
    unit_ = std::make_unique<PtyUnit>(false);
    window_->Model().SetText("cbox_com", unit_->Path());
    Find<QPushButton>("btn_down")->click();
    ASSERT_TRUE(WaitUntil([&] { return unit_->beacons >= 2; }, WaitMs));
    EXPECT_EQ(MessagePanel()->text(), QStringLiteral("Connecting device...."));

    Find<QPushButton>("btn_stop")->click();
    EXPECT_EQ(MessagePanel()->text(), QStringLiteral("Com Is Close"));
    EXPECT_TRUE(BothLampsRed());
    EXPECT_FALSE(Timer("timer_tb")->isActive());
    EXPECT_FALSE(Find<SerialPort>("mycom")->IsOpen());
}

TEST_F(TransferPtyTest, PortRemovedWhileConnectingIsTold)
{
    unit_ = std::make_unique<PtyUnit>(false);
    window_->Model().SetText("cbox_com", unit_->Path());
    Find<QPushButton>("btn_load")->click();
    ASSERT_TRUE(WaitUntil([&] { return unit_->beacons >= 2; }, WaitMs));

    unit_->Unplug();
    ASSERT_TRUE(WaitUntil([&] { return MessagePanel()->text() == QStringLiteral("Com Is Error"); }, WaitMs));
    EXPECT_TRUE(BothLampsRed());
    EXPECT_FALSE(Timer("timer_tb")->isActive());
    EXPECT_FALSE(Find<SerialPort>("mycom")->IsOpen());
    const QString tip = PlainToolTip(*MessagePanel());
    EXPECT_TRUE(tip.contains(QStringLiteral("went away")) && tip.contains(QStringLiteral("check the cable")))
        << tip.toStdString();
    // No beacon tick comes back to call the closed port.
    const std::size_t entries = window_->log.size();
    QTest::qWait(500);
    EXPECT_EQ(window_->log.size(), entries);
}

TEST_F(TransferPtyTest, PortThatCannotBeOpenedGivesComIsError)
{
    for (const char* button : {"btn_down", "btn_load"}) {
        SCOPED_TRACE(button);
        window_->Model().SetText("cbox_com", "/nonexistent/kv73-port");
        window_->log.clear();
        Find<QPushButton>(button)->click();

        EXPECT_EQ(MessagePanel()->text(), QStringLiteral("Com Is Error"));
        EXPECT_FALSE(MessagePanel()->toolTip().isEmpty()); // the system's reason, beside the text
        EXPECT_TRUE(BothLampsRed());
        EXPECT_FALSE(Timer("timer_tb")->isActive());
        EXPECT_EQ(std::count(window_->log.begin(), window_->log.end(), "s_com green"), 0);
    }
}

} // namespace
