// The window as a view of the model: what the user does to its controls
// reaches the model, and what the model holds is what the controls show.
// The rules themselves are the model's and are tested there
// (tests/window); these cases go through the real controls.
#include "window_fixture.h"

#include "edit_rules.h"
#include "host_texts.h"
#include "port_device.h"
#include "profile.h"
#include "scratch_folder.h"
#include "transfer_engine.h"
#include "win_port_box.h"
#include "windows1252.h"

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <vector>

using namespace kv73;

namespace {

bool IsShown(HWND window)
{
    return (GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// The text of `tool`'s tooltip in `window`.
std::u16string TipOf(HWND window, HWND tool)
{
    // EnumThreadWindows passes a single value to its callback, so the owner to look for and the
    // window found travel together in one struct.
    struct Search {
        HWND owner;
        HWND tips;
    } search{window, nullptr};
    // A tooltip is a popup with an owner, not a child window, so a search among the main window's
    // children would miss it.
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            GetClassNameW(candidate, name, 64);
            // The owner must match too, because other windows of the thread may have tooltips.
            // Returning FALSE ends the search at the first match.
            if (_wcsicmp(name, TOOLTIPS_CLASSW) != 0 || GetWindow(candidate, GW_OWNER) != s->owner)
                return TRUE;
            s->tips = candidate;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    // Zeroed first, so the result is an empty text if the tooltip copies nothing into it.
    wchar_t text[512] = {};
    TTTOOLINFOW tip{};
    // This size leaves out the struct's last member, which common controls before version 6 do not
    // accept.
    tip.cbSize = TTTOOLINFOW_V2_SIZE;
    tip.hwnd = window;
    // The tool is known by its control's handle together with the main window, the same pair it
    // must have been registered under.
    tip.uId = reinterpret_cast<UINT_PTR>(tool);
    tip.lpszText = text;
    SendMessageW(search.tips, TTM_GETTEXTW, 512, reinterpret_cast<LPARAM>(&tip));
    return Utf16Of(text);
}

// The two ways in differ: typed characters meet the key filter one by one, while a paste arrives
// as one text in WM_PASTE and does not.
enum class Input { Typed, Pasted };

struct InputCase {
    const char* control;
    std::u16string start; // the user's own text before
    Input input;
    std::u16string keys; // typed units, or the clipboard's text
    std::u16string result;
};

TEST_F(WindowTest, WhatTheUserTypesOrPastesGoesThroughTheModelAndItsResultShows)
{
    // The text edits used here hold 64 UTF-16 units. An emoji takes two, so it fits after 62 units
    // (64) but not after 63 (65).
    const std::u16string x62(62, u'x');
    const std::u16string x63(63, u'x');
    const InputCase cases[] = {
        {"edt_own", u"", Input::Typed, u"+47a 9-*#\r\x1b", u"+479"}, // the key filter
        {"edt_own", u"4", Input::Typed, u"+", u"4"},
        {"edt_mm", u"", Input::Typed, u"123456", u"1234"}, // typing stops at the limit
        {"edt_gkh1", u"9", Input::Typed, u"9", u"24"},     // the clamp's result shows at once
        {"edt_dsh2", u"12", Input::Typed, u"\b\b", u"0"},  // an emptied time edit holds "0"
        {"edt_own", u"", Input::Typed, u"\x16", u""},      // Ctrl+V does nothing in a number edit
        {"edt_m1", u"", Input::Typed, u"\x16", u"one"},    // and pastes by the model's rules in a text
        {"edt_m1", x63, Input::Typed, u"\U0001F600", x63}, // a pair with room for one unit: neither half
        {"edt_m1", x62, Input::Typed, u"\U0001F600", x62 + u"\U0001F600"},
        {"edt_m2", x62, Input::Pasted, u"a\U0001F600", x62 + u"a"}, // room for 2: never half a pair
        {"edt_h1", u"", Input::Pasted, u"first line\r\nsecond", u"first line"},
        {"edt_own", u"", Input::Pasted, u"+47 12 34", u"+47 12 34"}, // a paste meets no key filter
        {"edt_gkf2", u"", Input::Pasted, u"75", u"59"},
        {"edt_r2", u"Hei ", Input::Typed, u"Bj\u00f8rn \u20ac", u"Hei Bj\u00f8rn \u20ac"},
        {"cbox_com", u"", Input::Typed, u"COM12", u"COM12"},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " after \"" + Utf16ToUtf8(c.start) + "\" with \"" + Utf16ToUtf8(c.keys)
                     + "\"");
        HWND edit = Control(c.control);
        // Typing in a combo box goes to the edit inside it, so the messages must be sent there and
        // not to the box.
        if (c.control == PortControl)
            edit = WinPortBox::EditOf(edit);
        Enter(edit, c.start);
        // Typed cases also get a known clipboard, because Ctrl+V is among their keys. Of "one" and
        // "two" on separate lines, a text edit takes just the first.
        SetClipboard(c.input == Input::Pasted ? std::u16string_view(c.keys) : u"one\r\ntwo");
        if (c.input == Input::Typed)
            Type(edit, c.keys);
        else
            SendMessageW(edit, WM_PASTE, 0, 0);
        // Control and model are both compared, since a clamp or a cut made in only one of them
        // would leave the two apart.
        EXPECT_EQ(Displayed(c.control), c.result);
        EXPECT_EQ(Model().FieldText(c.control), c.result);
    }
}

// Only typed characters meet the key filter: an input method's text would
// go in past it.
TEST_F(WindowTest, NumberEditsTakeNoInputMethod)
{
    for (const ProfileKey& key : ProfileKeys) {
        // ImmGetContext returns null for a window whose input context has been taken away, which
        // must hold for the number fields and for no other field of the profile.
        const HIMC context = ImmGetContext(Control(key.control));
        EXPECT_EQ(context == nullptr, IsNumberField(key.control)) << key.control;
        ImmReleaseContext(Control(key.control), context);
    }
}

TEST_F(WindowTest, TextsTheModelSetsShowInTheControls)
{
    Model().SetText("edt_gjh3", "30"); // as an upload fills a field
    EXPECT_EQ(Displayed("edt_gjh3"), u"24");
    // The model takes this text as Windows-1252 bytes, where 0x80 is the euro sign, and the
    // control shows it as UTF-16.
    Model().SetText("edt_m3", "\xc6\xd8\xc5 \xe6\xf8\xe5 \x80");
    EXPECT_EQ(Displayed("edt_m3"), u"\u00c6\u00d8\u00c5 \u00e6\u00f8\u00e5 \u20ac");
    // The comparison covers the whole profile, so a field that was not set here must agree as
    // well.
    for (const ProfileKey& key : ProfileKeys)
        EXPECT_EQ(Displayed(key.control), Model().FieldText(key.control)) << key.control;
}

TEST_F(WindowTest, LampsPanelAndProgressShowWhatTheModelSays)
{
    Model().Engine().mycomReceiveData(std::vector<std::uint8_t>{0x00}); // a chunk flips the activity lamp
    EXPECT_EQ(Displayed("s_status"), u"green");
    EXPECT_EQ(Displayed("s_com"), u"red");

    Model().ShowStatus(StatusComError, "Access is denied");
    // After a status or a report the model is settled before the panel or the bar is read. The
    // lamps above are read without that step.
    Model().Settled();
    EXPECT_EQ(Displayed(MessagePanel), u"Com Is Error");
    EXPECT_EQ(TipOf(Window().Window(), Control(MessagePanel)), u"Access is denied");

    const HWND bar = Control(ProgressName);
    EXPECT_FALSE(IsShown(bar));
    TransferReport report;
    report.kind = TransferReport::Kind::Progress;
    report.download = true;
    report.done = 3;
    report.total = DownloadRequests;
    Model().Report(report);
    Model().Settled();
    EXPECT_TRUE(IsShown(bar));
    report.kind = TransferReport::Kind::Stopped;
    Model().Report(report);
    Model().Settled();
    EXPECT_FALSE(IsShown(bar));
}

// Each part that the model names is drawn again, and nothing else.
TEST_F(WindowTest, ShowRepaintsOnlyThePartsNamed)
{
    TransferReport progress;
    progress.kind = TransferReport::Kind::Progress;
    progress.done = 1;
    progress.total = UploadRequests;
    // The bar is hidden until a progress report comes, and a hidden window gathers no update
    // region, so it must be showing before its repaint can be seen.
    Model().Report(progress);
    Model().Settled();
    Window().Display(SW_SHOWNOACTIVATE);
    struct Case {
        Shown part;
        std::vector<std::string_view> drawn;
    };
    const Case cases[] = {
        {Shown::Lamps, {"s_com", "s_status"}},
        {Shown::Panel, {MessagePanel}},
        {Shown::Progress, {ProgressName}},
    };
    // The last four are bystanders that no case names; they would reveal a repaint of the whole
    // window.
    const std::string_view watched[] = {"s_com",         "s_status", MessagePanel, ProgressName,
                                        "MYSbar_panel4", "btn_down", "edt_own",    "Panel1"};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.part));
        // Paints what is still pending, so any update region found after Show comes from Show
        // alone.
        RedrawWindow(Window().Window(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        Window().Show(c.part);
        for (const std::string_view name : watched) {
            const bool expected = std::find(c.drawn.begin(), c.drawn.end(), name) != c.drawn.end();
            // The update region is read before anything is painted. FALSE keeps the query from
            // erasing the background.
            EXPECT_EQ(GetUpdateRect(Control(name), nullptr, FALSE) != FALSE, expected) << name;
        }
    }
}

// A model's text that the edit shows already does not go in again: that
// would tell of a change and lose the user's selection.
TEST_F(WindowTest, ATextTheEditHoldsIsNotSetAgain)
{
    const HWND edit = Control("edt_gkh1");
    int notices = 0;
    // An edit reports EN_CHANGE to its parent, so the counter sits on the group box. It passes the
    // message on, and the window still handles the change as usual.
    const auto count = [](HWND group, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
        if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
            ++*reinterpret_cast<int*>(data);
        return DefSubclassProc(group, message, wParam, lParam);
    };
    const HWND group = GetParent(edit);
    SetWindowSubclass(group, count, 7, reinterpret_cast<DWORD_PTR>(&notices));
    Enter(edit, u"24");
    SendMessageW(edit, EM_SETSEL, 0, 1);
    // Entering "24" may itself have been counted, so counting starts again here.
    notices = 0;
    Model().SetText("edt_gkh1", "30"); // clamped to the "24" it shows
    EXPECT_EQ(notices, 0);
    // 9 is neither of the expected values, so an unanswered message cannot pass for the right
    // selection.
    DWORD start = 9;
    DWORD end = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 1u);
    // A text that differs does go in, with exactly one notice. This also proves that the counter
    // works, without which the 0 above would say little.
    Model().SetText("edt_gkh1", "7");
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Displayed("edt_gkh1"), u"7");
    // The subclass holds the address of a local variable, so it must be gone before the test
    // returns.
    RemoveWindowSubclass(group, count, 7);
}

