#include "win_edit.h"

#include "control_text.h"
#include "edit_rules.h"
#include "skin_colours.h"
#include "window_model.h"
#include "windows1252.h"

#include <commctrl.h>
#include <imm.h>

#include <string>
#include <utility>

namespace {

constexpr UINT_PTR GuardId = 1;
constexpr char16_t CtrlV = 0x16;
constexpr char16_t Delete = 0x7F;

struct Binding {
    const kv73::WindowModel& model;
    std::string control;
    EditLook look;
    bool dropLowHalf = false; // the first half of a pair was refused
};

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c < 0xE000;
}

std::u16string ClipboardText(HWND owner)
{
    std::u16string text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = Utf16Of(chars);
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

std::size_t SelectedUnits(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return end > start ? end - start : 0;
}

void Paste(HWND edit, const Binding& binding)
{
    if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY)
        return;
    const std::size_t selected = SelectedUnits(edit);
    const std::wstring fitting = Wide(binding.model.Pasted(binding.control, ClipboardText(edit), selected));
    if (!fitting.empty() || selected > 0)
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fitting.c_str()));
}

// Whether a typed character goes in. The two halves of a surrogate pair come
// one after the other; the first decides for both.
bool Admits(HWND edit, Binding& binding, char16_t key)
{
    if (IsLowSurrogate(key))
        return !std::exchange(binding.dropLowHalf, false);
    const bool high = IsHighSurrogate(key);
    bool admitted = binding.model.KeyPasses(binding.control, key);
    // Control characters type nothing: backspace, and the edit's own
    // shortcuts (Ctrl+C, Ctrl+X, Ctrl+Z) in the texts.
    if (admitted && key >= 0x20 && key != Delete)
        admitted = binding.model.TypingFits(binding.control, high ? 2 : 1, SelectedUnits(edit));
    binding.dropLowHalf = high && !admitted;
    return admitted;
}

int LineHeight(HWND edit)
{
    HDC dc = GetDC(edit);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(edit, dc);
    return static_cast<int>(metrics.tmHeight);
}

// A one-line edit draws its text at the top of its client area: the client
// area is cut to the line's height, in the middle.
void CentreLine(HWND edit, RECT& client)
{
    const int spare = static_cast<int>(client.bottom - client.top) - LineHeight(edit);
    if (spare <= 0)
        return;
    client.top += spare / 2;
    client.bottom -= spare - spare / 2;
}

// The frame and the space around the client area, in the edit's colours.
void PaintFrame(HWND edit)
{
    RECT frame;
    GetWindowRect(edit, &frame);
    RECT client;
    GetClientRect(edit, &client);
    MapWindowPoints(edit, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -frame.left, -frame.top);
    OffsetRect(&frame, -frame.left, -frame.top);
    HDC dc = GetWindowDC(edit);
    ExcludeClipRect(dc, client.left, client.top, client.right, client.bottom);
    FillRect(dc, &frame, GetSysColorBrush(COLOR_WINDOW));
    HBRUSH brush = CreateSolidBrush(GetFocus() == edit ? SkinFocusFrame : SkinEditFrame);
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
    ReleaseDC(edit, dc);
}

void Reframe(HWND edit)
{
    SetWindowPos(edit, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

LRESULT FramedMessage(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCALCSIZE: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        // With wParam TRUE, lParam is NCCALCSIZE_PARAMS, whose first member is the rectangle.
        CentreLine(edit, *reinterpret_cast<RECT*>(lParam));
        return result;
    }
    case WM_NCPAINT:
        PaintFrame(edit);
        return 0;
    case WM_NCHITTEST: {
        // A click above or below the text still places the caret.
        const LRESULT hit = DefSubclassProc(edit, message, wParam, lParam);
        return hit == HTNOWHERE || hit == HTBORDER ? HTCLIENT : hit;
    }
    case WM_SETFONT: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        Reframe(edit);
        return result;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
        PaintFrame(edit);
        return result;
    }
    default:
        return DefSubclassProc(edit, message, wParam, lParam);
    }
}

LRESULT CALLBACK GuardProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto& binding = *reinterpret_cast<Binding*>(data);
    switch (message) {
    case WM_CHAR: {
        const auto key = static_cast<char16_t>(wParam);
        if (!Admits(edit, binding, key))
            return 0;
        // The edit pastes on Ctrl+V by itself, past the model.
        if (key == CtrlV) {
            Paste(edit, binding);
            return 0;
        }
        break;
    }
    case WM_KEYDOWN:
        if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
            Paste(edit, binding);
            return 0;
        }
        break;
    case WM_PASTE:
        Paste(edit, binding);
        return 0;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, GuardProc, GuardId);
        delete &binding;
        return DefSubclassProc(edit, message, wParam, lParam);
    default:
        break;
    }
    if (binding.look == EditLook::Framed)
        return FramedMessage(edit, message, wParam, lParam);
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

void BindEdit(HWND edit, const kv73::WindowModel& model, std::string_view control, EditLook look)
{
    auto* binding = new Binding{model, std::string(control), look};
    SetWindowSubclass(edit, GuardProc, GuardId, reinterpret_cast<DWORD_PTR>(binding));
    if (kv73::IsNumberField(control))
        ImmAssociateContextEx(edit, nullptr, 0);
    if (look == EditLook::Framed)
        Reframe(edit);
}
