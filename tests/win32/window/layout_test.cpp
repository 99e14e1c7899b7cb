// The window as the layout table describes it: every control a child window
// with ID 1000 + its index, at the table's rectangle in its parent, with the
// table's text, limit and visibility; the window itself and the tab order;
// and how it draws, at 96 dpi and at 144.
#include "window_fixture.h"

#include "control_text.h"
#include "memory_map.h"
#include "windows1252.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace kv73;

namespace {

RECT RectInParent(HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    // A count of 2 maps the rectangle's two corners together, from the screen to the parent's
    // client area, which is where the table's coordinates start.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT ClientOnScreen(HWND control)
{
    RECT r;
    // The client rectangle starts at 0, 0 in the control's own coordinates, so it says nothing of
    // the place until it is mapped to the screen.
    GetClientRect(control, &r);
    MapWindowPoints(control, HWND_DESKTOP, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The window moves to a screen of `dpi`, at the screen's top left corner.
void ScaleTo(HWND window, UINT dpi)
{
    // The suggested size grows with the dpi: 920 by 700 at 96 becomes 1380 by 1050 at 144. The
    // message alone stands for the move, so no second screen is needed.
    RECT suggested{0, 0, MulDiv(920, static_cast<int>(dpi), 96), MulDiv(700, static_cast<int>(dpi), 96)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

// What the shown window has drawn at a point of its client area.
COLORREF PixelAt(HWND window, POINT point)
{
    // Without DCX_CLIPCHILDREN the child windows are not cut out of this device context, so a
    // point over a control can be read through the main window. With them cut out, GetPixel would
    // give CLR_INVALID there.
    HDC dc = GetDCEx(window, nullptr, DCX_CACHE);
    const COLORREF colour = GetPixel(dc, point.x, point.y);
    ReleaseDC(window, dc);
    return colour;
}

void DrawNow(HWND window)
{
    // RDW_UPDATENOW has the painting done before the call returns, so pixels read next are
    // current. RDW_ALLCHILDREN takes the controls along.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

int LineHeight(HWND control)
{
    HDC dc = GetDC(control);
    // A fresh device context holds the system font, so the control's own font must be selected
    // before measuring. The old one goes back before the release.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(metrics.tmHeight);
}

constexpr UINT Dpis[] = {96, 144};

TEST_F(WindowTest, EveryControlStandsWhereTheTableSaysWithItsText)
{
    // The table's rectangles are pixels at 96 dpi, so at another scale the comparisons below would
    // mean nothing.
    ASSERT_EQ(GetDpiForWindow(Window().Window()), USER_DEFAULT_SCREEN_DPI);
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        const ControlLayout& c = WindowControls[i];
        SCOPED_TRACE(std::string(c.name));
        // A control with no parent in the table stands directly in the main window. GetDlgItem
        // looks only at direct children, so finding the control also proves its parent.
        const HWND parent = c.parent.empty() ? Window().Window() : Control(c.parent);
        const HWND control = GetDlgItem(parent, static_cast<int>(FirstControlId + i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control, Control(c.name));

        const RECT r = RectInParent(control);
        EXPECT_EQ(r.left, c.rect.x);
        EXPECT_EQ(r.top, c.rect.y);
        EXPECT_EQ(r.right - r.left, c.rect.width);
        EXPECT_EQ(r.bottom - r.top, c.rect.height);
        // The style bit is compared because it does not depend on whether the main window is
        // shown.
        EXPECT_EQ((GetWindowLongW(control, GWL_STYLE) & WS_VISIBLE) != 0, c.visible);

        // Two kinds do not show the table's text: the port box shows the item at startItem, and a
        // lamp reads as its starting colour.
        const std::string_view text = c.kind == ControlKind::PortBox
                                          ? PortItems()[static_cast<std::size_t>(c.startItem)]
                                      : c.kind == ControlKind::Lamp ? "red"
                                                                    : c.text;
        EXPECT_EQ(ControlText(control), Utf8ToUtf16(text));
        if (c.kind == ControlKind::Edit) {
            EXPECT_EQ(SendMessageW(control, EM_GETLIMITTEXT, 0, 0), c.maxLength);
        }
    }
}

// A move to a screen of 150 %: every edge and font scales by 144 / 96.
TEST_F(WindowTest, ADpiChangeScalesEveryRectangleAndFont)
{
    constexpr UINT dpi = 144;
    // MulDiv rounds to the nearest whole number: 100 becomes 150, and 15 becomes 22.5 and so 23.
    const auto scale = [](int v) { return MulDiv(v, dpi, USER_DEFAULT_SCREEN_DPI); };
    // This size is not exactly 1.5 times the 96 dpi one. The expected rectangles follow from the
    // dpi and the table alone.
    RECT suggested{0, 0, 1400, 1100};
    SendMessageW(Window().Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (const ControlLayout& c : WindowControls) {
        SCOPED_TRACE(std::string(c.name));
        const RECT r = RectInParent(Control(c.name));
        EXPECT_EQ(r.left, scale(c.rect.x));
        EXPECT_EQ(r.top, scale(c.rect.y));
        // The right edge is scaled as an edge, not as left plus a scaled width. With x 1 and width
        // 1 the edges go to 2 and 3, while adding the scaled width of 2 would give 4. Controls
        // that share an edge in the table therefore still meet.
        EXPECT_EQ(r.right, scale(c.rect.x + c.rect.width));
        EXPECT_EQ(r.bottom, scale(c.rect.y + c.rect.height));
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control(c.name), WM_GETFONT, 0, 0)), sizeof(font), &font);
        // A negative lfHeight asks for a character height in pixels; a positive one would mean the
        // cell height, with the internal leading in it.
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
    // The index counts from 0, so 2 is the third item, "com3".
    EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(Displayed(PortControl), u"com3");
}

TEST_F(WindowTest, WindowIsFixedSizeWithCaptionAndMinimiseOnly)
{
    const HWND window = Window().Window();
    RECT client;
    // The table gives the client size; caption and frame come on top of it, so the outer window
    // rectangle would be larger.
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, MainWindow.clientWidth);
    EXPECT_EQ(client.bottom, MainWindow.clientHeight);
    EXPECT_EQ(ControlText(window), Utf8ToUtf16(MainWindow.caption));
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
    for (const UINT dpi : Dpis) {
        SCOPED_TRACE(dpi);
        // GetNextDlgTabItem follows the stacking order of the child windows. Moving controls for a
        // new scale can disturb that order, so the walk is repeated at both scales.
        ScaleTo(window, dpi);
        HWND at = Control(TabOrder.front());
        std::vector<std::string_view> order;
        for (std::size_t i = 0; i < TabOrder.size(); ++i) {
            for (const ControlLayout& c : WindowControls) {
                // A stop on a control outside the table adds no name, so the list would come out
                // too short and the comparison would fail.
                if (Control(c.name) == at)
                    order.push_back(c.name);
            }
            at = GetNextDlgTabItem(window, at, FALSE);
        }
        EXPECT_EQ(order, std::vector<std::string_view>(TabOrder.begin(), TabOrder.end()));
        EXPECT_EQ(at, Control(TabOrder.front())); // and round again
    }
}

TEST_F(WindowTest, FieldsStartAsTheTableSaysAndNothingIsUnsaved)
{
    for (const UINT dpi : Dpis) {
        SCOPED_TRACE(dpi);
        // Rescaling moves controls and changes their fonts, and neither may alter a text or count
        // as the user's edit.
        ScaleTo(Window().Window(), dpi);
        for (const MapField& field : MemoryMap)
            EXPECT_EQ(Displayed(field.control), Utf8ToUtf16(FindControl(field.control)->text)) << field.control;
        EXPECT_FALSE(Model().HasUnsavedEdits());
    }
}

TEST_F(WindowTest, PortBoxHasTheFocusWhenTheWindowOpens)
{
    Window().Display();
    const HWND focus = GetFocus();
    // A combo box hands the focus to the edit inside it, so either window is accepted.
    EXPECT_TRUE(focus == Control(PortControl) || GetParent(focus) == Control(PortControl));
}

TEST_F(WindowTest, EveryCaptionFitsItsControl)
{
    for (const UINT dpi : Dpis) {
        ScaleTo(Window().Window(), dpi);
        for (const ControlLayout& c : WindowControls) {
            // Only kinds with a fixed caption are measured. An edit's text can scroll, so it need
            // not fit.
            const bool captioned = c.kind == ControlKind::Label || c.kind == ControlKind::Button
                                   || c.kind == ControlKind::Panel || c.kind == ControlKind::StatusPanel
                                   || c.kind == ControlKind::GroupBox;
            if (!captioned || c.text.empty())
                continue;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const HWND control = Control(c.name);
            HDC dc = GetDC(control);
            // The font is fetched anew at each scale, because the extent is measured with whatever
            // font the device context holds.
            const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
            const std::wstring text = Wide(Utf8ToUtf16(c.text));
            SIZE extent{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            RECT room;
            GetClientRect(control, &room);
            // A status panel's text starts some way in from the left, and that indent, given at 96
            // dpi, takes from the room.
            if (c.kind == ControlKind::StatusPanel)
                room.left += MulDiv(StatusPanelIndent, static_cast<int>(dpi), 96);
            EXPECT_LE(extent.cx, room.right - room.left);
        }
    }
}

// As in the Linux window, an edit's line of text stands in the middle of
// its box.
TEST_F(WindowTest, EditTextsStandInTheMiddleOfTheirBoxes)
{
    for (const UINT dpi : Dpis) {
        ScaleTo(Window().Window(), dpi);
        for (const ControlLayout& c : WindowControls) {
            if (c.kind != ControlKind::Edit)
                continue;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            const HWND edit = Control(c.name);
            RECT box;
            GetWindowRect(edit, &box);
            RECT line{};
            // EM_GETRECT answers in the edit's client coordinates, while the box is in screen
            // coordinates, so the line is mapped before the two are compared.
            SendMessageW(edit, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&line));
            MapWindowPoints(edit, HWND_DESKTOP, reinterpret_cast<POINT*>(&line), 2);
            const LONG above = line.top - box.top;
            // The line's bottom is its top plus the font's height, since the formatting rectangle
            // may be taller than one line.
            const LONG below = box.bottom - (line.top + LineHeight(edit));
            // An odd remainder cannot be halved: a 16 pixel line in a 21 pixel box leaves 2 above
            // and 3 below.
            EXPECT_LE(std::abs(above - below), 1) << above << " above the line, " << below << " below";
        }
    }
}

// "Tips 1:" reaches up into the row of the group boxes' bottom edges.
TEST_F(WindowTest, HintLinesLeaveTheGroupBoxesBottomEdgesShowing)
{
    // Drawn pixels can be read only from a shown window; this way of showing it does not activate
    // it.
    Window().Display(SW_SHOWNOACTIVATE);
    DrawNow(Window().Window());
    int touching = 0;
    for (const ControlLayout& hint : WindowControls) {
        // A label inside another control has its rectangle in that parent's coordinates, which
        // cannot be compared with those of the main window.
        if (hint.kind != ControlKind::Label || !hint.parent.empty())
            continue;
        for (const ControlLayout& group : WindowControls) {
            const ControlRect& h = hint.rect;
            const ControlRect& g = group.rect;
            // The rectangle's end is exclusive: a box at 100 with height 50 has its last row at
            // 149.
            const int bottom = g.y + g.height - 1;
            const int left = std::max(h.x, g.x);
            const int right = std::min(h.x + h.width, g.x + g.width);
            // What remains is a group box whose last row runs through the label's rows and which
            // shares at least one column with it.
            if (group.kind != ControlKind::GroupBox || bottom < h.y || bottom >= h.y + h.height || left >= right)
                continue;
            SCOPED_TRACE(std::string(hint.name) + " over " + std::string(group.name));
            ++touching;
            // The middle of the shared columns is tested. A label that filled its background would
            // leave the plain face colour there, in place of the box's edge.
            EXPECT_NE(PixelAt(Window().Window(), {(left + right) / 2, bottom}), GetSysColor(COLOR_BTNFACE));
        }
    }
    // Without this count the test would also pass if no label met a group box.
    EXPECT_EQ(touching, 2); // GroupBox6 and GroupBox2 under "Tips 1:"
}

// The separators between a detector's start and end times read "---" at
// every scale, three dashes, not one line.
TEST_F(WindowTest, SeparatorsDrawAsThreeDashes)
{
    Window().Display(SW_SHOWNOACTIVATE);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (const UINT dpi : Dpis) {
        ScaleTo(Window().Window(), dpi);
        DrawNow(Window().Window());
        for (const ControlLayout& c : WindowControls) {
            if (c.text != "---")
                continue;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi) + " dpi");
            RECT label = ClientOnScreen(Control(c.name));
            // PixelAt takes client coordinates of the main window, so the label's rectangle goes
            // from the screen back into them.
            MapWindowPoints(HWND_DESKTOP, Window().Window(), reinterpret_cast<POINT*>(&label), 2);
            int dashes = 0;
            for (LONG y = label.top; y < label.bottom; ++y) {
                int runs = 0;
                bool ink = false;
                for (LONG x = label.left; x < label.right; ++x) {
                    const bool here = PixelAt(Window().Window(), {x, y}) != face;
                    // A run begins where an inked pixel follows a plain one: plain, ink, ink,
                    // plain, ink makes two runs.
                    runs += here && !ink;
                    ink = here;
                }
                // The row with the most runs decides, since rows above and below the dashes have
                // none. Dashes grown together would give 1.
                dashes = std::max(dashes, runs);
            }
            EXPECT_EQ(dashes, 3);
        }
    }
}

} // namespace
