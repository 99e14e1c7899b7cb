#include "win_frm_mset.h"

#include "edit_rules.h"
#include "field_rules.h"
#include "host_texts.h"
#include "memory_map.h"
#include "profile.h"
#include "question_box.h"
#include "skin_colours.h"
#include "win_edit.h"
#include "win_text.h"
#include "window_layout.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <cwctype>

using namespace kv73;

namespace {

constexpr wchar_t WindowClass[] = L"kv73.frm_mset";
constexpr wchar_t MessageCaption[] = L"Information";
// The file type of the profile dialogs: its name, then its pattern.
constexpr wchar_t ProfileFilter[] = L"Settings file(*.sf)\0*.sf\0";
constexpr wchar_t ProfileSuffix[] = L"sf";
constexpr UINT_PTR ForwardId = 1;
constexpr UINT PortTipMessage = WM_APP + 1;
constexpr UINT PortRestoreMessage = WM_APP + 2;

// The port list: the height of an item, and how many items it shows.
constexpr int PortItemHeight = 16;
constexpr int PortListItems = 8;
constexpr int TipWidth = 480;

bool HoldsText(ControlKind kind)
{
    return kind == ControlKind::Edit || kind == ControlKind::PortBox;
}

// The device a port name opens: "com1" to "com255" in any letter case open
// \\.\COMn, so that ports from COM10 up work too; any other name as it stands.
std::wstring PortDevicePath(std::wstring_view name)
{
    const bool com = name.size() > 3 && std::towlower(name[0]) == L'c' && std::towlower(name[1]) == L'o'
                     && std::towlower(name[2]) == L'm'
                     && std::all_of(name.begin() + 3, name.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
    return com ? L"\\\\.\\COM" + std::wstring(name.substr(3)) : std::wstring(name);
}

bool SameName(std::wstring_view a, std::wstring_view b)
{
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE)
           == CSTR_EQUAL;
}

HFONT MakeFont(const FontSpec& spec, UINT dpi)
{
    LOGFONTW font{};
    font.lfHeight = -MulDiv(spec.pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    const std::wstring family = Utf16FromUtf8(spec.family);
    family.copy(font.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&font);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void Frame(HDC dc, const RECT& rect, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    FrameRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

void DrawTextIn(HDC dc, HWND control, const std::wstring& text, RECT rect, UINT format, COLORREF colour)
{
    const auto old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
    SelectObject(dc, old);
}

COMBOBOXINFO ComboInfo(HWND box)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    GetComboBoxInfo(box, &info);
    return info;
}

BOOL CALLBACK FirstIconGroup(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found)
{
    *reinterpret_cast<LPWSTR*>(found) = name;
    return FALSE;
}

} // namespace

std::optional<std::wstring> ProfileArgument(const std::vector<std::wstring>& arguments)
{
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].starts_with(L'-'))
            return arguments[i];
    }
    return std::nullopt;
}

std::vector<std::wstring> CommandLineArguments()
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments(words, words + (words ? count : 0));
    LocalFree(words);
    return arguments;
}

// ---- The window and its controls ------------------------------------------

Tfrm_mset::Tfrm_mset()
{
    Drive(engine_);
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = WindowClass;
    RegisterClassExW(&windowClass);

    INITCOMMONCONTROLSEX common{};
    common.dwSize = sizeof(common);
    common.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&common);

    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, Utf16FromUtf8(MainWindow.caption).c_str(),
                              WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, CW_USEDEFAULT,
                              CW_USEDEFAULT, MainWindow.clientWidth, MainWindow.clientHeight, nullptr, nullptr,
                              instance, this);
    dpi_ = GetDpiForWindow(window_);
    MakeFonts();
    CreateControls();
    SetUpTooltips();
    SetIcon();

    const SIZE size = WindowSize();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    savedTexts_ = SettingTexts();
}

Tfrm_mset::~Tfrm_mset()
{
    if (IsWindow(window_))
        DestroyWindow(window_);
    DeleteObject(windowFont_);
    DeleteObject(instructionFont_);
}

int Tfrm_mset::Scale(int pixels) const
{
    return MulDiv(pixels, static_cast<int>(dpi_), USER_DEFAULT_SCREEN_DPI);
}

// Edges are scaled, not sizes, so that controls that touch at 96 dpi touch
// at every scale.
RECT Tfrm_mset::Scaled(int x, int y, int width, int height) const
{
    return {Scale(x), Scale(y), Scale(x + width), Scale(y + height)};
}

