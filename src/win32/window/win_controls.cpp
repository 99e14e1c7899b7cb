/*
 * Builds the main window's child controls from the WindowControls table and keeps them in step
 * with the window's dpi. Make turns each table row into a window, and controls_ holds the handles
 * in table order with the progress bar last, so a row's index serves as its handle's index and,
 * added to FirstControlId, as its control id. The constructor creates everything before it sets
 * fonts, positions, stacking and tooltips, since those steps look controls up by name. After a dpi
 * change the fonts, positions, tooltip width and icon are made again from the same table.
 */
#include "win_controls.h"

#include "control_text.h"
#include "form_fields.h"
#include "win_dpi.h"
#include "win_port_box.h"
#include "windows1252.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

using namespace kv73;

namespace {

constexpr UINT_PTR ForwardId = 1;
// The widest tooltip, at 96 dpi; longer lines wrap.
constexpr int TipWidth = 480;

// The Windows class of each kind of control, and its styles.
struct ControlClass {
    ControlKind kind;
    const wchar_t* name;
    DWORD style;
    DWORD exStyle;
};
// Rows are found by kind, so their order is free. WS_EX_CONTROLPARENT on the group box lets Tab
// reach the controls inside it.
constexpr ControlClass ControlClasses[] = {
    {ControlKind::Label, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0},
    {ControlKind::Panel, L"STATIC", SS_OWNERDRAW, 0},
    {ControlKind::Lamp, L"STATIC", SS_OWNERDRAW, 0},
    {ControlKind::StatusPanel, L"STATIC", SS_OWNERDRAW | SS_NOTIFY, 0}, // SS_NOTIFY: the mouse, for its tooltip
    {ControlKind::GroupBox, L"BUTTON", BS_GROUPBOX | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT},
    {ControlKind::Button, L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0},
    {ControlKind::Edit, L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 0},
    {ControlKind::PortBox, L"COMBOBOX",
     CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP, 0},
    {ControlKind::StatusBar, STATUSCLASSNAMEW, CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | WS_CLIPCHILDREN, 0},
};

const ControlClass& ClassOf(ControlKind kind)
{
    // The result is used without a test for the end, so each kind in the layout table needs a row
    // in ControlClasses.
    return *std::find_if(std::begin(ControlClasses), std::end(ControlClasses),
                         [&](const ControlClass& made) { return made.kind == kind; });
}

HFONT MakeFont(const FontSpec& spec, UINT dpi)
{
    LOGFONTW font{};
    // A negative height asks for the size of the characters themselves; a positive one would
    // include the internal leading and give smaller letters.
    font.lfHeight = -Scaled(spec.pixels, dpi);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    // One character less than the field holds, so the zero from `font{}` stays as the closing NUL.
    kv73::Utf16FromUtf8(spec.family).copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

// Group boxes and the status bar are parents of controls: what those
// controls tell their parent goes on to the window.
LRESULT CALLBACK ForwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
        // The window's answer is passed back, because the sender uses it: the WM_CTLCOLOR
        // messages, for one, return the brush to paint with.
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_ERASEBKGND: {
        // The window clips its children, so a group box paints its own inside.
        RECT inside;
        GetClientRect(window, &inside);
        FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        // A subclass has to be taken off before its window is gone; the message still goes on to
        // the control's own procedure below.
        RemoveWindowSubclass(window, ForwardProc, ForwardId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

BOOL CALLBACK FirstIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPWSTR*>(found) = name;
    // FALSE ends the enumeration, so the first icon group found is the one used.
    return FALSE;
}

TTTOOLINFOW Tool(HWND window, HWND tool)
{
    TTTOOLINFOW t{};
    // The size without the structure's last field is taken by both the old and the new common
    // controls; the full size is refused by the old ones.
    t.cbSize = TTTOOLINFOW_V2_SIZE;
    t.hwnd = window;
    // Window and tool handle together are the key by which the tooltip finds a tool, so MakeTips
    // and SetTip both build it here.
    t.uId = reinterpret_cast<UINT_PTR>(tool);
    return t;
}

} // namespace

WinControls::WinControls(HWND window)
    : window_(window)
    , dpi_(GetDpiForWindow(window))
{
    MakeFonts();
    controls_.reserve(WindowControls.size() + 1);
    // Parents have to stand before their children in the table: Make looks the parent up among the
    // controls made so far and gets null for a later one.
    for (std::size_t i = 0; i < WindowControls.size(); ++i)
        controls_.push_back(Make(i));
    MakeProgressBar();
    ApplyFonts();
    Place();
    Stack();
    MakeTips();
    SetIcon();
}

WinControls::~WinControls()
{
    DeleteObject(windowFont_);
    DeleteObject(instructionFont_);
}

HWND WinControls::Make(std::size_t index)
{
    const ControlLayout& row = WindowControls[index];
    const ControlClass& made = ClassOf(row.kind);
    const DWORD style = made.style | WS_CHILD | WS_CLIPSIBLINGS | (row.visible ? WS_VISIBLE : 0);
    const HWND parent = row.parent.empty() ? window_ : Control(row.parent);
    const bool holdsText = row.kind == ControlKind::Edit || row.kind == ControlKind::PortBox;
    const std::wstring text = holdsText ? std::wstring() : kv73::Utf16FromUtf8(row.text);
    const RECT r = Scaled(row.rect, dpi_);
    const HWND control = CreateWindowExW(
        made.exStyle, made.name, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + index)), GetModuleHandleW(nullptr), nullptr);
    // Done before any child exists, so even what a child sends while it is being created, such as
    // an owner-drawn combo box's WM_MEASUREITEM, is passed on.
    if (row.kind == ControlKind::GroupBox || row.kind == ControlKind::StatusBar)
        SetWindowSubclass(control, ForwardProc, ForwardId, 0);
    if (row.kind == ControlKind::Edit)
        SendMessageW(control, EM_SETLIMITTEXT, static_cast<WPARAM>(row.maxLength), 0);
    return control;
}