TEST_F(WindowTest, ThePortListHoldsTheModelsPortsAndTheTypedNameStays)
{
    Window().SetPortLister([] {
        return std::vector<WinPortInfo>{{L"COM7", L"USB Serial Port (COM7)"}, {L"COM3", L"Communications Port"}};
    });
    const HWND box = Control(PortControl);
    for (const char16_t* typed : {u"COM12", u"com"}) { // "com" is no item's to complete
        SCOPED_TRACE(Utf16ToUtf8(typed));
        Enter(WinPortBox::EditOf(box), typed);
        SendMessageW(box, CB_SHOWDROPDOWN, TRUE, 0);
        SendMessageW(box, CB_SHOWDROPDOWN, FALSE, 0);
        Pump();
        std::vector<std::u16string> items;
        for (LRESULT i = 0; i < SendMessageW(box, CB_GETCOUNT, 0, 0); ++i) {
            wchar_t item[64] = {};
            SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
            items.push_back(Utf16Of(item));
        }
        EXPECT_EQ(items, (std::vector<std::u16string>{u"com1", u"com2", u"com3", u"com4", u"com5", u"COM7"}));
        EXPECT_EQ(Displayed(PortControl), typed);
        EXPECT_EQ(Model().FieldText(PortControl), typed);
    }
    // COM3 added no item of its own because "com3" was there already, yet its description still
    // belongs to that item.
    Enter(WinPortBox::EditOf(box), u"com3");
    EXPECT_EQ(TipOf(Window().Window(), box), u"\\\\.\\COM3\nCommunications Port");
}

