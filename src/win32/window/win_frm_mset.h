// The program's one window on Windows, built from the window's layout table
// with the Win32 controls of the window's design. It derives from the Windows
// host, which owns the engine, the timers and the port; the engine reaches
// lamps, status panel, message boxes and edits through the TransferHost calls
// implemented here.
//
// Every control of kv73::WindowControls is a child window whose control ID is
// 1000 + its index in the table; status panels and lamps are children of the
// status bar. A lamp's colour is the window property "kv73.lamp": 1 red,
// 2 green. The message text is the text of MYSbar_panel5.
//
// Positions and fonts follow the window's DPI (GetDpiForWindow / 96).
#pragma once

#include "win_host_base.h"
#include "win_port_list.h"

#include <windows.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int FirstControlId = 1000;
inline constexpr wchar_t LampProperty[] = L"kv73.lamp";
// The progress bar in the message panel, beside the table's controls.
inline constexpr std::string_view ProgressName = "MYSbar_progress";

class Tfrm_mset : public WinHostBase, public kv73::FormFields, public kv73::TransferListener {
public:
    using PortLister = std::function<std::vector<WinPortInfo>()>;

    // Creates the window, hidden.
    Tfrm_mset();
    ~Tfrm_mset() override;

    kv73::TransferEngine& Engine() { return engine_; }
    kv73::LampColour LampState(kv73::Lamp lamp) const { return engine_.LampState(lamp); }
    HWND Window() const { return window_; }
    // The child window of a control of the table (or ProgressName), or null.
    HWND Control(std::string_view name) const;
    // Shows the window and gives cbox_com the focus.
    void Show(int showCommand = SW_SHOWNORMAL);
    // Runs the event loop until the window is closed; the program's exit code.
    int Run();

    // FormFields: the 53 edits and cbox_com, by object name.
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    std::optional<char32_t> LostCharacter(std::string_view control) const override;

    // TransferListener.
    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override;
    void ShowStatus(const std::string& text, const std::string& detail = {}) override;
    void ShowMessage(const std::string& text) override;
    // The progress bar in the message panel and the panel's tooltip while
    // the beacon waits for the unit and after a give-up.
    void Report(const kv73::TransferReport& report) override;

    // Loads `file` as "Laste inn profil " does, and lets both profile dialogs
    // start from it, as if it had been confirmed in them.
    void OpenStartProfile(const std::wstring& file);

    // Whether the 53 setting fields differ from the last profile saved or
    // loaded, or from what the last successful download or upload put
    // into the unit or the window. False at start.
    bool HasUnsavedEdits() const;

    // The tooltip of the message panel and of the port box, as they stand.
    std::wstring PanelTip() const { return panelTip_; }
    std::wstring PortTip() const { return portTip_; }

    // Where the found ports come from; ListWinSerialPorts unless a test says else.
    void SetPortLister(PortLister lister) { lister_ = std::move(lister); }

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ForwardProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    HWND CreateControl(std::size_t index);
    void PlaceControls();
    void MakeFonts();
    void ApplyFonts();
    void OrderTabStops();
    void SetUpTooltips();
    void SetIcon();
    RECT Scaled(int x, int y, int width, int height) const;
    int Scale(int pixels) const;
    SIZE WindowSize() const;

    void OnCommand(int id, int code, HWND from);
    void OnEditChange(std::size_t index);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void DrawItem(const DRAWITEMSTRUCT& item);
    void MeasureItem(MEASUREITEMSTRUCT& item) const;
    LRESULT ColourStatic(HDC dc, HWND control);

    void DrawPanel(const DRAWITEMSTRUCT& item, std::size_t index) const;
    void DrawStatusPanel(const DRAWITEMSTRUCT& item) const;
    void DrawLamp(const DRAWITEMSTRUCT& item) const;
    void DrawProgress(const DRAWITEMSTRUCT& item) const;
    void DrawPortItem(const DRAWITEMSTRUCT& item) const;
    void DrawButton(const DRAWITEMSTRUCT& item) const;

    void RefreshFoundPorts();
    void UpdatePortTip();

    void btn_saveClick();
    void btn_readClick();
    void LoadProfileFile(const std::wstring& file);
    // Runs a profile dialog from the file last confirmed in it; the chosen
    // file's path, or empty when the user cancelled.
    std::wstring RunProfileDialog(bool save, std::wstring& lastFile);
    void ShowInformation(const std::wstring& text);
    // True when there are no unsaved edits or the user chose to discard them.
    bool ConfirmDiscard();
    void SetPanelTip(const std::wstring& text);
    void ShowProgress(int done, int total);
    void HideProgress();

    std::vector<std::string> SettingTexts() const;

    HWND window_ = nullptr;
    std::vector<HWND> controls_; // by the table's index, then the progress bar
    HWND tooltip_ = nullptr;
    HWND focus_ = nullptr; // the control that had the focus when the window was last active
    UINT dpi_ = USER_DEFAULT_SCREEN_DPI;
    HFONT windowFont_ = nullptr;
    HFONT instructionFont_ = nullptr;
    bool quitOnDestroy_ = false;

    PortLister lister_ = ListWinSerialPorts;
    std::vector<std::wstring> portDescriptions_;  // of the found ports after the port box's own items
    std::optional<std::wstring> typedBeforeList_; // the port box's text while its list is open
    std::wstring panelTip_;
    std::wstring portTip_;

    std::wstring savedFile_;
    std::wstring openedFile_;
    std::wstring loadMessage_;               // what the last load said in the message panel
    std::vector<std::string> savedTexts_;    // the setting fields with no unsaved edits
    std::vector<std::string> downloadTexts_; // the setting fields the running download sends
    kv73::TransferEngine engine_{*this, *this, *this};
};

// The profile named on the command line: the first argument after the
// program's name that does not begin with "-".
std::optional<std::wstring> ProfileArgument(const std::vector<std::wstring>& arguments);

// The program's arguments, its name first, as Windows splits its command line.
std::vector<std::wstring> CommandLineArguments();