SIZE Tfrm_mset::WindowSize() const
{
    RECT frame{0, 0, Scale(MainWindow.clientWidth), Scale(MainWindow.clientHeight)};
    AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(window_, GWL_EXSTYLE)), dpi_);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void Tfrm_mset::MakeFonts()
{
    DeleteObject(windowFont_);
    DeleteObject(instructionFont_);
    windowFont_ = MakeFont(FontOf(FontRole::Window), dpi_);
    instructionFont_ = MakeFont(FontOf(FontRole::Instruction), dpi_);
}

void Tfrm_mset::ApplyFonts()
{
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        const bool instruction = i < WindowControls.size() && WindowControls[i].font == FontRole::Instruction;
        SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(instruction ? instructionFont_ : windowFont_),
                     TRUE);
    }
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), TRUE);
}

HWND Tfrm_mset::CreateControl(std::size_t index)
{
    const ControlLayout& c = WindowControls[index];
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS | (c.visible ? WS_VISIBLE : 0);
    DWORD exStyle = 0;
    switch (c.kind) {
    case ControlKind::Label:
        style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;
        break;
    case ControlKind::Panel:
    case ControlKind::Lamp:
        style |= SS_OWNERDRAW;
        break;
    case ControlKind::StatusPanel:
        style |= SS_OWNERDRAW | SS_NOTIFY; // SS_NOTIFY: the panel sees the mouse, for its tooltip
        break;
    case ControlKind::GroupBox:
        windowClass = L"BUTTON";
        style |= BS_GROUPBOX | WS_CLIPCHILDREN;
        exStyle = WS_EX_CONTROLPARENT;
        break;
    case ControlKind::Button:
        windowClass = L"BUTTON";
        style |= BS_OWNERDRAW | WS_TABSTOP;
        break;
    case ControlKind::Edit:
        windowClass = L"EDIT";
        style |= ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER;
        break;
    case ControlKind::PortBox:
        windowClass = L"COMBOBOX";
        style |= CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL | WS_TABSTOP;
        break;
    case ControlKind::StatusBar:
        windowClass = STATUSCLASSNAMEW;
        style |= CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER | WS_CLIPCHILDREN;
        break;
    }
    const HWND parent = c.parent.empty() ? window_ : Control(c.parent);
    const std::wstring text = c.kind == ControlKind::PortBox ? L"" : Utf16FromUtf8(c.text);
    const RECT r = Scaled(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
    const HWND control = CreateWindowExW(
        exStyle, windowClass, text.c_str(), style, r.left, r.top, r.right - r.left, r.bottom - r.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + index)), GetModuleHandleW(nullptr), nullptr);
    if (c.kind == ControlKind::GroupBox || c.kind == ControlKind::StatusBar)
        SetWindowSubclass(control, ForwardProc, ForwardId, 0);
    return control;
}

void Tfrm_mset::CreateControls()
{
    controls_.reserve(WindowControls.size() + 1);
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        const ControlLayout& c = WindowControls[i];
        const HWND control = CreateControl(i);
        controls_.push_back(control);
        if (c.kind == ControlKind::Edit) {
            SendMessageW(control, EM_SETLIMITTEXT, static_cast<WPARAM>(c.maxLength), 0);
            const MapField* field = FindField(c.name);
            InstallEditGuards(control, field && field->width != SmsWidth, true);
        } else if (c.kind == ControlKind::PortBox) {
            for (const std::string_view item : PortItems())
                SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16FromUtf8(item).c_str()));
            SendMessageW(control, CB_SETCURSEL, static_cast<WPARAM>(c.startItem), 0);
            InstallEditGuards(ComboInfo(control).hwndItem, false, false);
        } else if (c.kind == ControlKind::Lamp) {
            SetPropW(control, LampProperty, reinterpret_cast<HANDLE>(1));
        }
    }
    // The progress bar, hidden until a transfer reports progress.
    const HWND bar = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_CLIPSIBLINGS | SS_OWNERDRAW, 0, 0, 0, 0,
                                     Control("MYSbar"),
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + controls_.size())),
                                     GetModuleHandleW(nullptr), nullptr);
    controls_.push_back(bar);
    ApplyFonts();
    PlaceControls();
    OrderTabStops();
    UpdatePortTip();
}

