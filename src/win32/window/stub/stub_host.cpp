// Stand-in for the Windows host: the timers and the event loop, no port.
#include "win_host_base.h"
#include "win_port_list.h"

namespace {
constexpr wchar_t HostClass[] = L"kv73.stub.host";
}

std::vector<WinPortInfo> ListWinSerialPorts()
{
    return {};
}

WinHostBase::WinHostBase()
{
    // A second host finds the class already registered; that call fails, and the window is still
    // made from the existing class.
    WNDCLASSW wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = HostClass;
    RegisterClassW(&wc);
    messages_ = CreateWindowExW(0, HostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    // Set only after creation, so HostProc finds a null host for the messages sent while the
    // window is being made and leaves them to DefWindowProcW.
    SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

WinHostBase::~WinHostBase()
{
    // The window's timers go with it, so none ticks into a destroyed host.
    DestroyWindow(messages_);
}

bool WinHostBase::OpenComm(const std::string&, std::string& reason)
{
    reason = "No serial port in this build";
    return false;
}

void WinHostBase::CloseComm()
{
}
void WinHostBase::WriteComm(std::span<const std::uint8_t>)
{
}

unsigned WinHostBase::PeriodOf(kv73::Timer timer)
{
    // Periods in milliseconds; CloseAfterSuccess leaves the switch and takes the 20 below.
    switch (timer) {
    case kv73::Timer::Beacon:
        return 200;
    case kv73::Timer::Resend:
        return 2000;
    case kv73::Timer::CloseAfterSuccess:
        break;
    }
    return 20;
}

void WinHostBase::StartTimer(kv73::Timer timer)
{
    const auto i = static_cast<int>(timer);
    // A running timer is left alone, because calling SetTimer again with the same id would start
    // its period afresh.
    if (running_[i])
        return;
    running_[i] = true;
    // The id is the enum value plus one, since a timer id must not be zero; HostProc subtracts the
    // one again. The timer repeats until StopTimer.
    SetTimer(messages_, static_cast<UINT_PTR>(i + 1), PeriodOf(timer), nullptr);
}

void WinHostBase::StopTimer(kv73::Timer timer)
{
    const auto i = static_cast<int>(timer);
    running_[i] = false;
    KillTimer(messages_, static_cast<UINT_PTR>(i + 1));
}

void WinHostBase::ProcessPendingEvents()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // PeekMessageW has removed the quit message, so it is posted again for the outer loop,
            // which would otherwise never end.
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void WinHostBase::OnTimer(kv73::Timer timer)
{
    switch (timer) {
    case kv73::Timer::Beacon:
        engine_.timer_tbTimer();
        break;
    case kv73::Timer::Resend:
        engine_.timer_cfTimer();
        break;
    case kv73::Timer::CloseAfterSuccess:
        engine_.timer_gbTimer();
        break;
    }
}

LRESULT CALLBACK WinHostBase::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* host = reinterpret_cast<WinHostBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // The range 1 to 3 fits only while the values of kv73::Timer run from 0 to 2; a new timer
    // needs it widened.
    if (message == WM_TIMER && host && wParam >= 1 && wParam <= 3) {
        host->OnTimer(static_cast<kv73::Timer>(wParam - 1));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
