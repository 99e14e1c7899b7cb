// A freshly made window, hidden (under Wine without a window manager, showing
// and hiding a window waits for the X server), and helpers to drive its
// controls by message as a user's input would.
#pragma once

#include "win_frm_mset.h"
#include "window_layout.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { window_ = std::make_unique<Tfrm_mset>(); }

    Tfrm_mset& Window() { return *window_; }
    HWND Control(std::string_view name) const { return window_->Control(name); }

    static std::wstring WindowText(HWND window)
    {
        wchar_t text[1024] = {};
        SendMessageW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // Runs what was posted, as the event loop would.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    std::unique_ptr<Tfrm_mset> window_;
};
