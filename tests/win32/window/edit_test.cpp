// The edits' Windows edges: typed characters through WM_CHAR meet the key
// filter and the limit, a paste (WM_PASTE, Ctrl+V) keeps one line that fits,
// the range clamps follow every change, and texts cross the edge between
// Windows-1252 bytes and wide strings whole.
#include "window_fixture.h"

#include <cstring>
#include <string>

using namespace kv73;

namespace {

void SetClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

class EditTest : public WindowTest {
protected:
    // Puts the caret at the end of `start`, set as the program sets a text.
    HWND Prepare(std::string_view name, const std::string& start)
    {
        Window().SetText(name, start);
        const HWND edit = Control(name);
        SendMessageW(edit, EM_SETSEL, start.size(), static_cast<LPARAM>(start.size()));
        return edit;
    }

    static void Type(HWND edit, std::wstring_view keys)
    {
        for (const wchar_t key : keys)
            SendMessageW(edit, WM_CHAR, key, 1);
    }
};

struct TypingCase {
    const char* edit;
    const char* start;
    const wchar_t* keys;
    const char* result;
};

TEST_F(EditTest, TypedCharactersMeetTheKeyFilterTheLimitAndTheClamps)
{
    const TypingCase cases[] = {
        {"edt_own", "", L"+47a 9-*#\r\x1b", "+479"},           // letters, blanks, signs, Enter, Escape swallowed
        {"edt_own", "4", L"+", "4"},                           // "+" only into an empty text
        {"edt_call5", "123", L"\b\b9", "19"},                  // backspace passes
        {"edt_mm", "", L"123456", "1234"},                     // the limit of 4
        {"edt_gkh1", "9", L"9", "24"},                         // "99" clamps to the hour bound
        {"edt_gjf1", "6", L"0", "59"},                         // "60" to the minute bound
        {"edt_xjsj", "24", L"1", "240"},                       // "241" to the interval bound
        {"edt_h1", "", L"Hei p\u00e5 deg!", "Hei p\xe5 deg!"}, // SMS texts have no filter
        {"edt_own", "", L"\x16\x03\x18", ""},                  // Ctrl+V, C, X do nothing in number edits
    };
    SetClipboard(L"555");
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " typed after \"" + c.start + "\"");
        Type(Prepare(c.edit, c.start), c.keys);
        EXPECT_EQ(Window().Text(c.edit), c.result);
    }
}

TEST_F(EditTest, PlusOverASelectedTextIsRefusedAndDeletingAllGivesZero)
{
    const HWND edit = Prepare("edt_dsh2", "12");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    Type(edit, L"+");
    EXPECT_EQ(Window().Text("edt_dsh2"), "12");
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SendMessageW(edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(Window().Text("edt_dsh2"), "0");
}

struct PasteCase {
    const char* edit;
    std::string start; // set by program, so possibly over the limit
    const wchar_t* clip;
    std::string result;
};

TEST_F(EditTest, PasteKeepsTheFirstLineWithoutControlsAndWhatFits)
{
    const PasteCase cases[] = {
        {"edt_h1", "", L"first line\r\nsecond line", "first line"},
        {"edt_h1", "",
         L"a\tb\x01"
         L"c\u2028d",
         "abc"},
        {"edt_h1", "", L"\n", ""},
        {"edt_own", std::string(18, '1'), L"+4799", std::string(18, '1') + "+4"},
        {"edt_own", "", L"+47 12 34", "+47 12 34"}, // a paste meets no key filter
        {"edt_wdt1", std::string(70, 'x'), L"yz", std::string(70, 'x')},
        {"edt_gkh1", "", L"75", "24"},
        {"edt_gkf2", "", L"ab", "0"},
        {"edt_r2", "", L"Bj\u00f8rn \u20ac", "Bj\xf8rn \x80"},
    };
    for (const PasteCase& c : cases) {
        SCOPED_TRACE(std::string(c.edit) + " after \"" + c.start + "\"");
        const HWND edit = Prepare(c.edit, c.start);
        SendMessageW(edit, EM_SETSEL, 0, -1);
        if (c.start.size() > 10) // a text over its limit: paste at its end, replacing nothing
            SendMessageW(edit, EM_SETSEL, c.start.size(), static_cast<LPARAM>(c.start.size()));
        SetClipboard(c.clip);
        SendMessageW(edit, WM_PASTE, 0, 0);
        EXPECT_EQ(Window().Text(c.edit), c.result);
    }
}

TEST_F(EditTest, CtrlVInATextEditPastesByTheSameRules)
{
    SetClipboard(L"one\r\ntwo");
    Type(Prepare("edt_m1", ""), L"\x16");
    EXPECT_EQ(Window().Text("edt_m1"), "one");
    SetClipboard(std::wstring(100, L'z'));
    Type(Prepare("edt_m2", "ab"), L"\x16");
    EXPECT_EQ(Window().Text("edt_m2"), "ab" + std::string(62, 'z'));
}

TEST_F(EditTest, TypingIntoATextOverItsLimitAddsNothingButDeletingWorks)
{
    const std::string longText(70, 'q');
    const HWND edit = Prepare("edt_d1", longText);
    EXPECT_EQ(Window().Text("edt_d1"), longText); // the program's text stays whole
    Type(edit, L"r");
    EXPECT_EQ(Window().Text("edt_d1"), longText);
    Type(edit, L"\b");
    EXPECT_EQ(Window().Text("edt_d1"), std::string(69, 'q'));
}

TEST_F(EditTest, TextsCrossTheEdgeAsWindows1252Bytes)
{
    const std::string norwegian = "\xc6\xd8\xc5 \xe6\xf8\xe5 \x80 Bj\xf8rnstad"; // ÆØÅ æøå € Bjørnstad
    Window().SetText("edt_m3", norwegian);
    EXPECT_EQ(WindowText(Control("edt_m3")), L"\u00c6\u00d8\u00c5 \u00e6\u00f8\u00e5 \u20ac Bj\u00f8rnstad");
    EXPECT_EQ(Window().Text("edt_m3"), norwegian);

    SendMessageW(Control("edt_m3"), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"\u03a9 \u00e5 \U0001F600"));
    EXPECT_EQ(Window().Text("edt_m3"), "? \xe5 ?"); // no byte for them: "?"

    Window().SetText(PortControl, "COM\xe5");
    EXPECT_EQ(WindowText(Control(PortControl)), L"COM\u00e5");
    EXPECT_EQ(Window().Text(PortControl), "COM\xe5");
}

TEST_F(EditTest, SettingAnHourAbove24ByProgramLeaves24)
{
    Window().SetText("edt_gjh3", "30");
    EXPECT_EQ(Window().Text("edt_gjh3"), "24");
    Window().SetText("edt_xjsj", "999");
    EXPECT_EQ(Window().Text("edt_xjsj"), "240");
    Window().SetText("edt_dsf4", "5");
    EXPECT_EQ(Window().Text("edt_dsf4"), "5");
}

} // namespace