// Hidden until a transfer reports progress.
void WinControls::MakeProgressBar()
{
    // Made with no size, which Place sets later. Being pushed after all table rows is what lets
    // Control find it as the last element.
    controls_.push_back(
        CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW, 0, 0, 0, 0, Control("MYSbar"),
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + controls_.size())),
                        GetModuleHandleW(nullptr), nullptr));
}

HWND WinControls::Control(std::string_view name) const
{
    // Until MakeProgressBar has run, the last element is a table control, so the size test gives
    // null instead of the wrong handle.
    if (name == ProgressName)
        return controls_.size() > WindowControls.size() ? controls_.back() : nullptr;
    const ControlLayout* row = FindControl(name);
    // An unknown name gets the index one past the end, so it fails the same test as a row whose
    // control is not made yet.
    const auto index = row ? static_cast<std::size_t>(row - WindowControls.data()) : controls_.size();
    return index < controls_.size() ? controls_[index] : nullptr;
}

const ControlLayout* WinControls::RowOf(int id) const
{
    // An id below FirstControlId wraps to a huge index, but the test on id rejects it. The
    // progress bar's id comes right after the table's and gives null, as it has no row.
    const auto index = static_cast<std::size_t>(id - FirstControlId);
    return id >= FirstControlId && index < WindowControls.size() ? &WindowControls[index] : nullptr;
}

SIZE WinControls::WindowSize() const
{
    // The scaled client area at the origin; AdjustWindowRectExForDpi pushes its edges outward by
    // the frame, so left and top turn negative and the differences give the full size.
    RECT frame{0, 0, Scaled(MainWindow.clientWidth, dpi_), Scaled(MainWindow.clientHeight, dpi_)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)), dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void WinControls::ChangeDpi(UINT dpi)
{
    dpi_ = dpi;
    // MakeFonts deletes the fonts the controls are still using, so ApplyFonts has to follow at
    // once to give them the new ones.
    MakeFonts();
    ApplyFonts();
    Place();
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scaled(TipWidth, dpi_));
    SetIcon();
}

void WinControls::MakeFonts()
{
    DeleteObject(windowFont_);
    DeleteObject(instructionFont_);
    windowFont_ = MakeFont(FontOf(FontRole::Window), dpi_);
    instructionFont_ = MakeFont(FontOf(FontRole::Instruction), dpi_);
}

