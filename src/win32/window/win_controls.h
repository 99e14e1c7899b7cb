// The window's child windows, made from the layout table. Every control of
// kv73::WindowControls is a child window whose control ID is FirstControlId
// + its index in the table; status panels and lamps are children of the
// status bar, and so is the progress bar (ProgressName), whose ID follows the
// table's. Positions and fonts follow the window's DPI (win_dpi.h).
//
// Tab visits the table's TabOrder: Windows takes the order of each parent's
// children, and a group box takes the turn of its first control.
#pragma once

#include "window_layout.h"

#include <windows.h>

#include <cstddef>
#include <string_view>
#include <vector>

inline constexpr int FirstControlId = 1000;
inline constexpr std::string_view ProgressName = "MYSbar_progress";
// The message panel: the status bar's last panel.
inline constexpr std::string_view MessagePanel = "MYSbar_panel5";

class WinControls {
public:
    // Makes the controls in `window`, at the window's DPI. The edits and the
    // port box hold no text yet.
    explicit WinControls(HWND window);
    ~WinControls();
    WinControls(const WinControls&) = delete;
    WinControls& operator=(const WinControls&) = delete;

    // The child window of a control of the table or ProgressName, or null.
    HWND Control(std::string_view name) const;
    // The table's row of a control ID; null for the progress bar and any
    // other ID.
    const kv73::ControlLayout* RowOf(int id) const;
    bool IsProgress(int id) const { return id == FirstControlId + static_cast<int>(kv73::WindowControls.size()); }

    UINT Dpi() const { return dpi_; }
    // The window's outer size for the table's client area.
    SIZE WindowSize() const;
    // The window moved to a screen of another DPI: fonts, places and the
    // icon follow it.
    void ChangeDpi(UINT dpi);

    // The tooltip of a control that has one (the message panel, the port
    // box and its edit): `text`, none when it is empty.
    void SetTip(HWND tool, std::u16string_view text);

private:
    HWND Make(std::size_t index);
    void MakeProgressBar();
    void MakeFonts();
    void ApplyFonts();
    void Place();
    void Stack();
    void MakeTips();
    void SetIcon();

    HWND window_;
    UINT dpi_;
    std::vector<HWND> controls_; // by the table's index, then the progress bar
    HFONT windowFont_ = nullptr;
    HFONT instructionFont_ = nullptr;
    HWND tips_ = nullptr;
};
