/*
 * Creates the program's window and passes events and state between its controls and the window
 * model. User actions come in through WindowProc, Handle and OnCommand, which call the model; the
 * Show functions copy the model's state into the controls. DrawItem paints the owner-drawn
 * controls from that same state, not from their window texts. The flag showingText_ joins the two
 * directions: it is set while the program writes a text, so the resulting change notice isn't
 * taken for typing. Messages already arrive while the constructor is making the controls, so
 * handlers that can run then test controls_ and portBox_ for null.
 */
#include "win_frm_mset.h"

#include "control_text.h"
#include "profile.h"
#include "win_boxes.h"
#include "win_controls.h"
#include "win_dpi.h"
#include "win_edit.h"
#include "win_port_box.h"
#include "win_skin.h"
#include "window_layout.h"
#include "windows1252.h"

#include <commctrl.h>
#include <shellapi.h>

#include <utility>

using namespace kv73;

namespace {

constexpr wchar_t WindowClass[] = L"kv73.frm_mset";
// Posted by OnPortBox to this window and handled in Handle. Numbers from WM_APP up are left to
// applications, so it can't clash with a system message.
constexpr UINT PortRestoreMessage = WM_APP + 1;
// A button's rounded corners, at 96 dpi.
constexpr int ButtonCorner = 6;

struct LampControl {
    Lamp lamp;
    std::string_view name;
};
constexpr LampControl LampControls[] = {{Lamp::Port, "s_com"}, {Lamp::Activity, "s_status"}};

// Every name but the first entry's gives the second lamp, so a third entry in LampControls would
// need a real search here.
Lamp LampOf(std::string_view name)
{
    return name == LampControls[0].name ? LampControls[0].lamp : LampControls[1].lamp;
}

const wchar_t* ColourName(LampColour colour)
{
    return colour == LampColour::Green ? L"green" : L"red";
}

// Sets an owner-drawn static's text, for readers, and has it drawn anew
// with the next paint: the static itself would draw at once.
void SetDrawnText(HWND control, const std::wstring& text)
{
    DefWindowProcW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    InvalidateRect(control, nullptr, FALSE);
}

void RegisterWindowClass(WNDPROC procedure)
{
    INITCOMMONCONTROLSEX common{};
    common.dwSize = sizeof(common);
    common.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&common);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = WindowClass;
    RegisterClassExW(&windowClass);
}

} // namespace

std::vector<std::string> CommandLineArguments()
{
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program's name. When the split fails, words is null and the result
    // is empty.
    for (int i = 1; words && i < count; ++i)
        arguments.push_back(Utf16ToUtf8(Utf16Of(words[i])));
    LocalFree(words);
    return arguments;
}

// ---- The window -------------------------------------------------------------