void Tfrm_mset::PlaceControls()
{
    for (std::size_t i = 0; i < WindowControls.size(); ++i) {
        const ControlLayout& c = WindowControls[i];
        const RECT r = Scaled(c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        if (c.kind != ControlKind::PortBox) {
            MoveWindow(controls_[i], r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
            continue;
        }
        // A combo box's window reaches down over its list; its closed height
        // follows the selection field's item height.
        const HWND box = controls_[i];
        SendMessageW(box, CB_SETITEMHEIGHT, 0, Scale(PortItemHeight));
        SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), r.bottom - r.top - 6);
        MoveWindow(box, r.left, r.top, r.right - r.left, r.bottom - r.top + PortListItems * Scale(PortItemHeight),
                   TRUE);
        RECT closed;
        GetWindowRect(box, &closed);
        const int surplus = static_cast<int>(closed.bottom - closed.top) - static_cast<int>(r.bottom - r.top);
        if (surplus != 0)
            SendMessageW(box, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), r.bottom - r.top - 6 - surplus);
    }
    const ControlLayout& panel = *FindControl("MYSbar_panel5");
    const RECT p = Scaled(panel.rect.x, panel.rect.y, panel.rect.width, panel.rect.height);
    const int width = Scale(ProgressWidth);
    const int height = Scale(ProgressHeight);
    MoveWindow(controls_.back(), p.right - Scale(ProgressRightMargin) - width, p.top + (p.bottom - p.top - height) / 2,
               width, height, TRUE);
    // Lamps and the progress bar lie over the panels.
    for (const std::string_view name : {std::string_view("s_com"), std::string_view("s_status"), ProgressName})
        SetWindowPos(Control(name), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The Tab key follows the z-order of each parent's children, group boxes
// taking the turn of their first control.
void Tfrm_mset::OrderTabStops()
{
    std::vector<HWND> placed;
    for (const std::string_view name : TabOrder) {
        std::vector<HWND> chain;
        for (HWND w = Control(name); w && w != window_; w = GetParent(w))
            chain.insert(chain.begin(), w);
        for (const HWND w : chain) {
            if (std::find(placed.begin(), placed.end(), w) != placed.end())
                continue;
            SetWindowPos(w, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            placed.push_back(w);
        }
    }
}

void Tfrm_mset::SetUpTooltips()
{
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                               0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scale(TipWidth));
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), TRUE);
    const std::array<HWND, 3> tools{Control("MYSbar_panel5"), Control(PortControl),
                                    ComboInfo(Control(PortControl)).hwndItem};
    for (const HWND tool : tools) {
        TTTOOLINFOW t{};
        t.cbSize = TTTOOLINFOW_V2_SIZE;
        t.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        t.hwnd = window_;
        t.uId = reinterpret_cast<UINT_PTR>(tool);
        t.lpszText = const_cast<wchar_t*>(L"");
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&t));
    }
    UpdatePortTip();
}

void Tfrm_mset::SetIcon()
{
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    LPWSTR name = nullptr;
    EnumResourceNamesW(instance, RT_GROUP_ICON, FirstIconGroup, reinterpret_cast<LONG_PTR>(&name));
    if (!name)
        return;
    for (const auto& [which, metric] : {std::pair{ICON_BIG, SM_CXICON}, std::pair{ICON_SMALL, SM_CXSMICON}}) {
        const int size = GetSystemMetricsForDpi(metric, dpi_);
        if (HANDLE icon = LoadImageW(instance, name, IMAGE_ICON, size, size, LR_SHARED))
            SendMessageW(window_, WM_SETICON, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(icon));
    }
}

HWND Tfrm_mset::Control(std::string_view name) const
{
    if (name == ProgressName)
        return controls_.size() > WindowControls.size() ? controls_.back() : nullptr;
    for (std::size_t i = 0; i < controls_.size() && i < WindowControls.size(); ++i) {
        if (WindowControls[i].name == name)
            return controls_[i];
    }
    return nullptr;
}

void Tfrm_mset::Show(int showCommand)
{
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    SetFocus(Control(TabOrder.front()));
}

int Tfrm_mset::Run()
{
    quitOnDestroy_ = true;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// ---- Messages -------------------------------------------------------------

LRESULT CALLBACK Tfrm_mset::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Tfrm_mset*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Tfrm_mset*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->Handle(message, wParam, lParam);
}

