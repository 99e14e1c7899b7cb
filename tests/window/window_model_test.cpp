// The window's behaviour, once for both windows: the fields and their range
// clamps, the unsaved-edits question, the profile buttons, the start
// profile, the message panel and the indicators, through the model with a
// recording view and the simulated unit.
#include "recording_view.h"

#include "frame_receiver.h"
#include "host_texts.h"
#include "memory_map.h"
#include "profile.h"
#include "scratch_folder.h"
#include "simulated_unit.h"
#include "window_layout.h"
#include "window_texts.h"
#include "windows1252.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

using namespace kv73;

namespace {

// Turns the model's UTF-16 texts into UTF-8, so they can be compared with byte strings and printed
// when a check fails.
std::string U8(std::u16string_view text)
{
    return Utf16ToUtf8(text);
}

// Compares the files themselves, not the spelling of their paths. With an error code passed in, a
// path that does not exist gives false instead of an exception. The detour through u8string makes
// the bytes count as UTF-8 on Windows too, where a plain narrow string would be read in the
// system's code page.
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code error;
    return std::filesystem::equivalent(std::filesystem::path(std::u8string(a.begin(), a.end())),
                                       std::filesystem::path(std::u8string(b.begin(), b.end())), error);
}

// Binary mode keeps "\r\n" and NUL bytes as the test wrote them. The stream closes on return, so
// the file is complete before the model reads it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    out << bytes;
}

// The model with a unit on its port that answers at once.
class WindowModelTest : public ::testing::Test, public ModelBench {
protected:
    // Each call makes a new unit with its memory filled with 0xFF, so nothing sent to an earlier
    // one remains. The receiver and seen_ carry over: requests written but not yet pumped go to
    // the new unit at the next Pump().
    void PlugInUnit(std::vector<Fault> faults = {})
    {
        host.portOpens = true;
        UnitMemory memory;
        memory.fill(0xFF);
        unit_ = SimulatedUnit(0, std::move(faults), memory);
    }

    // Hands the unit everything written since the last call and feeds its
    // replies back, each in one chunk, until the engine writes nothing more.
    void Pump()
    {
        // Handing a reply to the engine can make it write the next request, so the size is read
        // again on each turn. The request is copied because a growing container may move its
        // elements.
        while (seen_ < host.written.size()) {
            const Bytes request = host.written[seen_++];
            // The unit gets a request only once its last byte has completed a verified frame. A
            // unit that gives no reply adds nothing to host.written, and the loop runs out.
            for (const std::uint8_t b : request) {
                if (FeedResult fed = unitRx_.Feed(b); fed.outcome == FeedOutcome::Verified) {
                    if (const std::optional<Reply> reply = unit_.Take(*fed.frame).reply)
                        model.Engine().mycomReceiveData(reply->frame);
                }
            }
        }
    }

    // The unit was off while these went out: they get no answer.
    void Unanswered() { seen_ = host.written.size(); }

    // A whole transfer, started by `button`, up to the close after its box.
    void Transfer(const char* button)
    {
        model.Click(button);
        // No real time passes: the test ticks the timers itself, after checking that the engine
        // has started them. A failed ASSERT here leaves this helper, not the test that called it.
        ASSERT_TRUE(host.Running(Timer::Beacon));
        model.Engine().TimerTick(Timer::Beacon);
        Pump();
        ASSERT_TRUE(host.Running(Timer::CloseAfterSuccess));
        model.Engine().TimerTick(Timer::CloseAfterSuccess);
    }

    ScratchFolder folder_;

private:
    // A placeholder until PlugInUnit() replaces it; before that the host's port does not open.
    SimulatedUnit unit_{0, {}, {}};
    FrameReceiver unitRx_;
    // Index in host.written of the first request the unit has not been handed.
    std::size_t seen_ = 0;
};

TEST_F(WindowModelTest, StartsWithTheWindowsStartValues)
{
    for (const ProfileKey& key : ProfileKeys) {
        const ControlLayout& row = *FindControl(key.control);
        // The port box is the exception: its start value comes from the model, not from the layout
        // table.
        const std::string start = row.kind == ControlKind::PortBox ? "com3" : std::string(row.text);
        EXPECT_EQ(U8(model.FieldText(key.control)), start) << key.control;
    }
    EXPECT_EQ(model.LampColourOf(Lamp::Port), LampColour::Red);
    EXPECT_EQ(model.LampColourOf(Lamp::Activity), LampColour::Red);
    EXPECT_TRUE(model.PanelText().empty());
    EXPECT_FALSE(model.Progress().shown);
    // No ports have been reported yet, so these are the program's own com1 to com5.
    EXPECT_EQ(model.Ports().size(), 5u);
    EXPECT_FALSE(model.HasUnsavedEdits());
    // Building the model makes no call to the view, so a window has to fetch the start state
    // itself.
    EXPECT_TRUE(view.shown.empty());
    EXPECT_TRUE(view.texts.empty());
}