Tfrm_mset::Tfrm_mset()
    : model_(host_, *this)
    , lister_(ListWinSerialPorts)
{
    // The members are built in the order the class declares them, so host_ exists before model_
    // takes it; only now is there an engine to hand back to the host.
    host_.Drive(model_.Engine());
    // Create sets window_, which WinControls needs as parent, and the port box in turn wraps a
    // control that WinControls made. These steps can't change places.
    Create();
    controls_ = std::make_unique<WinControls>(window_);
    portBox_ = std::make_unique<WinPortBox>(Control(PortControl), [this] {
        if (!showingText_)
            model_.TextEdited(PortControl, ControlText(portBox_->Box()));
    });
    BindControls();
    for (const ProfileKey& key : ProfileKeys)
        ShowText(key.control);
    Show(Shown::Lamps | Shown::Panel | Shown::Progress | Shown::PortList | Shown::PortTip);

    const SIZE size = controls_->WindowSize();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    // Centres the window in the work area, which excludes the taskbar. A 620 x 440 window in a
    // 1920 x 1040 area at 0,0 goes to (1920 - 620) / 2 = 650 and (1040 - 440) / 2 = 300. Adding
    // work.left and work.top keeps this right on a monitor that doesn't start at 0,0.
    SetWindowPos(window_, nullptr, work.left + (work.right - work.left - size.cx) / 2,
                 work.top + (work.bottom - work.top - size.cy) / 2, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
}

Tfrm_mset::~Tfrm_mset()
{
    // After WM_CLOSE the window may be gone already. Otherwise it is destroyed here, while the
    // members still exist, because the edits' bindings refer to model_ and WM_DESTROY still
    // reaches Handle.
    if (IsWindow(window_))
        DestroyWindow(window_);
}

void Tfrm_mset::Create()
{
    RegisterWindowClass(WindowProc);
    // The returned handle isn't needed: WindowProc stores it from the `this` passed as the last
    // argument. The size is provisional, and the constructor replaces it with WindowSize.
    CreateWindowExW(WS_EX_CONTROLPARENT, WindowClass, kv73::Utf16FromUtf8(MainWindow.caption).c_str(),
                    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, CW_USEDEFAULT,
                    CW_USEDEFAULT, MainWindow.clientWidth, MainWindow.clientHeight, nullptr, nullptr,
                    GetModuleHandleW(nullptr), this);
}

void Tfrm_mset::BindControls()
{
    for (const ControlLayout& row : WindowControls) {
        if (row.kind == ControlKind::Edit)
            BindEdit(Control(row.name), model_, row.name, EditLook::Framed);
    }
    // The port box's edit is a child of the box and has no table row, so the loop above doesn't
    // reach it.
    BindEdit(portBox_->Edit(), model_, PortControl, EditLook::Plain);
}

HWND Tfrm_mset::Control(std::string_view name) const
{
    return controls_ ? controls_->Control(name) : nullptr;
}

void Tfrm_mset::Display(int showCommand)
{
    ShowWindow(window_, showCommand);
    UpdateWindow(window_);
    SetFocus(Control(TabOrder.front()));
}

int Tfrm_mset::Run()
{
    // Set only here, so that destroying a window that never ran its loop posts no WM_QUIT for
    // another loop on this thread to pick up.
    quitOnDestroy_ = true;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // This call handles Tab and the other dialog keys and dispatches the message itself, so a
        // message it took must not be dispatched again.
        if (IsDialogMessageW(window_, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

// ---- What the user did ------------------------------------------------------

LRESULT CALLBACK Tfrm_mset::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is stored at WM_NCCREATE so that Handle gets the later creation messages, with
    // window_ already valid. A message that comes earlier finds no pointer and goes to
    // DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Tfrm_mset*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Tfrm_mset*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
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
    case WM_MEASUREITEM: // the port box's items, while the box is being made
        // controls_ is still null at this point, so the DPI comes from the window itself.
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(
            Scaled(WinPortBox::ItemHeight, GetDpiForWindow(window_)));
        return TRUE;
    case WM_CTLCOLORSTATIC: {
        const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        return ColourStatic(reinterpret_cast<HDC>(wParam), controls_ ? controls_->RowOf(id) : nullptr,
                            controls_ ? controls_->Dpi() : GetDpiForWindow(window_));
    }
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case PortRestoreMessage:
        // The model takes the text first, because ShowText then reads the field back from it.
        if (const std::optional<std::u16string> typed = portBox_->TakeTypedBeforeList()) {
            model_.TextEdited(PortControl, *typed);
            ShowText(PortControl);
        }
        return 0;
    case WM_ACTIVATE:
        // Remembers the focused control on deactivation and gives it the focus again on
        // activation. Returning 0 there matters: DefWindowProcW would move the focus to the window
        // itself.
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_ = GetFocus();
        } else if (focus_ && IsChild(window_, focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case WM_CLOSE:
        // If the model refuses, returning 0 keeps the window open, since DefWindowProcW would
        // destroy it.
        if (model_.MayClose())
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
    const ControlLayout* row = controls_ ? controls_->RowOf(id) : nullptr;
    // Enter and Escape can arrive from IsDialogMessageW as IDs 1 and 2, which lie below
    // FirstControlId and have no row. Comparing handles also rejects a command that carries a
    // control's ID but didn't come from it.
    if (!row || from != Control(row->name))
        return;
    if (row->kind == ControlKind::Button && code == BN_CLICKED)
        model_.Click(row->name);
    else if (row->kind == ControlKind::Edit && code == EN_CHANGE && !showingText_)
        model_.TextEdited(row->name, ControlText(from));
    else if (row->kind == ControlKind::PortBox && portBox_)
        OnPortBox(code);
}

// A list closed without a choice leaves the box with the item it last
// selected; the typed text goes back once the box is done with the notice.
void Tfrm_mset::OnPortBox(int code)
{
    switch (code) {
    case CBN_DROPDOWN: {
        // The field's text is handed over before the ports are listed and the model is told, so
        // the box gets it as it stood when the list opened. Ports are listed afresh at each
        // opening.
        portBox_->ListOpening(model_.FieldText(PortControl));
        std::vector<PortItem> found;
        for (const WinPortInfo& port : lister_())
            found.push_back({Utf16Of(port.name), Utf16Of(port.description)});
        model_.PortsFound(found);
        break;
    }
    case CBN_SELENDOK:
        portBox_->ListChosen();
        break;
    case CBN_SELENDCANCEL:
        PostMessageW(window_, PortRestoreMessage, 0, 0);
        break;
    default:
        break;
    }
}

void Tfrm_mset::OnDpiChanged(UINT dpi, const RECT& suggested)
{
    // The children are rescaled first, then the window takes the rectangle Windows suggests.
    controls_->ChangeDpi(dpi);
    SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(window_, nullptr, TRUE);
}

// ---- What the model shows ---------------------------------------------------

// Setting an edit's text sends a change notice even when the text stays as
// it was, and puts the caret at its start.
void Tfrm_mset::ShowText(std::string_view control)
{
    const HWND window = Control(control);
    const std::u16string& text = model_.FieldText(control);
    // Leaving an equal text alone keeps the user's caret and selection where they are.
    if (!window || ControlText(window) == text)
        return;
    // The old value is put back rather than false, so a call made while the flag is already set
    // doesn't clear it too early.
    const bool showing = std::exchange(showingText_, true);
    SetWindowTextW(window, Wide(text).c_str());
    showingText_ = showing;
    // Puts the caret after the last unit: a four-unit text gets the empty selection 4, 4. The port
    // control is left out because it is a combo box, and EM_SETSEL is a message for edits.
    if (control != PortControl)
        SendMessageW(window, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
}

void Tfrm_mset::ShowLamps()
{
    for (const LampControl& lamp : LampControls)
        SetDrawnText(Control(lamp.name), ColourName(model_.LampColourOf(lamp.lamp)));
}

void Tfrm_mset::ShowPanel()
{
    SetDrawnText(Control(MessagePanel), Wide(model_.PanelText()));
    controls_->SetTip(Control(MessagePanel), model_.PanelTip());
}

void Tfrm_mset::ShowProgress()
{
    const HWND bar = Control(ProgressName);
    if (!model_.Progress().shown) {
        ShowWindow(bar, SW_HIDE);
        return;
    }
    // ShowWindow changes nothing on a bar that is already visible; this is what gets a new value
    // painted.
    InvalidateRect(bar, nullptr, FALSE);
    ShowWindow(bar, SW_SHOWNA);
}

void Tfrm_mset::ShowPorts()
{
    // Refilling the box may send change notices, which must not reach the model as typing.
    // ShowText comes after, to correct the box if its text now differs from the field.
    const bool showing = std::exchange(showingText_, true);
    portBox_->SetItems(model_.Ports(), controls_->Dpi(), model_.FieldText(PortControl));
    showingText_ = showing;
    ShowText(PortControl);
}

void Tfrm_mset::ShowPortTip()
{
    const std::u16string tip = model_.PortTip();
    // The edit is a separate window covering part of the box, so each needs the tip.
    controls_->SetTip(portBox_->Box(), tip);
    controls_->SetTip(portBox_->Edit(), tip);
}

void Tfrm_mset::DrawItem(const DRAWITEMSTRUCT& item) const
{
    if (!controls_)
        return;
    const UINT dpi = controls_->Dpi();
    const auto id = static_cast<int>(item.CtlID);
    // Must come before the row lookup: the progress bar has no table row, and RowOf would return
    // null for it.
    if (controls_->IsProgress(id)) {
        DrawProgress(item, model_.Progress());
        return;
    }
    const ControlLayout* row = controls_->RowOf(id);
    if (!row)
        return;
    const std::u16string text = Utf8ToUtf16(row->text);
    switch (row->kind) {
    case ControlKind::Panel:
        DrawPanel(item, text, row->colour);
        break;
    case ControlKind::StatusPanel:
        // Only the message panel's text changes at run time and comes from the model; the other
        // status panels show their table text.
        DrawStatusPanel(item, row->name == MessagePanel ? model_.PanelText() : text, Scaled(StatusPanelIndent, dpi));
        break;
    case ControlKind::Lamp:
        DrawLamp(item, model_.LampColourOf(LampOf(row->name)));
        break;
    case ControlKind::PortBox:
        portBox_->DrawItem(item, dpi);
        break;
    case ControlKind::Button:
        // The corner grows with the DPI: 6 pixels at 96 dpi become 9 at 144.
        DrawButton(item, text, Scaled(ButtonCorner, dpi));
        break;
    default:
        break;
    }
}

// ---- Boxes and dialogs ------------------------------------------------------

void Tfrm_mset::ShowInformation(const std::u16string& text)
{
    ShowInformationBox(window_, text);
}

bool Tfrm_mset::AskDiscard()
{
    return AskDiscardBox(window_);
}

std::optional<std::string> Tfrm_mset::ChooseProfile(ProfileDialog dialog, const std::string& startFile)
{
    return RunProfileDialog(window_, dialog, startFile);
}
