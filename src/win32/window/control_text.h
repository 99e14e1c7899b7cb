// The window's texts at the edge of the wide-character calls. The model
// holds its texts as UTF-16, which is what Windows takes, unit for unit; the
// layout table's texts and the profiles' paths are UTF-8 (win_text.h).
#pragma once

#include "win_text.h"

#include <windows.h>

#include <string>
#include <string_view>

inline std::wstring Wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

inline std::u16string Utf16Of(std::wstring_view text)
{
    return {text.begin(), text.end()};
}

// A control's text, whole: what the user typed or chose.
inline std::u16string ControlText(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return Utf16Of(text);
}