TEST_F(WindowModelTest, RangeClampsRunWhoeverSetsTheText)
{
    struct Case {
        const char* control;
        const char* text;
        const char* held;
    };
    // A number within the limit keeps its spelling, as "00", " 7" and "0x18" (24) do. One above it
    // becomes the limit: "$19" is hexadecimal for 25 and ends as "24". What does not parse, such
    // as a trailing space or a number too large, becomes "0". There is no lower limit, so "-5"
    // stays.
    const Case cases[] = {
        {"edt_gkh1", "30", "24"},
        {"edt_gkh1", "24", "24"},
        {"edt_gkh1", "9", "9"},
        {"edt_gkh1", "99", "24"},
        {"edt_gkh1", "00", "00"},
        {"edt_gkh1", "", "0"},
        {"edt_gkh1", "+", "0"},
        {"edt_gkh1", "-", "0"},
        {"edt_gkh1", "abc", "0"},
        {"edt_gkh1", "7 ", "0"},
        {"edt_gkh1", " 7", " 7"},
        {"edt_gkh1", "-5", "-5"},
        {"edt_gkh1", "0x18", "0x18"},
        {"edt_gkh1", "$19", "24"},
        {"edt_gkh1", "99999999999", "0"},
        {"edt_dsh2", "\xC3\xA6", "0"},
        {"edt_gjh3", "200", "24"},
        {"edt_gjh3", "0000023", "0000023"},
        {"edt_gkf1", "75", "59"},
        {"edt_gjf3", "60", "59"},
        {"edt_dsf4", "59", "59"},
        {"edt_xjsj", "500", "240"},
        {"edt_xjsj", "241", "240"},
        {"edt_xjsj", "240", "240"},
        {"edt_xjsj", "0240", "0240"},
        {"edt_gkh2", "\xe4\xb8\xad", "0"},
        // Fields without a clamp take any text whole, however long.
        {"edt_own", "+47 12-34 56 78 90 12 34 56", "+47 12-34 56 78 90 12 34 56"},
        {"edt_mm", "95170", "95170"},
        {"edt_m1", "Hjelp! \xC3\x86\xC3\x98\xC3\x85", "Hjelp! \xC3\x86\xC3\x98\xC3\x85"},
        {"cbox_com", " /dev/pts/7 ", " /dev/pts/7 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.control) + " \"" + c.text + "\"");
        // As the program sets it: the view is told the result.
        model.SetText(c.control, Utf8ToCp1252(c.text));
        EXPECT_EQ(U8(model.FieldText(c.control)), c.held);
        // As the user types it: the view is told only a text it does not show.
        model.SetText(c.control, "1");
        // None of the cases has the text "1", so the edit that follows is a real change. Clearing
        // the list drops what the two SetText() calls reported.
        view.texts.clear();
        model.TextEdited(c.control, Utf8ToUtf16(c.text));
        EXPECT_EQ(U8(model.FieldText(c.control)), c.held);
        const bool told = !view.texts.empty();
        // "30" typed into edt_gkh1 is held as "24", so the view must be told; "24" is already on
        // the screen and must not be reported.
        EXPECT_EQ(told, std::string(c.text) != c.held);
    }
}

TEST_F(WindowModelTest, ATextSetAsItStandsRunsNoHandler)
{
    model.SetText("edt_gkh1", "24");
    // Forgets the first setting, so that whatever is found below comes from the two repeats.
    view.texts.clear();
    model.SetText("edt_gkh1", "24");
    model.TextEdited("edt_gkh1", u"24");
    EXPECT_TRUE(view.texts.empty());
}

