// A freshly made window, hidden (under Wine without a window manager, showing
// and hiding a window waits for the X server), and what a user does to its
// controls, by message: typing, pasting, clicking.
#pragma once

#include "control_text.h"
#include "win_controls.h"
#include "win_frm_mset.h"
#include "window_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { window_ = std::make_unique<Tfrm_mset>(); }

    Tfrm_mset& Window() { return *window_; }
    kv73::WindowModel& Model() { return window_->Model(); }
    HWND Control(std::string_view name) const { return window_->Control(name); }
    std::u16string Displayed(std::string_view name) const { return ControlText(Control(name)); }

    // Runs what was posted, as the event loop would.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Each unit as the keyboard delivers it, a pair's halves one by one.
    static void Type(HWND edit, std::u16string_view keys)
    {
        for (const char16_t key : keys)
            SendMessageW(edit, WM_CHAR, key, 1);
    }

    // The user's own text in an edit, with the caret at its end.
    static void Enter(HWND edit, std::u16string_view text)
    {
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
        SendMessageW(edit, EM_SETSEL, text.size(), static_cast<LPARAM>(text.size()));
    }

    static void SetClipboard(std::u16string_view text)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        const std::size_t bytes = (text.size() + 1) * sizeof(char16_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        std::memcpy(GlobalLock(memory), text.data(), text.size() * sizeof(char16_t));
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }

    // Writes `bytes` to `path` (UTF-8).
    static void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
        out << bytes;
    }

    std::unique_ptr<Tfrm_mset> window_;
};
