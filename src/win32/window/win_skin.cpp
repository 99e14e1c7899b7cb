/*
 * Each owner-drawn control is painted in layers: a background over its whole rectangle, then the
 * frame or shape, then any text through DrawTextIn. Fills and outlines use the stock DC brush and
 * DC pen, recoloured before use, so no brush or pen is created here that would have to be freed.
 * Fonts, brushes and pens selected into the caller's DC are put back afterwards. ColourStatic
 * paints nothing: it sets colours in the DC and answers with a brush for Windows to paint with.
 */
#include "win_skin.h"

#include "control_text.h"
#include "skin_colours.h"
#include "windows1252.h"

#include <algorithm>
#include <string>

using namespace kv73;

namespace {

// FrameRect draws a border one unit wide just inside the rectangle, so it has to come after the
// fill that it lies on.
void Frame(HDC dc, const RECT& rect, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// GradientFill takes 16 bits a channel, so each 8-bit value moves to the high byte: 0x80 becomes
// 0x8000.
TRIVERTEX Vertex(LONG x, LONG y, COLORREF colour)
{
    return {x,
            y,
            static_cast<COLOR16>(GetRValue(colour) << 8),
            static_cast<COLOR16>(GetGValue(colour) << 8),
            static_cast<COLOR16>(GetBValue(colour) << 8),
            0};
}

// "---", the separator between a detector's start and end times.
bool IsDashRun(std::string_view text)
{
    // all_of is true for an empty range, so an empty text needs its own test.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '-'; });
}

} // namespace

void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The font is restored on return, but the transparent background mode and the text colour stay set
// in `dc`. `rect` is a copy because DrawTextW takes it by a writable pointer.
void DrawTextIn(HDC dc, HWND control, std::u16string_view text, RECT rect, UINT format, COLORREF colour)
{
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    const std::wstring wide = Wide(text);
    // DT_NOPREFIX keeps an "&" in the text as a character; otherwise it would vanish and underline
    // the next one.
    DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, format | DT_NOPREFIX);
    SelectObject(dc, old);
}

void DrawPanel(const DRAWITEMSTRUCT& item, std::u16string_view text, TextColour colour)
{
    FillSolid(item.hDC, item.rcItem, SkinPanelBack);
    Frame(item.hDC, item.rcItem, SkinPanelFrame);
    // A colour other than Red gets the system's window text colour.
    DrawTextIn(item.hDC, item.hwndItem, text, item.rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
               colour == TextColour::Red ? LampRed : GetSysColor(COLOR_WINDOWTEXT));
}

// Sunken: shadow above and left, light below and right.
void DrawStatusPanel(const DRAWITEMSTRUCT& item, std::u16string_view text, int indent)
{
    const RECT& r = item.rcItem;
    FillSolid(item.hDC, r, GetSysColor(COLOR_BTNFACE));
    FillSolid(item.hDC, {r.left, r.top, r.right, r.top + 1}, SkinStatusShadow);
    FillSolid(item.hDC, {r.left, r.top, r.left + 1, r.bottom}, SkinStatusShadow);
    // The light edges are drawn last and so own the two shared corners, bottom left and top right.
    FillSolid(item.hDC, {r.left, r.bottom - 1, r.right, r.bottom}, SkinStatusLight);
    FillSolid(item.hDC, {r.right - 1, r.top, r.right, r.bottom}, SkinStatusLight);
    RECT inside = r;
    inside.left += indent;
    DrawTextIn(item.hDC, item.hwndItem, text, inside, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
               GetSysColor(COLOR_WINDOWTEXT));
}

void DrawLamp(const DRAWITEMSTRUCT& item, LampColour colour)
{
    const COLORREF fill = colour == LampColour::Green ? LampGreen : LampRed;
    // The ellipse leaves the rectangle's corners bare, so they are filled with the dialog's face
    // colour first.
    FillSolid(item.hDC, item.rcItem, GetSysColor(COLOR_BTNFACE));
    const HGDIOBJ oldBrush = SelectObject(item.hDC, GetStockObject(DC_BRUSH));
    const HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(DC_PEN));
    SetDCBrushColor(item.hDC, fill);
    // Pen and brush share one colour, so the lamp shows no outline.
    SetDCPenColor(item.hDC, fill);
    Ellipse(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
}