TEST_F(WindowModelTest, TypingAndPastingAskTheFieldsRules)
{
    // A plus passes only into an empty field. KeyPasses() looks at the text the model holds, which
    // is why the "5" has to be entered before the second check.
    EXPECT_TRUE(model.KeyPasses("edt_own", u'+'));
    model.TextEdited("edt_own", u"5");
    EXPECT_FALSE(model.KeyPasses("edt_own", u'+'));
    EXPECT_TRUE(model.KeyPasses("edt_own", u'7'));
    EXPECT_FALSE(model.KeyPasses("edt_xjsj", u'a'));
    EXPECT_TRUE(model.KeyPasses("edt_h1", u'a'));
    EXPECT_TRUE(model.KeyPasses("cbox_com", u'x'));

    model.TextEdited("edt_own", u"1234567890123456789");
    // The field holds 19 of its 20 units. The second argument is the number of units typed, the
    // third the number selected and so replaced: 19 - 1 + 2 = 20 still fits, 19 + 2 does not.
    EXPECT_TRUE(model.TypingFits("edt_own", 1, 0));
    EXPECT_FALSE(model.TypingFits("edt_own", 2, 0));
    EXPECT_TRUE(model.TypingFits("edt_own", 2, 1));
    // The paste is first cut to its first line, "555", then to the one unit that is left.
    EXPECT_EQ(model.Pasted("edt_own", u"555\n666", 0), u"5");
    // The field holds its two-unit start text, all of it selected, so the whole limit of three
    // units is free.
    EXPECT_EQ(model.Pasted("edt_xjsj", u"1234", 2), u"123");

    // 62 of the 64 units taken: a character of two units fits, a third unit not.
    model.TextEdited("edt_m1", std::u16string(62, u'x'));
    EXPECT_EQ(model.Pasted("edt_m1", u"a\U0001F600", 0), u"a");
    EXPECT_EQ(model.Pasted("edt_m1", u"\U0001F600", 0), u"\U0001F600");
}

// A profile's text that holds a NUL byte, or a character the unit cannot
// store, is held whole and refused by the download, which names the field.
TEST_F(WindowModelTest, WhatTheUnitCannotStoreIsHeldWholeAndRefused)
{
    const std::string file = folder_.File("hjelp.sf");
    // The leading bytes are the UTF-8 byte order mark. Without it a profile's bytes are read as
    // Windows-1252, as in the journal test that loads "Hjelp" with the bytes E6 F8 E5.
    std::string profile = "\xEF\xBB\xBF[JFQ]\r\nm1=Hj";
    // Appended by itself, because a string literal turned into a std::string ends at its first
    // NUL.
    profile += '\0';
    profile += "lp knapp 1\r\nm2=Hei \xe4\xb8\xad\r\n";
    WriteFile(file, profile);
    model.OpenStartProfile(file);
    // The length is given for the same reason: 13 units, counting the NUL.
    EXPECT_EQ(model.FieldText("edt_m1"), std::u16string(u"Hj\0lp knapp 1", 13));
    EXPECT_EQ(model.FieldText("edt_m2"), u"Hei \u4e2d");
    PlugInUnit();
    model.Click("btn_down");
    // The unit is plugged in and its port would open, so it is the check of the texts that stops
    // the download.
    EXPECT_TRUE(host.openedNames.empty()) << "nothing was opened or sent";
    EXPECT_NE(U8(model.PanelText()).find("\"1.Alarmknapp\" holds the control character U+0000"), std::string::npos)
        << U8(model.PanelText());
    // The panel names the first field at fault; the character in the second field is looked for in
    // the tooltip.
    EXPECT_NE(U8(model.PanelTip()).find("U+4E2D"), std::string::npos) << U8(model.PanelTip());

    // Pasted, the same: refused, never written as "?".
    model.OpenStartProfile(folder_.File("missing.sf"));
    // Loading the missing profile has put the defaults back, so the two texts refused above are
    // gone and this field alone is at fault.
    model.TextEdited("edt_m3", u"Hei \u6587");
    model.Click("btn_down");
    EXPECT_TRUE(host.openedNames.empty());
    EXPECT_NE(U8(model.PanelText()).find("U+6587"), std::string::npos) << U8(model.PanelText());
}

TEST_F(WindowModelTest, UnsavedEditsCompareTheTextsAsTheUserSeesThem)
{
    const std::string file = folder_.File("hei.sf");
    WriteFile(file, "\xEF\xBB\xBF[JFQ]\r\nm1=Hei \xe4\xb8\xad\r\n");
    model.OpenStartProfile(file);
    EXPECT_FALSE(model.HasUnsavedEdits());
    // Both characters are "?" in Windows-1252, but the user sees another text.
    model.TextEdited("edt_m1", u"Hei \u6587");
    EXPECT_TRUE(model.HasUnsavedEdits());
    // Unsaved edits are found by comparing with the loaded texts, not by a mark set on typing, so
    // putting the old text back settles them.
    model.TextEdited("edt_m1", u"Hei \u4e2d");
    EXPECT_FALSE(model.HasUnsavedEdits());
    // The port is no setting of the unit.
    model.TextEdited("cbox_com", u"com1");
    EXPECT_FALSE(model.HasUnsavedEdits());
}

