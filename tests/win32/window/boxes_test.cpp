// The native boxes: the unsaved-edits question before closing and before an
// upload, and the information box. A thread timer answers each box from
// inside its modal loop, as a user would, and notes what it showed.
#include "window_fixture.h"

#include "transfer_engine.h"
#include "win_boxes.h"
#include "win_port_box.h"

#include <vector>

using namespace kv73;

namespace {

// One entry per answered box. The text is that of the last static control with any text, because
// NoteChild overwrites it, while buttons keep the order in which the children are enumerated.
struct SeenBox {
    std::wstring caption;
    std::wstring text;
    std::vector<std::wstring> buttons;
};

// The answer the next box gets, and what the boxes showed.
int answer = 0;
// SetUp empties this list but leaves the answer alone, so a test that expects a box sets the
// answer first.
std::vector<SeenBox> seen;

// The LPARAM carries the address of AnswerBox's local SeenBox, which stays valid because
// EnumChildWindows returns only after the last child.
BOOL CALLBACK NoteChild(HWND child, LPARAM box)
{
    wchar_t cls[32] = {};
    wchar_t text[256] = {};
    GetClassNameW(child, cls, 32);
    GetWindowTextW(child, text, 256);
    auto& note = *reinterpret_cast<SeenBox*>(box);
    if (_wcsicmp(cls, L"Button") == 0)
        note.buttons.emplace_back(text);
    else if (_wcsicmp(cls, L"Static") == 0 && text[0])
        note.text = text;
    // TRUE goes on to the next child; FALSE would end the enumeration early.
    return TRUE;
}

// Passes over windows that are not visible dialogs (class #32770). FALSE after the first match
// ends the enumeration, so one tick answers at most one box.
BOOL CALLBACK AnswerBox(HWND window, LPARAM)
{
    wchar_t cls[16] = {};
    GetClassNameW(window, cls, 16);
    if (std::wstring(cls) != L"#32770" || !IsWindowVisible(window))
        return TRUE;
    SeenBox note;
    wchar_t caption[64] = {};
    GetWindowTextW(window, caption, 64);
    note.caption = caption;
    EnumChildWindows(window, NoteChild, reinterpret_cast<LPARAM>(&note));
    // Noted before the click, since the click can close the box and take its controls with it.
    seen.push_back(note);
    SendMessageW(GetDlgItem(window, answer), BM_CLICK, 0, 0);
    return FALSE;
}

// The timer has no window, so the box's own modal loop dispatches this call on the test's thread
// while the test is still blocked in the call that opened the box.
void CALLBACK Answer(HWND, UINT, UINT_PTR, DWORD)
{
    EnumThreadWindows(GetCurrentThreadId(), AnswerBox, 0);
}

class QuestionTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        seen.clear();
        // Without a window Windows ignores the id passed in and returns a new one, which KillTimer
        // needs.
        timer_ = SetTimer(nullptr, 0, 50, Answer);
    }
    void TearDown() override { KillTimer(nullptr, timer_); }

    UINT_PTR timer_ = 0;
};

const std::wstring Question = L"The settings have changes that are not saved or written to the unit. Discard them?";

TEST_F(QuestionTest, ClosingWithUnsavedEditsAsksAndCancelKeepsTheWindow)
{
    Type(Control("edt_key1"), u"+4712345678");
    ASSERT_TRUE(Model().HasUnsavedEdits());
    answer = IDCANCEL;
    SendMessageW(Window().Window(), WM_CLOSE, 0, 0);
    // ASSERT rather than EXPECT: with no box noted, seen[0] below would read past the end.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Information");
    EXPECT_EQ(seen[0].text, Question);
    EXPECT_EQ(seen[0].buttons, (std::vector<std::wstring>{L"Discard", L"Cancel"}));
    EXPECT_TRUE(IsWindow(Window().Window()));

    // The list is not cleared between the two closes, so the second box brings the count to 2.
    answer = DiscardId;
    SendMessageW(Window().Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_FALSE(IsWindow(Window().Window()));
}

TEST_F(QuestionTest, ClosingWithoutEditsAsksNothing)
{
    SendMessageW(Window().Window(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_FALSE(IsWindow(Window().Window()));
}

TEST_F(QuestionTest, UploadOverUnsavedEditsStartsOnlyAfterDiscard)
{
    Enter(Control("edt_r1"), u"Hjelp!");
    const HWND load = Control("btn_load");
    answer = IDCANCEL;
    SendMessageW(load, BM_CLICK, 0, 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, Question);
    EXPECT_EQ(Displayed(MessagePanel), u""); // no upload started

    answer = DiscardId;
    // A name no port has makes the open fail, so the upload's start shows in the panel without a
    // unit.
    Enter(WinPortBox::EditOf(Control(PortControl)), u"\\\\.\\kv73-no-such-port");
    SendMessageW(load, BM_CLICK, 0, 0);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_EQ(Displayed(MessagePanel), u"Com Is Error"); // the upload started and met no port
    EXPECT_FALSE(Model().PanelTip().empty());            // with the system's reason
}

TEST_F(QuestionTest, InformationBoxHasItsCaptionTextAndOneOkButton)
{
    answer = IDOK;
    Model().ShowMessage(MessageDownloadSuccess);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].caption, L"Information");
    EXPECT_EQ(seen[0].text, L"DownLoad Success");
    EXPECT_EQ(seen[0].buttons.size(), 1u);
}

} // namespace