// Group boxes and the status bar are parents of controls: what those
// controls tell their parent goes on to the window.
LRESULT CALLBACK Tfrm_mset::ForwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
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
        return SendMessageW(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_ERASEBKGND: {
        // The window clips its children, so a group box paints its own inside.
        RECT inside;
        GetClientRect(window, &inside);
        FillRect(reinterpret_cast<HDC>(wParam), &inside, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    case WM_NCDESTROY:
        RemoveWindowSubclass(window, ForwardProc, ForwardId);
        break;
    default:
        break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT Tfrm_mset::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        OnCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_DRAWITEM:
        DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_MEASUREITEM:
        MeasureItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return ColourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case PortTipMessage:
        UpdatePortTip();
        return 0;
    case PortRestoreMessage:
        if (typedBeforeList_) {
            SetWindowTextW(Control(PortControl), typedBeforeList_->c_str());
            typedBeforeList_.reset();
        }
        UpdatePortTip();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_ = GetFocus();
        } else if (focus_ && IsChild(window_, focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case WM_CLOSE:
        if (ConfirmDiscard())
            DestroyWindow(window_);
        return 0;
    case WM_DESTROY:
        if (quitOnDestroy_)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void Tfrm_mset::OnCommand(int id, int code, HWND from)
{
    const auto index = static_cast<std::size_t>(id - FirstControlId);
    if (id < FirstControlId || index >= WindowControls.size() || from != controls_[index])
        return;
    const ControlLayout& c = WindowControls[index];
    TransferEngine& e = Engine();
    if (c.kind == ControlKind::Edit && code == EN_CHANGE) {
        OnEditChange(index);
    } else if (c.kind == ControlKind::PortBox) {
        if (code == CBN_DROPDOWN)
            RefreshFoundPorts();
        // The list selects the item that the typed text begins, and shows it
        // in the box; a list closed without a choice leaves the typed text.
        if (code == CBN_SELENDOK)
            typedBeforeList_.reset();
        if (code == CBN_SELENDCANCEL)
            PostMessageW(window_, PortRestoreMessage, 0, 0);
        if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE || code == CBN_CLOSEUP)
            PostMessageW(window_, PortTipMessage, 0, 0); // once the box has set its text
    } else if (c.kind == ControlKind::Button && code == BN_CLICKED) {
        if (c.name == "btn_down")
            e.btn_downClick();
        else if (c.name == "btn_load") {
            if (ConfirmDiscard())
                e.btn_loadClick();
        } else if (c.name == "btn_stop")
            e.btn_stopClick();
        else if (c.name == "btn_openc")
            e.btn_opencClick();
        else if (c.name == "btn_closec")
            e.btn_closecClick();
        else if (c.name == "btn_save")
            btn_saveClick();
        else if (c.name == "btn_read")
            btn_readClick();
    }
}

// The range clamps: setting the text runs this again at once; the nested run
// finds its own result and sets nothing.
void Tfrm_mset::OnEditChange(std::size_t index)
{
    const MapField* field = FindField(WindowControls[index].name);
    if (!field || field->kind != FieldKind::Byte)
        return;
    const HWND edit = controls_[index];
    const std::string text = Cp1252FromUtf16(WindowText(edit));
    const std::string clamped = ClampedText(text, field->upperBound);
    if (clamped == text)
        return;
    SetWindowTextW(edit, Utf16FromCp1252(clamped).c_str());
    SendMessageW(edit, EM_SETSEL, clamped.size(), static_cast<LPARAM>(clamped.size()));
}

void Tfrm_mset::OnDpiChanged(UINT dpi, const RECT& suggested)
{
    dpi_ = dpi;
    MakeFonts();
    ApplyFonts();
    PlaceControls();
    SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, Scale(TipWidth));
    SetIcon();
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

LRESULT Tfrm_mset::ColourStatic(HDC dc, HWND control)
{
    const auto index = static_cast<std::size_t>(GetDlgCtrlID(control) - FirstControlId);
    const bool group = index < WindowControls.size() && WindowControls[index].kind == ControlKind::GroupBox;
    SetTextColor(dc, group ? SkinGroupTitle : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// ---- Drawing --------------------------------------------------------------

void Tfrm_mset::MeasureItem(MEASUREITEMSTRUCT& item) const
{
    item.itemHeight = static_cast<UINT>(Scale(PortItemHeight));
}

void Tfrm_mset::DrawItem(const DRAWITEMSTRUCT& item)
{
    const auto index = static_cast<std::size_t>(item.CtlID - FirstControlId);
    if (index >= WindowControls.size()) {
        DrawProgress(item);
        return;
    }
    switch (WindowControls[index].kind) {
    case ControlKind::Panel:
        DrawPanel(item, index);
        break;
    case ControlKind::StatusPanel:
        DrawStatusPanel(item);
        break;
    case ControlKind::Lamp:
        DrawLamp(item);
        break;
    case ControlKind::PortBox:
        DrawPortItem(item);
        break;
    case ControlKind::Button:
        DrawButton(item);
        break;
    default:
        break;
    }
}

void Tfrm_mset::DrawPanel(const DRAWITEMSTRUCT& item, std::size_t index) const
{
    FillSolid(item.hDC, item.rcItem, SkinPanelBack);
    Frame(item.hDC, item.rcItem, SkinPanelFrame);
    const COLORREF colour = WindowControls[index].colour == TextColour::Red ? LampRed : GetSysColor(COLOR_WINDOWTEXT);
    DrawTextIn(item.hDC, item.hwndItem, WindowText(item.hwndItem), item.rcItem, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
               colour);
}

// Sunken: shadow above and left, light below and right.
void Tfrm_mset::DrawStatusPanel(const DRAWITEMSTRUCT& item) const
{
    const RECT& r = item.rcItem;
    FillSolid(item.hDC, r, GetSysColor(COLOR_BTNFACE));
    FillSolid(item.hDC, {r.left, r.top, r.right, r.top + 1}, SkinStatusShadow);
    FillSolid(item.hDC, {r.left, r.top, r.left + 1, r.bottom}, SkinStatusShadow);
    FillSolid(item.hDC, {r.left, r.bottom - 1, r.right, r.bottom}, SkinStatusLight);
    FillSolid(item.hDC, {r.right - 1, r.top, r.right, r.bottom}, SkinStatusLight);
    RECT text = r;
    text.left += Scale(StatusPanelIndent);
    DrawTextIn(item.hDC, item.hwndItem, WindowText(item.hwndItem), text, DT_LEFT | DT_VCENTER | DT_SINGLELINE,
               GetSysColor(COLOR_WINDOWTEXT));
}

void Tfrm_mset::DrawLamp(const DRAWITEMSTRUCT& item) const
{
    const bool green = reinterpret_cast<INT_PTR>(GetPropW(item.hwndItem, LampProperty)) == 2;
    FillSolid(item.hDC, item.rcItem, GetSysColor(COLOR_BTNFACE));
    const auto oldBrush = SelectObject(item.hDC, GetStockObject(DC_BRUSH));
    const auto oldPen = SelectObject(item.hDC, GetStockObject(DC_PEN));
    SetDCBrushColor(item.hDC, green ? LampGreen : LampRed);
    SetDCPenColor(item.hDC, green ? LampGreen : LampRed);
    Ellipse(item.hDC, item.rcItem.left, item.rcItem.top, item.rcItem.right, item.rcItem.bottom);
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
}

void Tfrm_mset::DrawProgress(const DRAWITEMSTRUCT& item) const
{
    const RECT& r = item.rcItem;
    FillSolid(item.hDC, r, RGB(255, 255, 255));
    const std::wstring text = WindowText(item.hwndItem);
    const auto of = text.find(L" of ");
    if (of != std::wstring::npos) {
        const int done = _wtoi(text.c_str());
        const int total = _wtoi(text.c_str() + of + 4);
        if (total > 0)
            FillSolid(item.hDC,
                      {r.left + 1, r.top + 1, r.left + 1 + MulDiv(r.right - r.left - 2, done, total), r.bottom - 1},
                      SkinProgressChunk);
    }
    Frame(item.hDC, r, SkinStatusShadow);
    DrawTextIn(item.hDC, item.hwndItem, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, SkinButtonText);
}

void Tfrm_mset::DrawPortItem(const DRAWITEMSTRUCT& item) const
{
    const bool selected = item.itemState & ODS_SELECTED;
    FillSolid(item.hDC, item.rcItem, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    if (item.itemID == static_cast<UINT>(-1))
        return;
    std::wstring text(static_cast<std::size_t>(SendMessageW(item.hwndItem, CB_GETLBTEXTLEN, item.itemID, 0)) + 1,
                      L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(item.hwndItem, CB_GETLBTEXT, item.itemID, reinterpret_cast<LPARAM>(text.data()))));
    RECT area = item.rcItem;
    area.left += Scale(2);
    const COLORREF colour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    DrawTextIn(item.hDC, item.hwndItem, text, area, DT_LEFT | DT_VCENTER | DT_SINGLELINE, colour);
    const std::size_t found = item.itemID - PortItems().size();
    if (item.itemID < PortItems().size() || found >= portDescriptions_.size())
        return;
    const auto old = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)));
    SIZE extent{};
    GetTextExtentPoint32W(item.hDC, text.c_str(), static_cast<int>(text.size()), &extent);
    SelectObject(item.hDC, old);
    area.left += extent.cx + Scale(PortDescriptionGap);
    DrawTextIn(item.hDC, item.hwndItem, portDescriptions_[found], area,
               DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
               selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : GetSysColor(COLOR_GRAYTEXT));
}

// The skin's button: a light gradient in a grey-blue frame.
void Tfrm_mset::DrawButton(const DRAWITEMSTRUCT& item) const
{
    const RECT& r = item.rcItem;
    const bool pressed = item.itemState & ODS_SELECTED;
    const bool focused = item.itemState & ODS_FOCUS;
    FillSolid(item.hDC, r, GetSysColor(COLOR_BTNFACE));
    if (pressed) {
        FillSolid(item.hDC, {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, SkinButtonPressed);
    } else {
        TRIVERTEX ends[2] = {{r.left + 1, r.top + 1, static_cast<COLOR16>(GetRValue(SkinButtonTop) << 8),
                              static_cast<COLOR16>(GetGValue(SkinButtonTop) << 8),
                              static_cast<COLOR16>(GetBValue(SkinButtonTop) << 8), 0},
                             {r.right - 1, r.bottom - 1, static_cast<COLOR16>(GetRValue(SkinButtonBottom) << 8),
                              static_cast<COLOR16>(GetGValue(SkinButtonBottom) << 8),
                              static_cast<COLOR16>(GetBValue(SkinButtonBottom) << 8), 0}};
        GRADIENT_RECT whole{0, 1};
        GradientFill(item.hDC, ends, 2, &whole, 1, GRADIENT_FILL_RECT_V);
    }
    const auto oldBrush = SelectObject(item.hDC, GetStockObject(NULL_BRUSH));
    const auto oldPen = SelectObject(item.hDC, GetStockObject(DC_PEN));
    SetDCPenColor(item.hDC, focused ? SkinFocusFrame : SkinButtonFrame);
    RoundRect(item.hDC, r.left, r.top, r.right, r.bottom, Scale(6), Scale(6));
    SelectObject(item.hDC, oldBrush);
    SelectObject(item.hDC, oldPen);
    RECT text = r;
    if (pressed)
        OffsetRect(&text, 1, 1);
    DrawTextIn(item.hDC, item.hwndItem, WindowText(item.hwndItem), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
               SkinButtonText);
    if (focused && !(item.itemState & ODS_NOFOCUSRECT)) {
        RECT dots = r;
        InflateRect(&dots, -Scale(3), -Scale(3));
        DrawFocusRect(item.hDC, &dots);
    }
}

// ---- The port box ---------------------------------------------------------

// The found ports are looked up afresh each time the list opens; a typed
// name stays as typed.
void Tfrm_mset::RefreshFoundPorts()
{
    const HWND box = Control(PortControl);
    const std::wstring typed = WindowText(box);
    typedBeforeList_ = typed;
    const auto own = static_cast<LRESULT>(PortItems().size());
    while (SendMessageW(box, CB_GETCOUNT, 0, 0) > own)
        SendMessageW(box, CB_DELETESTRING, static_cast<WPARAM>(own), 0);
    portDescriptions_.clear();
    for (const WinPortInfo& port : lister_()) {
        bool listed = false;
        for (const std::string_view item : PortItems())
            listed = listed || SameName(Utf16FromUtf8(item), port.name);
        for (std::size_t i = 0; i < portDescriptions_.size() && !listed; ++i) {
            wchar_t name[256] = {};
            SendMessageW(box, CB_GETLBTEXT, own + i, reinterpret_cast<LPARAM>(name));
            listed = SameName(name, port.name);
        }
        if (listed)
            continue;
        SendMessageW(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port.name.c_str()));
        portDescriptions_.push_back(port.description);
    }
    // The list is as wide as the widest name and description.
    HDC dc = GetDC(box);
    const auto old = SelectObject(dc, windowFont_);
    int widest = 0;
    for (LRESULT i = 0; i < SendMessageW(box, CB_GETCOUNT, 0, 0); ++i) {
        wchar_t name[256] = {};
        SendMessageW(box, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
        std::wstring line = name;
        if (i >= own && static_cast<std::size_t>(i - own) < portDescriptions_.size())
            line += L"    " + portDescriptions_[static_cast<std::size_t>(i - own)];
        SIZE extent{};
        GetTextExtentPoint32W(dc, line.c_str(), static_cast<int>(line.size()), &extent);
        widest = std::max(widest, static_cast<int>(extent.cx));
    }
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    SendMessageW(box, CB_SETDROPPEDWIDTH, static_cast<WPARAM>(widest + Scale(PortDescriptionGap + 24)), 0);
    SetWindowTextW(box, typed.c_str());
}

// The box's tooltip: the device the chosen or typed name opens, and the
// port's description where the list knows it.
void Tfrm_mset::UpdatePortTip()
{
    const HWND box = Control(PortControl);
    const std::wstring name = WindowText(box);
    portTip_ = name.empty() ? L"" : PortDevicePath(name);
    const auto own = static_cast<std::size_t>(PortItems().size());
    for (std::size_t i = 0; i < portDescriptions_.size(); ++i) {
        wchar_t item[256] = {};
        SendMessageW(box, CB_GETLBTEXT, own + i, reinterpret_cast<LPARAM>(item));
        if (SameName(item, name) && !portDescriptions_[i].empty())
            portTip_ += L"\n" + portDescriptions_[i];
    }
    if (!tooltip_)
        return;
    for (const HWND tool : {box, ComboInfo(box).hwndItem}) {
        TTTOOLINFOW t{};
        t.cbSize = TTTOOLINFOW_V2_SIZE;
        t.hwnd = window_;
        t.uId = reinterpret_cast<UINT_PTR>(tool);
        t.lpszText = portTip_.data();
        SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&t));
    }
}

// ---- Edits by name ---------------------------------------------------------

std::string Tfrm_mset::Text(std::string_view control) const
{
    const ControlLayout* c = FindControl(control);
    if (!c || !HoldsText(c->kind))
        return {};
    return Cp1252FromUtf16(WindowText(Control(control)));
}

void Tfrm_mset::SetText(std::string_view control, const std::string& text)
{
    const ControlLayout* c = FindControl(control);
    if (!c || !HoldsText(c->kind))
        return;
    const HWND window = Control(control);
    const std::wstring wide = Utf16FromCp1252(text);
    if (WindowText(window) == wide)
        return;
    SetWindowTextW(window, wide.c_str());
    if (c->kind == ControlKind::PortBox)
        UpdatePortTip();
}

// ---- Indicators ------------------------------------------------------------

void Tfrm_mset::LampChanged(Lamp lamp, LampColour colour)
{
    const HWND shape = Control(lamp == Lamp::Port ? "s_com" : "s_status");
    SetPropW(shape, LampProperty, reinterpret_cast<HANDLE>(colour == LampColour::Green ? 2 : 1));
    InvalidateRect(shape, nullptr, FALSE);
}

void Tfrm_mset::ShowStatus(const std::string& text, const std::string& detail)
{
    const HWND panel = Control("MYSbar_panel5");
    SetWindowTextW(panel, Utf16FromCp1252(text).c_str());
    InvalidateRect(panel, nullptr, FALSE);
    SetPanelTip(Utf16FromCp1252(detail));
}

void Tfrm_mset::SetPanelTip(const std::wstring& text)
{
    panelTip_ = text;
    TTTOOLINFOW t{};
    t.cbSize = TTTOOLINFOW_V2_SIZE;
    t.hwnd = window_;
    t.uId = reinterpret_cast<UINT_PTR>(Control("MYSbar_panel5"));
    t.lpszText = panelTip_.data();
    SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&t));
}

