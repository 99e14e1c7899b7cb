// Lamps, the message panel with its tooltip and progress bar, and the port
// box's list of found ports with their descriptions.
#include "window_fixture.h"

#include "transfer_engine.h"

using namespace kv73;

namespace {

bool Shown(HWND window)
{
    // Reads the window's own style bit. IsWindowVisible would also ask the parents, so it would
    // answer false while the main window is hidden.
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

INT_PTR LampProp(HWND lamp)
{
    // GetPropW returns null where the property is missing, so a lamp without one reads as 0, apart
    // from both colours' values.
    return reinterpret_cast<INT_PTR>(GetPropW(lamp, LampProperty));
}

TEST_F(WindowTest, LampsShowTheirColourAsAProperty)
{
    const HWND com = Control("s_com");
    const HWND status = Control("s_status");
    // The property is 2 for green and 1 for red. Changing one lamp must leave the other at its
    // starting red.
    Window().LampChanged(Lamp::Port, LampColour::Green);
    EXPECT_EQ(LampProp(com), 2);
    EXPECT_EQ(LampProp(status), 1);
    Window().LampChanged(Lamp::Activity, LampColour::Green);
    // The two lamps now swap values, so a change sent to the wrong lamp would show.
    Window().LampChanged(Lamp::Port, LampColour::Red);
    EXPECT_EQ(LampProp(com), 1);
    EXPECT_EQ(LampProp(status), 2);
}

TEST_F(WindowTest, StatusTextGoesToThePanelAndItsDetailToTheTooltip)
{
    Window().ShowStatus(StatusComError, "Access is denied");
    EXPECT_EQ(WindowText(Control("MYSbar_panel5")), L"Com Is Error");
    EXPECT_EQ(Window().PanelTip(), L"Access is denied");
    // An empty status with no detail must clear both places, or the tooltip would go on explaining
    // an error that the panel no longer shows.
    Window().ShowStatus("");
    EXPECT_EQ(WindowText(Control("MYSbar_panel5")), L"");
    EXPECT_EQ(Window().PanelTip(), L"");
}

TEST_F(WindowTest, ReportsDriveTheProgressBarAndTheWaitingAndGiveUpTips)
{
    const HWND bar = Control(ProgressName);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(GetParent(bar), Control("MYSbar"));
    EXPECT_FALSE(Shown(bar));

    using Kind = TransferReport::Kind;
    Window().Report(
        {.kind = Kind::Connecting, .download = true, .total = DownloadRequests, .beacons = 10, .waitedSeconds = 2});
    EXPECT_EQ(Window().PanelTip(), L"Waiting for the unit for 2 s. Press its \"on\" button.");
    // The positional values are kind, download, done, total and beacons, so 3 done of
    // DownloadRequests, which is 35, gives "3 of 35".
    Window().Report({Kind::Progress, true, 3, DownloadRequests, 10});
    EXPECT_TRUE(Shown(bar));
    EXPECT_EQ(WindowText(bar), L"3 of 35");
    // With 3 requests acknowledged, the one without an answer is 3 + 1 = 4.
    Window().Report({Kind::GaveUp, true, 3, DownloadRequests, 10});
    EXPECT_FALSE(Shown(bar));
    EXPECT_EQ(Window().PanelTip(), L"The unit acknowledged 3 of the 35 requests; request 4 got no answer.\n"
                                   L"The unit may now hold partly written settings: repeat the download.");
    // An upload has a total of its own, 28.
    Window().Report({Kind::Progress, false, 28, UploadRequests, 1});
    EXPECT_EQ(WindowText(bar), L"28 of 28");
    Window().Report({Kind::Stopped, false, 28, UploadRequests, 1});
    EXPECT_FALSE(Shown(bar));
}

TEST_F(WindowTest, OpeningThePortListAddsFoundPortsAndKeepsTheTypedName)
{
    // A fixed list keeps the result independent of the machine's ports. COM3 matches the item
    // "com3" when case is ignored, so only COM7 is added: 5 + 1 = 6 items.
    Window().SetPortLister([] {
        return std::vector<WinPortInfo>{{L"COM7", L"USB Serial Port (COM7)"}, {L"COM3", L"Communications Port"}};
    });
    const HWND box = Control(PortControl);
    Window().SetText(PortControl, "COM12");
    EXPECT_EQ(Window().PortTip(), L"\\\\.\\COM12");
    // The second opening shows that COM7 is not added twice.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
        std::vector<std::wstring> items;
        for (LRESULT i = 0; i < SendMessageW(box, CB_GETCOUNT, 0, 0); ++i) {
            wchar_t item[64] = {};
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.emplace_back(item);
        }
        EXPECT_EQ(items, (std::vector<std::wstring>{L"com1", L"com2", L"com3", L"com4", L"com5", L"COM7"}));
        EXPECT_EQ(Window().Text(PortControl), "COM12");
    }
    // A prefix of an item is not completed to it.
    Window().SetText(PortControl, "com");
    SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
    Pump();
    EXPECT_EQ(Window().Text(PortControl), "com");

    // The lower-case name still finds COM7's description, which follows the device name on a
    // second line. COM12 above was not among the found ports, so its tooltip has one line.
    Window().SetText(PortControl, "com7");
    EXPECT_EQ(Window().PortTip(), L"\\\\.\\COM7\nUSB Serial Port (COM7)");
    // A name that already starts with the device prefix stays as typed.
    Window().SetText(PortControl, "\\\\.\\pipe\\x");
    EXPECT_EQ(Window().PortTip(), L"\\\\.\\pipe\\x");
}

TEST(ProfileArgumentTest, FirstArgumentNotAnOptionNamesTheProfile)
{
    // The first element is the program's own name and never counts as a profile. After it, "-x" is
    // passed over, and the first remaining argument wins over "b.sf".
    EXPECT_EQ(ProfileArgument({L"kv73config.exe"}), std::nullopt);
    EXPECT_EQ(ProfileArgument({L"kv73config.exe", L"-x"}), std::nullopt);
    EXPECT_EQ(ProfileArgument({L"kv73config.exe", L"-x", L"C:\\Users\\Bj\u00f8rn\\Bj\u00f8rnstad.sf", L"b.sf"}),
              L"C:\\Users\\Bj\u00f8rn\\Bj\u00f8rnstad.sf");
}

} // namespace
