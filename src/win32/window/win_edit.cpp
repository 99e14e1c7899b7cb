#include "win_edit.h"

#include "edit_rules.h"
#include "skin_colours.h"
#include "win_host_base.h"

#include <commctrl.h>

#include <string>

namespace {

constexpr UINT_PTR GuardId = 1;
constexpr wchar_t CtrlV = 0x16;

constexpr DWORD_PTR KeyFilter = 1;
constexpr DWORD_PTR SkinFrame = 2;

std::wstring ClipboardText(HWND owner)
{
    std::wstring text;
    if (!OpenClipboard(owner))
        return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = chars;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

void PaintFrame(HWND edit)
{
    HDC dc = GetWindowDC(edit);
    RECT frame;
    GetWindowRect(edit, &frame);
    OffsetRect(&frame, -frame.left, -frame.top);
    HBRUSH brush = CreateSolidBrush(GetFocus() == edit ? SkinFocusFrame : SkinEditFrame);
    FrameRect(dc, &frame, brush);
    DeleteObject(brush);
    ReleaseDC(edit, dc);
}

LRESULT CALLBACK GuardProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR guards)
{
    switch (message) {
    case WM_CHAR:
        if ((guards & KeyFilter) && !edt_key1KeyPress(static_cast<wchar_t>(wParam), WindowText(edit)))
            return 0;
        // The edit pastes on Ctrl+V by itself, past the paste rules.
        if (wParam == CtrlV) {
            PasteFitting(edit);
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_CONTROL) >= 0) {
            PasteFitting(edit);
            return 0;
        }
        break;
    case WM_PASTE:
        PasteFitting(edit);
        return 0;
    case WM_NCPAINT:
        if (guards & SkinFrame) {
            PaintFrame(edit);
            return 0;
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (guards & SkinFrame) {
            const LRESULT result = DefSubclassProc(edit, message, wParam, lParam);
            PaintFrame(edit);
            return result;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(edit, GuardProc, GuardId);
        break;
    default:
        break;
    }
    return DefSubclassProc(edit, message, wParam, lParam);
}

} // namespace

void PasteFitting(HWND edit)
{
    if (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY)
        return;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::wstring clip = ClipboardText(edit);
    const auto limit = static_cast<std::size_t>(SendMessageW(edit, EM_GETLIMITTEXT, 0, 0));
    const std::wstring fitting = FittingPaste(clip, static_cast<std::size_t>(GetWindowTextLengthW(edit)), end - start,
                                              limit);
    if (!fitting.empty() || end > start)
        SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(fitting.c_str()));
}

void InstallEditGuards(HWND edit, bool keyFilter, bool skinFrame)
{
    const DWORD_PTR guards = (keyFilter ? KeyFilter : 0) | (skinFrame ? SkinFrame : 0);
    SetWindowSubclass(edit, GuardProc, GuardId, guards);
}