// The engine's boxes end a transfer: a success box when it is closed.
void Tfrm_mset::ShowMessage(const std::string& text)
{
    ShowInformation(Utf16FromCp1252(text));
    HideProgress();
}

// Modal: the box's own loop goes on dispatching timer ticks and received
// chunks while it waits for OK.
void Tfrm_mset::ShowInformation(const std::wstring& text)
{
    MessageBoxW(window_, text.c_str(), MessageCaption, MB_OK);
}

void Tfrm_mset::ShowProgress(int done, int total)
{
    const HWND bar = Control(ProgressName);
    SetWindowTextW(bar, (std::to_wstring(done) + L" of " + std::to_wstring(total)).c_str());
    InvalidateRect(bar, nullptr, FALSE);
    ShowWindow(bar, SW_SHOWNA);
}

void Tfrm_mset::HideProgress()
{
    ShowWindow(Control(ProgressName), SW_HIDE);
}

// Each report comes after the status text that goes with it, which has
// already set or cleared the panel's tooltip.
void Tfrm_mset::Report(const TransferReport& report)
{
    using Kind = TransferReport::Kind;
    switch (report.kind) {
    case Kind::Connecting:
        if (report.beacons == 0) {
            HideProgress();
            if (report.download)
                downloadTexts_ = SettingTexts();
        }
        SetPanelTip(Utf16FromCp1252(WaitingTip(report.waitedSeconds)));
        break;
    case Kind::Progress:
        ShowProgress(report.done, report.total);
        break;
    case Kind::Succeeded:
        // A download sent the fields as they were at its start.
        savedTexts_ = report.download ? downloadTexts_ : SettingTexts();
        break;
    case Kind::GaveUp:
        HideProgress();
        SetPanelTip(Utf16FromCp1252(GaveUpTip(report)));
        break;
    case Kind::Stopped:
    case Kind::PortFailed:
    case Kind::PortLost:
    case Kind::Refused:
        HideProgress();
        break;
    }
}