void WinControls::ApplyFonts()
{
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        // The index test keeps the progress bar, which has no row, from reading past the table; it
        // gets the window font.
        const bool instruction = i < WindowControls.size() && WindowControls[i].font == FontRole::Instruction;
        SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(instruction ? instructionFont_ : windowFont_),
                     TRUE);
    }
    // In the constructor this runs before the tooltip exists, and MakeTips then sets the font
    // itself.
    if (tips_)
        SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), TRUE);
}

void WinControls::Place()
{
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        const ControlLayout& row = WindowControls[i];
        const RECT r = Scaled(row.rect, dpi_);
        if (row.kind == ControlKind::PortBox)
            PlacePortBox(controls_[i], r, Scaled(WinPortBox::ItemHeight, dpi_));
        else
            MoveWindow(controls_[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    const RECT panel = Scaled(FindControl(MessagePanel)->rect, dpi_);
    const int width = Scaled(ProgressWidth, dpi_);
    const int height = Scaled(ProgressHeight, dpi_);
    // Right-aligned less the margin and centred from top to bottom: in a panel 20 high, a bar 12
    // high starts 4 below the panel's top. The bar is a child of the status bar, so the panel's
    // rectangle has to be measured from there too.
    MoveWindow(Control(ProgressName), panel.right - Scaled(ProgressRightMargin, dpi_) - width,
               panel.top + (panel.bottom - panel.top - height) / 2, width, height, TRUE);
}

// Tab follows the order of each parent's children. Lamps and the progress
// bar lie over the status bar's panels, and the hint lines under the group
// boxes, whose bottom edges "Tips 1:" touches.
void WinControls::Stack()
{
    std::vector<HWND> placed;
    for (const std::string_view name : TabOrder) {
        std::vector<HWND> chain;
        // Collects the control and its parents below the window, outermost first, so a group box
        // takes its place in the order when its first control comes up.
        for (HWND w = Control(name); w && w != window_; w = GetParent(w))
            chain.insert(chain.begin(), w);
        for (const HWND w : chain) {
            if (std::find(placed.begin(), placed.end(), w) != placed.end())
                continue;
            // Each window goes beneath those placed before it, so the first one ends up highest
            // and Tab, which walks from the top down, meets them in this order. Moving one twice
            // would spoil that, hence the `placed` list.
            SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            placed.push_back(w);
        }
    }
    for (const std::string_view name : {std::string_view("s_com"), std::string_view("s_status"), ProgressName})
        SetWindowPos(Control(name), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Runs last, because a label sent to the bottom any earlier would be left above the windows
    // sent there after it.
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        if (WindowControls[i].kind == ControlKind::Label && WindowControls[i].parent.empty())
            SetWindowPos(controls_[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
}

void WinControls::MakeTips()
{
    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                            0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tips_, TTM_SETMAXTIPWIDTH, 0, Scaled(TipWidth, dpi_));
    SendMessageW(tips_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), TRUE);
    const HWND box = Control(PortControl);
    for (const HWND tool : {Control(MessagePanel), box, WinPortBox::EditOf(box)}) {
        TTTOOLINFOW t = Tool(window_, tool);
        // TTF_IDISHWND says that the tool is a window, and TTF_SUBCLASS lets the tooltip watch
        // that window's mouse itself, so no messages need relaying.
        t.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        t.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&t));
    }
}

void WinControls::SetTip(HWND tool, std::u16string_view text)
{
    std::wstring wide = Wide(text);
    TTTOOLINFOW t = Tool(window_, tool);
    t.lpszText = wide.data();
    SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&t));
}

void WinControls::SetIcon()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    LPWSTR name = nullptr;
    EnumResourceNamesW(instance, RT_GROUP_ICON, FirstIconGroup, reinterpret_cast<LONG_PTR>(&name));
    if (!name)
        return;
    for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = GetSystemMetricsForDpi(metric, dpi_);
        // LR_SHARED leaves the icon in the system's ownership, so nothing here destroys it, not
        // even when a dpi change sets another.
        if (HANDLE icon = LoadImageW(instance, name, IMAGE_ICON, size, size, LR_SHARED))
            SendMessageW(window_, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
    }
}
