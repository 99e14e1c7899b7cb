// The window as the layout table describes it: every control a child window
// with ID 1000 + its index, at the table's rectangle in its parent, with the
// table's text, limit and visibility; the window itself and the tab order.
#include "window_fixture.h"

#include "memory_map.h"
#include "win_text.h"
#include "windows1252.h"

#include <vector>

using namespace kv73;

namespace {

RECT RectInParent(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST_F(WindowTest, EveryControlStandsWhereTheTableSaysWithItsText)
{
    ASSERT_EQ(GetDpiForWindow(Window().Window()), USER_DEFAULT_SCREEN_DPI);
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        const ControlLayout& c = WindowControls[i];
        SCOPED_TRACE(std::string(c.name));
        const HWND parent = c.parent.empty() ? Window().Window() : Control(c.parent);
        const HWND control = GetDlgItem(parent, static_cast<int>(FirstControlId + i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control, Control(c.name));

        const RECT r = RectInParent(control);
        EXPECT_EQ(r.left, c.rect.x);
        EXPECT_EQ(r.top, c.rect.y);
        EXPECT_EQ(r.right - r.left, c.rect.width);
        EXPECT_EQ(r.bottom - r.top, c.rect.height);
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);

        const std::string_view text = c.kind == ControlKind::PortBox
                                          ? PortItems()[static_cast<std::size_t>(c.startItem)]
                                          : c.text;
        EXPECT_EQ(WindowText(control), Utf16FromUtf8(text));
        if (c.kind == ControlKind::Edit) {
            EXPECT_EQ(SendMessageW(control, EM_GETLIMITTEXT, 0, 0), c.maxLength);
        }
        if (c.kind == ControlKind::Lamp) {
            EXPECT_EQ(reinterpret_cast<INT_PTR>(GetPropW(control, LampProperty)), 1);
        }
    }
}

// A move to a screen of 150 %: every edge and font scales by 144 / 96.
TEST_F(WindowTest, ADpiChangeScalesEveryRectangleAndFont)
{
    constexpr UINT dpi = 144;
    const auto scale = [](int v) { return MulDiv(v, dpi, USER_DEFAULT_SCREEN_DPI); };
    RECT suggested{0, 0, 1400, 1100};
    SendMessageW(Window().Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (const ControlLayout& c : WindowControls) {
        SCOPED_TRACE(std::string(c.name));
        const RECT r = RectInParent(Control(c.name));
        EXPECT_EQ(r.left, scale(c.rect.x));
        EXPECT_EQ(r.top, scale(c.rect.y));
        EXPECT_EQ(r.right, scale(c.rect.x + c.rect.width));
        EXPECT_EQ(r.bottom, scale(c.rect.y + c.rect.height));
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control(c.name), WM_GETFONT, 0, 0)), sizeof(font), &font);
        EXPECT_EQ(font.lfHeight, -scale(FontOf(c.font).pixels));
    }
}

TEST_F(WindowTest, PortBoxHoldsItsFiveItemsAndShowsCom3)
{
    const HWND box = Control(PortControl);
    ASSERT_EQ(SendMessageW(box, CB_GETCOUNT, 0, 0), 5);
    for (int i = 0; i < 5; ++i) {
        wchar_t item[16] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        EXPECT_EQ(std::wstring(item), L"com" + std::to_wstring(i + 1));
    }
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Window().Text(PortControl), "com3");
}

TEST_F(WindowTest, WindowIsFixedSizeWithCaptionAndMinimiseOnly)
{
    const HWND window = Window().Window();
    RECT client;
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, MainWindow.clientWidth);
    EXPECT_EQ(client.bottom, MainWindow.clientHeight);
    EXPECT_EQ(WindowText(window), Utf16FromUtf8(MainWindow.caption));
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
}

TEST_F(WindowTest, TabMovesThroughTheControlsInTheWindowsOrder)
{
    SetForegroundWindow(Window().Window());
    const HWND window = Window().Window();
    HWND at = Control(TabOrder.front());
    std::vector<std::string_view> order;
    for (std::size_t i = 0; i < TabOrder.size(); ++i) {
        for (const ControlLayout& c : WindowControls) {
            if (Control(c.name) == at)
                order.push_back(c.name);
        }
        at = GetNextDlgTabItem(window, at, FALSE);
    }
    EXPECT_EQ(order, std::vector<std::string_view>(TabOrder.begin(), TabOrder.end()));
    EXPECT_EQ(at, Control(TabOrder.front())); // and round again
}

TEST_F(WindowTest, FieldsStartAsTheTableSaysAndNothingIsUnsaved)
{
    for (const MapField& field : MemoryMap)
        EXPECT_EQ(Window().Text(field.control), Utf8ToCp1252(FindControl(field.control)->text)) << field.control;
    EXPECT_FALSE(Window().HasUnsavedEdits());
}

TEST_F(WindowTest, PortBoxHasTheFocusWhenTheWindowOpens)
{
    Window().Show();
    const HWND focus = GetFocus();
    EXPECT_TRUE(focus == Control(PortControl) || GetParent(focus) == Control(PortControl));
}

} // namespace