// ---- Profiles ---------------------------------------------------------------

void Tfrm_mset::btn_saveClick()
{
    const std::wstring file = RunProfileDialog(true, savedFile_);
    if (file.empty())
        return;
    if (const auto failure = SaveProfile(Utf8FromUtf16(file), *this)) {
        ShowInformation(L"The profile could not be saved to " + file + L": " + Utf16FromUtf8(FailureReason(*failure))
                        + L".");
        return;
    }
    savedTexts_ = SettingTexts();
}

void Tfrm_mset::btn_readClick()
{
    if (!ConfirmDiscard())
        return;
    const std::wstring file = RunProfileDialog(false, openedFile_);
    if (!file.empty())
        LoadProfileFile(file);
}

void Tfrm_mset::OpenStartProfile(const std::wstring& file)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(file.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (length >= path.size()) {
        path.resize(length);
        length = GetFullPathNameW(file.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    }
    path.resize(length);
    if (path.empty())
        path = file;
    LoadProfileFile(path);
    openedFile_ = path;
    savedFile_ = path;
}

void Tfrm_mset::LoadProfileFile(const std::wstring& file)
{
    const std::string name = Utf8FromUtf16(file);
    const ProfileRead read = ReadProfile(name);
    LoadProfile(read, *this);
    // A UTF-8 profile's character with no Windows-1252 byte is shown as the
    // file holds it, so that a download refuses it instead of writing "?".
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        if (read.values[i].unmappable > 0)
            SetWindowTextW(Control(ProfileKeys[i].control), Utf16FromUtf8(read.values[i].utf8).c_str());
    }
    savedTexts_ = SettingTexts();

    const auto notice = LoadNotice(name, read);
    const std::wstring message = notice ? Utf16FromUtf8(*notice) : std::wstring();
    // A good load clears what an earlier load said there, and nothing else.
    const HWND panel = Control("MYSbar_panel5");
    if (message.empty() && (loadMessage_.empty() || WindowText(panel) != loadMessage_))
        return;
    SetWindowTextW(panel, message.c_str());
    InvalidateRect(panel, nullptr, FALSE);
    SetPanelTip({});
    loadMessage_ = message;
}

