/*
 * One window procedure watches both the combo box and its edit, and turns typing and set text into
 * a single callback. SetItems keeps a copy of the port items, fills the box from it and widens the
 * drop list to the widest row. DrawItem later paints each row from that copy by index, so the copy
 * and the box's strings have to stand in the same order. PlacePortBox keeps no state and works on
 * the window handle alone.
 */
#include "win_port_box.h"

#include "control_text.h"
#include "win_dpi.h"
#include "win_skin.h"
#include "window_layout.h"
#include "windows1252.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace {

// Windows tells subclasses apart by procedure and id together, so removal has to pass the same
// pair as installation.
constexpr UINT_PTR SubclassId = 1;

// Room beside the widest item for the list's scroll bar and margins, and
// before each name, at 96 dpi.
constexpr int ListMargin = 24;
constexpr int ItemIndent = 2;

// Measures in whatever font is selected into `dc`, so the caller selects the box's font first.
int TextWidth(HDC dc, std::u16string_view text)
{
    const std::wstring wide = Wide(text);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return static_cast<int>(extent.cx);
}

} // namespace

WinPortBox::WinPortBox(HWND box, std::function<void()> textChanged)
    : box_(box)
    , textChanged_(std::move(textChanged))
{
    // The subclass carries this object's bare address, so the object must stay in place for as
    // long as the two windows are watched.
    SetWindowSubclass(box_, WatchProc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
    SetWindowSubclass(Edit(), WatchProc, SubclassId, reinterpret_cast<DWORD_PTR>(this));
}

WinPortBox::~WinPortBox()
{
    // If the box is already destroyed, GetComboBoxInfo fails and Edit() gives null, which IsWindow
    // turns away.
    for (const HWND watched : {box_, Edit()}) {
        if (IsWindow(watched))
            RemoveWindowSubclass(watched, WatchProc, SubclassId);
    }
}

// The edit tells the box of typing (EN_CHANGE), and of nothing when its text
// is set (WM_SETTEXT), as a combo box's edit.
LRESULT CALLBACK WinPortBox::WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self)
{
    // A subclass must be gone before its window is. DefSubclassProc below still passes this last
    // message on.
    if (message == WM_NCDESTROY)
        RemoveWindowSubclass(window, WatchProc, SubclassId);
    // The default handling runs first, so the callback finds the new text already in place.
    const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
    if ((message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) || message == WM_SETTEXT)
        reinterpret_cast<WinPortBox*>(self)->textChanged_();
    return result;
}

HWND WinPortBox::EditOf(HWND box)
{
    // A failed call leaves the zeroed structure as it is, and the result is then null.
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(box, &info);
    return info.hwndItem;
}

void WinPortBox::SetItems(const std::vector<kv73::PortItem>& items, UINT dpi, std::u16string_view text)
{
    const int gap = Scaled(kv73::PortDescriptionGap, dpi);
    items_ = items;
    SendMessageW(box_, CB_RESETCONTENT, 0, 0);
    HDC dc = GetDC(box_);
    // A fresh window DC holds the system font, in which the widths would come out wrong for the
    // rows as drawn.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box_, WM_GETFONT, 0, 0)));
    int widest = 0;
    for (const kv73::PortItem& item : items_) {
        const std::wstring name = Wide(item.name);
        SendMessageW(box_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        int width = TextWidth(dc, item.name);
        if (!item.description.empty())
            width += gap + TextWidth(dc, item.description);
        widest = std::max(widest, width);
    }
    SelectObject(dc, old);
    ReleaseDC(box_, dc);
    SendMessageW(box_, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + Scaled(ListMargin, dpi)), 0);
    const std::wstring named = Wide(text);
    // The search ignores letter case and, from -1, covers the whole list: "COM3" selects "com3". A
    // text that names no item leaves the list without a selection.
    const LRESULT selected = SendMessageW(box_, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(named.c_str()));
    if (selected != CB_ERR)
        SendMessageW(box_, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void WinPortBox::DrawItem(const DRAWITEMSTRUCT& item, UINT dpi) const
{
    const bool selected = item.itemState & ODS_SELECTED;
    FillSolid(item.hDC, item.rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // For an empty box Windows passes -1, which as an unsigned number lies beyond the list, so the
    // row gets its background and no text.
    if (item.itemID >= items_.size())
        return;
    const kv73::PortItem& port = items_[item.itemID];
    RECT area = item.rcItem;
    area.left += Scaled(ItemIndent, dpi);
    const COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    DrawTextIn(item.hDC, item.hwndItem, port.name, area, DT_LEFT | DT_VCENTER | DT_SINGLELINE, text);
    if (port.description.empty())
        return;
    // DrawTextIn has put the old font back, so the name's width needs the font selected once more.
    const HGDIOBJ old = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    area.left += TextWidth(item.hDC, port.name) + Scaled(kv73::PortDescriptionGap, dpi);
    SelectObject(item.hDC, old);
    DrawTextIn(item.hDC, item.hwndItem, port.description, area, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
               selected ? text : GetSysColor(COLOR_GRAYTEXT));
}

std::optional<std::u16string> WinPortBox::TakeTypedBeforeList()
{
    std::optional<std::u16string> typed = std::move(typedBeforeList_);
    // A moved-from optional still counts as filled. Without the reset a second call would hand out
    // a leftover text.
    typedBeforeList_.reset();
    return typed;
}

void PlacePortBox(HWND box, const RECT& r, int itemHeight)
{
    const int height = r.bottom - r.top;
    SendMessageW(box, CB_SETITEMHEIGHT, 0, itemHeight);
    // A first try, corrected below by measuring. With `r` 24 high and items of 16, the field gets
    // 18 and the window 24 + 8 * 16 = 152. If the closed box then measures 26, the surplus is 2
    // and the field is set to 16.
    SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6);
    MoveWindow(box, r.left, r.top, r.right - r.left, height + WinPortBox::ListItems * itemHeight, TRUE);
    RECT closed;
    GetWindowRect(box, &closed);
    const int surplus = static_cast<int>(closed.bottom - closed.top) - height;
    if (surplus != 0)
        SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6 - surplus);
}