TEST_F(WindowModelTest, AQuestionComesBeforeUnsavedEditsAreLost)
{
    struct Action {
        const char* name;
        std::function<bool(ModelBench&)> act; // whether it went on
    };
    // Each action leaves a trace once it is past the question, even if it then comes to nothing:
    // the dialog is recorded although no file is chosen, and the port name although the port does
    // not open.
    const Action actions[] = {
        {"Laste inn profil",
         [](ModelBench& b) {
             b.model.Click("btn_read");
             return !b.view.dialogs.empty();
         }},
        {"Lese Innstillinger",
         [](ModelBench& b) {
             b.model.Click("btn_load");
             return !b.host.openedNames.empty();
         }},
        {"close", [](ModelBench& b) { return b.model.MayClose(); }},
    };
    for (const Action& action : actions) {
        for (const bool discard : {false, true}) {
            SCOPED_TRACE(std::string(action.name) + (discard ? ", discarded" : ", cancelled"));
            // A new bench for each case starts with unedited fields and a question count of zero.
            ModelBench b;
            EXPECT_TRUE(action.act(b)) << "nothing to lose, nothing asked";
            EXPECT_EQ(b.view.questions, 0);

            ModelBench edited;
            edited.model.TextEdited("edt_own", u"+4712345678");
            edited.view.discard = discard;
            EXPECT_EQ(action.act(edited), discard);
            EXPECT_EQ(edited.view.questions, 1);
            // Answering the question changes no field. Even after a yes the text stays, because
            // the dialog is cancelled, the port does not open, or the window merely may close.
            EXPECT_EQ(edited.model.FieldText("edt_own"), u"+4712345678");
        }
    }
}

TEST_F(WindowModelTest, NothingIsAskedOnceTheEditsAreSettled)
{
    PlugInUnit();
    const std::string file = folder_.File("settled.sf");
    view.chosenFile = file;
    // The order matters: the read loads the file that the save before it wrote.
    const std::function<void()> settle[] = {
        [&] { model.Click("btn_save"); },
        [&] { model.Click("btn_read"); },
        [&] { Transfer("btn_down"); },
        [&] { Transfer("btn_load"); },
    };
    for (std::size_t i = 0; i < std::size(settle); ++i) {
        SCOPED_TRACE(i);
        // The number differs in each round (+471000, +471001 and so on), so each round starts with
        // an edit that is not yet settled.
        model.TextEdited("edt_call1", u"+47" + Utf8ToUtf16(std::to_string(1000 + i)));
        view.discard = true; // a load or an upload would ask first
        settle[i]();
        // The load and the upload may have asked their own question; from here only one from
        // MayClose() would count.
        view.questions = 0;
        EXPECT_FALSE(model.HasUnsavedEdits());
        EXPECT_TRUE(model.MayClose());
        EXPECT_EQ(view.questions, 0);
    }
}

// A download sends the fields as they were when it started.
TEST_F(WindowModelTest, EditsMadeDuringADownloadStayUnsaved)
{
    PlugInUnit();
    model.TextEdited("edt_own", u"+4711111111");
    model.Click("btn_down");
    // Changed after the click but before the first beacon, so the fields must have been captured
    // at the click, not when the unit answers.
    model.TextEdited("edt_own", u"+4722222222");
    model.Engine().TimerTick(Timer::Beacon);
    Pump();
    ASSERT_EQ(view.boxes, std::vector<std::u16string>{u"DownLoad Success"});
    EXPECT_TRUE(model.HasUnsavedEdits());
    // This is the text that was sent, and so the one the fields are compared with after the
    // download.
    model.TextEdited("edt_own", u"+4711111111");
    EXPECT_FALSE(model.HasUnsavedEdits());
}