std::optional<char32_t> Tfrm_mset::LostCharacter(std::string_view control) const
{
    const ControlLayout* c = FindControl(control);
    if (!c || !HoldsText(c->kind))
        return std::nullopt;
    return FirstLostCharacter(WindowText(Control(control)));
}

std::wstring Tfrm_mset::RunProfileDialog(bool save, std::wstring& lastFile)
{
    std::wstring name = lastFile;
    name.resize(32768, L'\0');
    std::wstring folder;
    if (const auto slash = lastFile.find_last_of(L"\\/"); slash != std::wstring::npos)
        folder = lastFile.substr(0, slash);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_;
    dialog.lpstrFilter = ProfileFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    dialog.lpstrDefExt = ProfileSuffix;
    // No read-only box, no question before an existing file is chosen, and the
    // open dialog takes a name that does not exist.
    dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
    dialog.FlagsEx = OFN_EX_NOPLACESBAR;
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!chosen)
        return {};
    name.resize(wcslen(name.c_str()));
    lastFile = name;
    return name;
}

// ---- Unsaved edits ----------------------------------------------------------

std::vector<std::string> Tfrm_mset::SettingTexts() const
{
    std::vector<std::string> texts;
    for (const MapField& field : MemoryMap)
        texts.push_back(Text(field.control));
    return texts;
}

bool Tfrm_mset::HasUnsavedEdits() const
{
    return SettingTexts() != savedTexts_;
}

bool Tfrm_mset::ConfirmDiscard()
{
    return !HasUnsavedEdits() || AskDiscard(window_, Utf16FromCp1252(DiscardQuestion), Utf16FromCp1252(DiscardButton));
}