void DrawProgress(const DRAWITEMSTRUCT& item, const TransferProgress& progress)
{
    const RECT& r = item.rcItem;
    FillSolid(item.hDC, r, RGB(255, 255, 255));
    // A total of zero has no fraction to show, and std::clamp needs its upper bound to be no less
    // than 0. In a control 102 wide, 30 of 120 fills 100 * 30 / 120 = 25 pixels. The clamp keeps
    // the bar inside the frame, while the text below prints `done` as reported.
    if (progress.total > 0) {
        const int filled = MulDiv(r.right - r.left - 2, std::clamp(progress.done, 0, progress.total), progress.total);
        FillSolid(item.hDC, {r.left + 1, r.top + 1, r.left + 1 + filled, r.bottom - 1}, SkinProgressChunk);
    }
    Frame(item.hDC, r, SkinStatusShadow);
    const std::u16string text = Utf8ToUtf16(std::to_string(progress.done) + " of " + std::to_string(progress.total));
    DrawTextIn(item.hDC, item.hwndItem, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, SkinButtonText);
}

void DrawButton(const DRAWITEMSTRUCT& item, std::u16string_view text, int corner)
{
    const RECT& r = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool focused = item.itemState & ODS_FOCUS;
    FillSolid(item.hDC, r, GetSysColor(COLOR_BTNFACE));
    if (pressed) {
        FillSolid(item.hDC, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, SkinButtonPressed);
    } else {
        // The two vertices are opposite corners of the area inside the frame, and `whole` names
        // them by index. The colour runs from the first to the second, top to bottom.
        TRIVERTEX ends[2] = {Vertex(r.left + 1, r.top + 1, SkinButtonTop),
                             Vertex(r.right - 1, r.bottom - 1, SkinButtonBottom)};
        GRADIENT_RECT whole{0, 1};
        GradientFill(item.hDC, ends, 2, &whole, 1, GRADIENT_FILL_RECT_V);
    }
    // The hollow brush lets RoundRect draw its outline without covering the fill beneath.
    const HGDIOBJ oldBrush = SelectObject(item.hDC, GetStockObject(NULL_BRUSH));
    const HGDIOBJ oldPen = SelectObject(item.hDC, GetStockObject(DC_PEN));
    SetDCPenColor(item.hDC, focused ? SkinFocusFrame : SkinButtonFrame);
    RoundRect(item.hDC, r.left, r.top, r.right, r.bottom, corner, corner);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
    RECT caption = r;
    // The caption moves one pixel right and down while the button is held.
    if (pressed)
        OffsetRect(&caption, 1, 1);
    DrawTextIn(item.hDC, item.hwndItem, text, caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE, SkinButtonText);
    // Windows sets ODS_NOFOCUSRECT while keyboard cues are hidden. The frame colour above shows
    // the focus even then.
    if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT dots = r;
        // Negative amounts shrink the rectangle: a corner of 6 moves the dots 3 pixels in on each
        // side.
        InflateRect(&dots, -corner / 2, -corner / 2);
        DrawFocusRect(item.hDC, &dots);
    }
}

// The returned brush belongs to the system and must not be deleted. The text background is set to
// the same colour, so no box shows behind the letters. A run of dashes gets extra space after each
// character: at 144 dpi that is 2 * 144 / 96 - 1 = 2 pixels.
LRESULT ColourStatic(HDC dc, const ControlLayout* row, UINT dpi)
{
    const bool group = row && row->kind == ControlKind::GroupBox;
    SetTextColor(dc, group ? SkinGroupTitle : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // Above 8 points the window's bitmap face draws a dash across its whole
    // cell, so that "---" would read as one long line.
    if (row && dpi > USER_DEFAULT_SCREEN_DPI && IsDashRun(row->text))
        SetTextCharacterExtra(dc, MulDiv(2, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI) - 1);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}