TEST_F(WindowModelTest, ProfileDialogsReopenAtTheirLastFileAndCancelDoesNothing)
{
    model.Click("btn_save");
    model.Click("btn_read");
    // chosenFile is empty, which the model takes as a cancelled dialog; it is shown and recorded
    // all the same.
    ASSERT_EQ(view.dialogs.size(), 2u);
    EXPECT_EQ(view.dialogs[0].dialog, ProfileDialog::Save);
    EXPECT_EQ(view.dialogs[1].dialog, ProfileDialog::Open);
    EXPECT_TRUE(view.dialogs[0].startFile.empty());
    EXPECT_TRUE(view.texts.empty()) << "a cancelled dialog changes nothing";

    const std::string saved = folder_.File("saved.sf");
    view.chosenFile = saved;
    model.TextEdited("edt_own", u"+4798765432");
    model.Click("btn_save");
    model.TextEdited("edt_own", u"");
    view.chosenFile.reset();
    model.Click("btn_save");
    // The dialog starts at the file of the last completed save, although it is itself cancelled
    // this time.
    EXPECT_EQ(view.dialogs.back().startFile, saved);
    model.Click("btn_read"); // the edit is unsaved: asked, not discarded
    // Two cancelled dialogs, the save and the cancelled save make four. The question was answered
    // no, so the read opened none.
    EXPECT_EQ(view.dialogs.size(), 4u);
    view.discard = true;
    view.chosenFile = saved;
    model.Click("btn_read");
    EXPECT_TRUE(view.dialogs.back().startFile.empty()) << "the open dialog keeps its own file";
    EXPECT_EQ(model.FieldText("edt_own"), u"+4798765432");
    model.Click("btn_read");
    EXPECT_EQ(view.dialogs.back().startFile, saved);
}

TEST_F(WindowModelTest, AFailedSaveTellsTheFileAndTheReason)
{
    // The folder does not exist, so the file cannot be created.
    const std::string file = folder_.File("no-such-folder/x.sf");
    view.chosenFile = file;
    model.TextEdited("edt_own", u"+4712345678");
    model.Click("btn_save");
    ASSERT_EQ(view.boxes.size(), 1u);
    const std::string box = U8(view.boxes[0]);
    // rfind() with position 0 tests for a prefix. The reason that follows may be worded
    // differently on each system, so only the start and the final period are checked.
    EXPECT_EQ(box.rfind("The profile could not be saved to " + file + ": ", 0), 0u) << box;
    EXPECT_EQ(box.back(), '.');
    EXPECT_TRUE(model.HasUnsavedEdits());
}

TEST_F(WindowModelTest, ALoadThatFindsNoSettingsSaysSoInThePanelUntilAGoodLoad)
{
    const std::string missing = folder_.File("missing.sf");
    const std::string empty = folder_.File("empty.sf");
    const std::string good = folder_.File("good.sf");
    WriteFile(empty, "");
    WriteFile(good, "[TEL]\r\nown=+4712345678\r\n");
    view.chosenFile = missing;
    model.Click("btn_read");
    EXPECT_EQ(U8(model.PanelText()).rfind("Could not read " + missing + ": ", 0), 0u) << U8(model.PanelText());
    // The start value is com3, so com1 shows that the failed load filled in the profile defaults
    // and did not leave the fields alone.
    EXPECT_EQ(model.FieldText("cbox_com"), u"com1") << "the fields have their defaults";
    EXPECT_EQ(model.FieldText("edt_gkh1"), u"8");
    EXPECT_TRUE(Holds(view.shown.back(), Shown::Panel));

    model.OpenStartProfile(empty);
    const std::string panel = U8(model.PanelText());
    EXPECT_NE(panel.find("empty.sf holds none of the profile's settings; the fields have their defaults."),
              std::string::npos)
        << panel;
    model.OpenStartProfile(good);
    // A good load clears the message that an earlier load left in the panel.
    EXPECT_TRUE(model.PanelText().empty());
    EXPECT_EQ(model.FieldText("edt_own"), u"+4712345678");

    // A good load leaves what a transfer said there.
    model.Click("btn_load");
    EXPECT_EQ(model.PanelText(), u"Com Is Error");
    model.OpenStartProfile(good);
    EXPECT_EQ(model.PanelText(), u"Com Is Error");
}

TEST_F(WindowModelTest, TheStartProfileIsLoadedAndBothDialogsStartFromIt)
{
    WriteFile(folder_.File("mor.sf"), "[TEL]\r\nown=+4791234567\r\n");
    // The working directory belongs to the whole process. It is put back before the dialogs open,
    // so a start file kept as a relative path would by then point elsewhere.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::path(folder_.Path()));
    model.OpenStartProfile("sub/../mor.sf");
    std::filesystem::current_path(before);
    EXPECT_EQ(model.FieldText("edt_own"), u"+4791234567");
    model.Click("btn_save");
    model.Click("btn_read");
    ASSERT_EQ(view.dialogs.size(), 2u);
    const std::filesystem::path expected = std::filesystem::path(folder_.Path()) / "mor.sf";
    // The model may spell the path differently from the test, so the check asks whether both name
    // the same file.
    for (const RecordingView::Dialog& dialog : view.dialogs)
        EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::path(dialog.startFile), expected)) << dialog.startFile;
    EXPECT_TRUE(std::filesystem::path(view.dialogs[0].startFile).is_absolute());
}