TEST_F(WindowTest, ThePortTooltipNamesTheDeviceThatOpens)
{
    struct Case {
        const char16_t* typed;
        const char16_t* device;
    };
    // Spaces around the name are dropped and the case is raised. "com01" and "com0" are not taken
    // as port numbers, so they stay as typed, without the device prefix.
    const Case cases[] = {
        {u" com3", u"\\\\.\\COM3"}, {u"com3 ", u"\\\\.\\COM3"},  {u"com01", u"com01"},
        {u"com0", u"com0"},         {u"COM12", u"\\\\.\\COM12"},
    };
    const HWND box = Control(PortControl);
    const HWND edit = WinPortBox::EditOf(box);
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.typed));
        // Emptying the edit first makes the name arrive by keystrokes alone, so the tooltip must
        // follow typing.
        Enter(edit, u"");
        Type(edit, c.typed);
        // The open takes the device by the same rule.
        EXPECT_EQ(Utf8ToUtf16(PortDevice(Model().PortName(), PortSystem::Windows)), c.device);
        // The box and its inner edit are separate windows. The mouse over the text is over the
        // edit, so both need the tooltip.
        EXPECT_EQ(TipOf(Window().Window(), box), c.device);
        EXPECT_EQ(TipOf(Window().Window(), edit), c.device);
    }
}

