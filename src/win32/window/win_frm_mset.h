// The program's one window on Windows: a native view of the window model.
// It makes the controls from the layout table (win_controls.h), paints the
// owner-drawn ones in the skin's colours, runs the boxes and dialogs, and
// owns the platform host (the three timers and the serial port) that the
// model's engine runs on. It tells the model what the user did and shows what
// the model says changed; what the window does and shows is the model's.
//
// For a screen reader and the end-to-end driver, a lamp's window text names
// its colour ("red", "green") and the message panel's is the panel's text.
#pragma once

#include "win_host_base.h"
#include "win_port_list.h"
#include "window_model.h"
#include "window_view.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WinControls;
class WinPortBox;

class Tfrm_mset : public kv73::WindowView {
public:
    using PortLister = std::function<std::vector<WinPortInfo>()>;

    // Creates the window, hidden.
    Tfrm_mset();
    ~Tfrm_mset() override;
    Tfrm_mset(const Tfrm_mset&) = delete;
    Tfrm_mset& operator=(const Tfrm_mset&) = delete;

    kv73::WindowModel& Model() { return model_; }
    const kv73::WindowModel& Model() const { return model_; }
    const WinHostBase& Host() const { return host_; }
    HWND Window() const { return window_; }
    // The child window of a control of the table (or ProgressName), or null.
    HWND Control(std::string_view name) const;
    // Where the found ports come from; ListWinSerialPorts unless a test says else.
    void SetPortLister(PortLister lister) { lister_ = std::move(lister); }

    // Shows the window and gives cbox_com the focus.
    void Display(int showCommand = SW_SHOWNORMAL);
    // Runs the event loop until the window is closed; the program's exit code.
    int Run();

    // WindowView.
    void ShowText(std::string_view control) override;
    void ShowInformation(const std::u16string& text) override;
    bool AskDiscard() override;
    std::optional<std::string> ChooseProfile(kv73::ProfileDialog dialog, const std::string& startFile) override;

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void Create();
    void BindControls();

    void OnCommand(int id, int code, HWND from);
    void OnPortBox(int code);
    void OnDpiChanged(UINT dpi, const RECT& suggested);
    void DrawItem(const DRAWITEMSTRUCT& item) const;

    void ShowLamps() override;
    void ShowPanel() override;
    void ShowProgress() override;
    void ShowPorts() override;
    void ShowPortTip() override;

    WinHostBase host_;
    kv73::WindowModel model_;
    HWND window_ = nullptr;
    std::unique_ptr<WinControls> controls_;
    std::unique_ptr<WinPortBox> portBox_;
    PortLister lister_;
    HWND focus_ = nullptr;     // the control that had the focus when the window was last active
    bool showingText_ = false; // a text the model set is going into a control
    bool quitOnDestroy_ = false;
};

// The program's arguments after its name, as Windows splits its command
// line, in UTF-8.
std::vector<std::string> CommandLineArguments();