TEST_F(WindowModelTest, ThePortBoxListsFoundPortsAndItsTooltipFollowsTheText)
{
    model.PortsFound({{u"/dev/ttyUSB0", u"FT232R USB UART"}, {u"COM7", u"USB Serial Port (COM7)"}});
    EXPECT_EQ(view.shown.back(), Shown::PortList | Shown::PortTip);
    // Neither port found is one of com1 to com5, so both are added: 5 + 2.
    EXPECT_EQ(model.Ports().size(), 7u);
    view.shown.clear();
    model.TextEdited("cbox_com", u" com3 ");
    // Typing a name changes the tooltip but not the list, and the view is told just that.
    EXPECT_EQ(view.shown, std::vector<Shown>{Shown::PortTip});
    EXPECT_EQ(U8(model.PortTip()), PortDevice(" com3 "));
    EXPECT_EQ(model.FieldText("cbox_com"), u" com3 ") << "a typed name stays as typed";
    EXPECT_EQ(model.PortName(), " com3 ");
    // The open takes the same name, and the host the device its rule gives.
    model.Click("btn_load");
    EXPECT_EQ(host.openedNames, std::vector<std::string>{" com3 "});
}

// Lamps, panel and progress change several times while a reply is taken in;
// the view hears of it once per reply, after the next request went out.
TEST_F(WindowModelTest, TheViewIsToldOncePerReply)
{
    PlugInUnit();
    model.Click("btn_down");
    model.Engine().TimerTick(Timer::Beacon);
    // The first beacon is reported in one call that covers both lamps and panel.
    ASSERT_EQ(view.shown.back(), Shown::Lamps | Shown::Panel);
    EXPECT_EQ(U8(model.PanelTip()), WaitingTip(0));
    for (int beacon = 1; beacon < 10; ++beacon)
        model.Engine().TimerTick(Timer::Beacon);
    EXPECT_EQ(U8(model.PanelTip()), WaitingTip(2));
    // Ten ticks have passed. Skipping what they wrote leaves the unit one beacon to answer, the
    // next one, so that the calls counted below include a single connect reply.
    Unanswered();
    model.Engine().TimerTick(Timer::Beacon);

    int requests = 0;
    // Runs from inside ShowInformation(): while the success box is up the progress must still be
    // shown, and be complete. It is hidden after the box returns.
    view.whileBoxUp = [&] {
        EXPECT_TRUE(model.Progress().shown);
        EXPECT_EQ(model.Progress().done, DownloadRequests);
    };
    const std::size_t before = view.shown.size();
    const std::size_t written = host.written.size();
    Pump();
    // The answered beacon was written before the count began, so this counts just the requests
    // that the replies led to.
    requests = static_cast<int>(host.written.size() - written);
    ASSERT_EQ(view.boxes, std::vector<std::u16string>{u"DownLoad Success"});
    // The connect reply and each request's reply, and the end after the box.
    EXPECT_EQ(view.shown.size() - before, static_cast<std::size_t>(requests + 1 + 1));
    EXPECT_FALSE(model.Progress().shown);
    EXPECT_TRUE(model.PanelText().empty());
    // Leaves out the first call, for the connect reply, and the last, for the end after the box;
    // those in between each answer a request and must cover progress and lamps.
    for (std::size_t i = before + 1; i + 1 < view.shown.size(); ++i)
        EXPECT_TRUE(Holds(view.shown[i], Shown::Progress | Shown::Lamps)) << i;
    model.Engine().TimerTick(Timer::CloseAfterSuccess);
    EXPECT_EQ(model.LampColourOf(Lamp::Port), LampColour::Red);
    EXPECT_EQ(model.LampColourOf(Lamp::Activity), LampColour::Red);
}

TEST_F(WindowModelTest, AnUploadFillsTheFields)
{
    PlugInUnit();
    // The download puts this number into the unit's memory, so that the upload has something known
    // to bring back.
    model.TextEdited("edt_own", u"+4798765432");
    Transfer("btn_down");
    // Both fields are now different from what was sent, so the values checked below must come from
    // the unit; "24" is the start value the download sent.
    model.TextEdited("edt_own", u"");
    model.TextEdited("edt_xjsj", u"5");
    view.texts.clear();
    // The two changes are unsaved, so the upload asks before it replaces them.
    view.discard = true;
    Transfer("btn_load");
    EXPECT_EQ(model.FieldText("edt_own"), u"+4798765432");
    EXPECT_EQ(model.FieldText("edt_xjsj"), u"24");
    EXPECT_NE(std::find(view.texts.begin(), view.texts.end(), "edt_own"), view.texts.end());
    EXPECT_EQ(view.boxes.back(), u"UpLoad Success");
}