TEST_F(WindowTest, AProfileTextWithANulIsRefusedByTheDownloadNamingTheField)
{
    ScratchFolder folder;
    const std::string file = folder.File("hjelp.sf");
    // The NUL is added as a character of its own, because a single literal would end at it when
    // made into a string.
    WriteFile(file, std::string("[JFQ]\r\nm1=Hj") + '\0' + "lp knapp 1\r\n");
    Model().OpenStartProfile(file);
    // The length is given because the text would otherwise stop at the NUL: 2 units before it, the
    // NUL, and 10 after make 13.
    ASSERT_EQ(Model().FieldText("edt_m1"), std::u16string(u"Hj\0lp knapp 1", 13));
    // A port that does not exist keeps the test away from real devices on the machine.
    Enter(WinPortBox::EditOf(Control(PortControl)), u"\\\\.\\kv73-no-such-port");

    SendMessageW(Control("btn_down"), BM_CLICK, 0, 0);
    const std::string panel = Utf16ToUtf8(Displayed(MessagePanel));
    EXPECT_NE(panel.find("\"1.Alarmknapp\" holds the control character U+0000"), std::string::npos) << panel;
    // The refusal comes before anything is started: the port stays closed, no beacon timer runs
    // and the lamp stays red.
    EXPECT_FALSE(Window().Host().PortOpen());
    EXPECT_FALSE(Window().Host().TimerRunning(Timer::Beacon));
    EXPECT_EQ(Displayed("s_com"), u"red");
}

TEST_F(WindowTest, ChangingOneCharacterTheUnitCannotStoreForAnotherIsAnUnsavedEdit)
{
    ScratchFolder folder;
    const std::string file = folder.File("hei.sf");
    // The first three bytes mark the file as UTF-8, so the last three of the value are one
    // character, U+4E2D. A file without the mark is read as Windows-1252, as the Norwegian profile
    // below shows.
    WriteFile(file, "\xEF\xBB\xBF[JFQ]\r\nm1=Hei \xe4\xb8\xad\r\n");
    Model().OpenStartProfile(file);
    EXPECT_EQ(Displayed("edt_m1"), u"Hei \u4e2d");
    EXPECT_FALSE(Model().HasUnsavedEdits());
    const HWND edit = Control("edt_m1");
    // "Hei " takes units 0 to 3, so this selects just the last character, and the typed one
    // replaces it.
    SendMessageW(edit, EM_SETSEL, 4, 5);
    Type(edit, u"\u6587");
    EXPECT_EQ(Displayed("edt_m1"), u"Hei \u6587");
    // Neither character exists in Windows-1252. Compared after conversion to it, the two could
    // come out the same and the edit would go unnoticed.
    EXPECT_TRUE(Model().HasUnsavedEdits());
}

TEST_F(WindowTest, AProfileInAFolderWithNorwegianNamesShowsItsTexts)
{
    ScratchFolder scratch;
    const std::string folder = scratch.File("Bj\xc3\xb8rn");
    // The folder's name is UTF-8. Going through u8string says so; a plain string would be read in
    // the system's code page and could name another folder.
    std::filesystem::create_directory(std::filesystem::path(std::u8string(folder.begin(), folder.end())));
    const std::string profile = folder + "/Bj\xc3\xb8rnstad \xc3\x86\xc3\x98\xc3\x85.sf";
    // The path is UTF-8 but the contents are Windows-1252: 0xE6 is one letter here, while the path
    // spends two bytes on each Norwegian one.
    WriteFile(profile, "[TEL]\r\nown=+4791234567\r\n[HFQ]\r\nh1=Brann i kj\xe6llar \x80\r\n[SYS]\r\ngkh1=30\r\n");

    Model().OpenStartProfile(profile);
    EXPECT_EQ(Displayed("edt_own"), u"+4791234567");
    EXPECT_EQ(Displayed("edt_h1"), u"Brann i kj\u00e6llar \u20ac");
    EXPECT_EQ(Displayed("edt_gkh1"), u"24"); // clamped as it loads
    EXPECT_EQ(Displayed("edt_gjh1"), u"8");  // the default of a missing key
    // The profile names no port, so loading it replaces the "com3" the window starts with.
    EXPECT_EQ(Displayed(PortControl), u"com1");
    // Clamping 30 to 24 and filling in defaults are part of loading and do not count as edits.
    EXPECT_FALSE(Model().HasUnsavedEdits());
}

} // namespace