TEST_F(WindowModelTest, AGiveUpHidesTheProgressAndSaysHowFarTheTransferGot)
{
    // The reports go straight to the model, without an engine or a unit, so the test can choose
    // the numbers.
    TransferReport progress;
    progress.kind = TransferReport::Kind::Progress;
    progress.download = true;
    progress.done = 11;
    progress.total = DownloadRequests;
    model.Report(progress);
    EXPECT_TRUE(model.Progress().shown);
    TransferReport gaveUp = progress;
    gaveUp.kind = TransferReport::Kind::GaveUp;
    model.Report(gaveUp);
    // Report() changes what the model holds without telling the view; Settled() passes the
    // gathered changes on in one call, as the last check shows.
    model.Settled();
    EXPECT_FALSE(model.Progress().shown);
    EXPECT_EQ(U8(model.PanelTip()), GaveUpTip(gaveUp));
    EXPECT_EQ(view.shown, std::vector<Shown>{Shown::Progress | Shown::Panel});
}

// ---- The journal ------------------------------------------------------------

class JournalInTheWindowTest : public WindowModelTest {
protected:
    // The journal must be in place before a test starts a transfer; the program name and version
    // given here are the ones its records carry.
    void SetUp() override { model.UseJournal(journal_, "kv73config", "1.0.0"); }

    // Lists the journal again at each call, so a test sees the records written since the last one.
    std::vector<JournalEntry> Entries() const
    {
        const JournalListing listing = journal_.List();
        EXPECT_FALSE(listing.failure);
        return listing.entries;
    }

    // Uses folder_, which belongs to the base class and is therefore built first and destroyed
    // last.
    Journal journal_{folder_.File("journal")};
};

// Makes a unit that falls silent after the given number of requests. A download to it is recorded
// with that number as acknowledged, such as 12 for StopAfter(12).
Fault StopAfter(int request)
{
    Fault fault;
    fault.kind = FaultKind::StopAfter;
    fault.index = request;
    return fault;
}

TEST_F(JournalInTheWindowTest, EachTransferThatReachedTheUnitIsRecordedAndLoadsBack)
{
    const std::string profile = folder_.File("mor.sf");
    WriteFile(profile, "[TEL]\r\nown=+4791234567\r\n[JFQ]\r\nm1=Hjelp \xE6\xF8\xE5\r\n");
    model.OpenStartProfile(profile);
    PlugInUnit();
    model.TextEdited("cbox_com", u"sim-\u00e6\u00f8\u00e5");
    // Taken before the transfers, because the upload writes to the fields; the download's record
    // must hold exactly these bytes.
    const std::string sent = ProfileBytes(model).value;
    Transfer("btn_down");
    Transfer("btn_load");

    const std::vector<JournalEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 2u);
    const JournalRecord& down = entries[0].record;
    EXPECT_EQ(down.direction, JournalDirection::Download);
    EXPECT_EQ(down.result, JournalResult::Success);
    EXPECT_EQ(down.acknowledged, DownloadRequests);
    EXPECT_EQ(down.total, DownloadRequests);
    EXPECT_EQ(down.port, "sim-\xc3\xa6\xc3\xb8\xc3\xa5");
    EXPECT_EQ(down.device, PortDevice("sim-\xc3\xa6\xc3\xb8\xc3\xa5"));
    EXPECT_TRUE(SameFile(down.profileName, profile)) << "the port is no setting of the unit: " << down.profileName;
    EXPECT_EQ(down.program, "kv73config");
    EXPECT_EQ(down.version, "1.0.0");
    EXPECT_EQ(journal_.ReadSettings(entries[0]).settings, sent);
    const JournalRecord& up = entries[1].record;
    EXPECT_EQ(up.direction, JournalDirection::Upload);
    // An upload has its own number of requests, different from the download's constant.
    EXPECT_EQ(up.acknowledged, UploadRequests);

    // The panel's tooltip, once the box is closed, says where.
    EXPECT_TRUE(model.PanelText().empty());
    EXPECT_EQ(U8(model.PanelTip()), RecordedText(journal_.RecordFile(entries[1])));

    // "Laste inn profil " on a record brings its settings back.
    model.TextEdited("edt_own", u"");
    model.TextEdited("edt_m1", u"");
    view.discard = true;
    // A record can be chosen in the open dialog like a profile. The fields emptied above show that
    // their texts come from it, and the port comes back with them.
    view.chosenFile = journal_.RecordFile(entries[0]);
    model.Click("btn_read");
    EXPECT_EQ(model.FieldText("edt_own"), u"+4791234567");
    EXPECT_EQ(model.FieldText("edt_m1"), u"Hjelp \u00e6\u00f8\u00e5");
    EXPECT_EQ(model.FieldText("cbox_com"), u"sim-\u00e6\u00f8\u00e5");

    // Settings that differ from the profile's are written without its name.
    model.TextEdited("edt_call1", u"+4799999999");
    Transfer("btn_down");
    ASSERT_EQ(Entries().size(), 3u);
    EXPECT_TRUE(Entries().back().record.profileName.empty());
}

TEST_F(JournalInTheWindowTest, ADownloadThatEndedPartWayIsRecordedAsPartialOrStopped)
{
    const std::string profile = folder_.File("far.sf");
    WriteFile(profile, "[TEL]\r\nown=+4790000001\r\n");
    model.OpenStartProfile(profile);
    PlugInUnit({StopAfter(12)});
    model.Click("btn_down");
    model.Engine().TimerTick(Timer::Beacon);
    Pump();
    // The unit is silent by now, so each tick stands for a reply that did not come; within four
    // the engine gives up and shows its box.
    for (int tick = 0; tick < 4; ++tick)
        model.Engine().TimerTick(Timer::Resend);
    ASSERT_EQ(view.boxes.back(), u"Command Over Time");

    // Stopped while running, then given up on: one record, the first.
    PlugInUnit({StopAfter(7)});
    model.Click("btn_down");
    model.Engine().TimerTick(Timer::Beacon);
    Pump();
    // The record is made for the stop. The ticks after it must not add a second one for the same
    // download.
    model.Click("btn_stop");
    EXPECT_EQ(model.PanelText(), u"Com Is Close");
    for (int tick = 0; tick < 4; ++tick)
        model.Engine().TimerTick(Timer::Resend);

    // Started again while running: the one before was stopped.
    PlugInUnit({StopAfter(3)});
    model.Click("btn_down");
    model.Engine().TimerTick(Timer::Beacon);
    Pump();
    // No field was edited since the profile was loaded, so the upload starts without a question,
    // although discard is false. It gets no reply and leaves no record of its own.
    model.Click("btn_load");

    const std::vector<JournalEntry> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    // Giving up on a silent unit counts as Partial, a stop by the user or by a new start as
    // Stopped; the numbers are those given to StopAfter().
    const std::pair<JournalResult, int> expected[] = {
        {JournalResult::Partial, 12}, {JournalResult::Stopped, 7}, {JournalResult::Stopped, 3}};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].record.result, expected[i].first);
        EXPECT_EQ(entries[i].record.acknowledged, expected[i].second);
        EXPECT_TRUE(SameFile(entries[i].record.profileName, profile)) << entries[i].record.profileName;
        EXPECT_NE(journal_.ReadSettings(entries[i]).settings.find("own=+4790000001"), std::string::npos);
    }
}

TEST_F(JournalInTheWindowTest, AJournalThatCannotBeWrittenStopsNothingAndSaysSo)
{
    // With a file of that name in place the journal's folder cannot be created, so writing the
    // record fails.
    WriteFile(folder_.File("journal"), "a file where the folder belongs");
    PlugInUnit();
    model.TextEdited("edt_own", u"+4712345678");
    Transfer("btn_down");
    EXPECT_EQ(view.boxes.back(), u"DownLoad Success");
    // The failed record takes nothing from the transfer's success: the box appears and the panel
    // stays empty, and just the tooltip tells of it.
    EXPECT_TRUE(model.PanelText().empty());
    const std::string tip = U8(model.PanelTip());
    EXPECT_EQ(tip.rfind("Not recorded in the journal: ", 0), 0u) << tip;
    EXPECT_NE(tip.find("save them as a profile"), std::string::npos) << tip;
    EXPECT_EQ(model.FieldText("edt_own"), u"+4712345678");
}

TEST_F(JournalInTheWindowTest, WhatDidNotReachTheUnitIsNotRecorded)
{
    model.Click("btn_down"); // no port
    // This unit is silent from the first request, so the upload ends with nothing acknowledged.
    PlugInUnit({StopAfter(0)});
    model.Click("btn_load");
    model.Engine().TimerTick(Timer::Beacon);
    Pump();
    for (int tick = 0; tick < 4; ++tick)
        model.Engine().TimerTick(Timer::Resend);
    // Windows-1252 has no such character, so the download is refused before the port is opened.
    model.TextEdited("edt_m1", u"Hei \u4e2d");
    model.Click("btn_down"); // refused
    EXPECT_TRUE(Entries().empty());
}

} // namespace
