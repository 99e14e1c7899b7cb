/*
 * Runs the transfer engine from a hidden message window. Timer ticks, received chunks and the
 * notice of a lost port arrive there as messages, and HostProc passes them on to the engine given
 * to Drive. In the other direction, the engine's calls open, close and write the port and start or
 * stop timers. The port's thread only posts to the window, so the engine is called on the thread
 * that dispatches its messages.
 */
#include "win_host_base.h"

#include "win_text.h"

using namespace kv73;

namespace {

constexpr UINT ChunkMessage = WM_APP + 1;
constexpr UINT PortLostMessage = WM_APP + 2;
constexpr wchar_t HostClass[] = L"kv73.WinHostBase";

constexpr Timer Timers[] = {Timer::Beacon, Timer::Resend, Timer::CloseAfterSuccess};

UINT_PTR TimerId(Timer timer)
{
    // Beacon has the value 0 and a timer id must not be zero, so the ids run from 1 to 3.
    return static_cast<UINT_PTR>(timer) + 1;
}

void RegisterHostClass()
{
    // The static makes registration happen once per process, however many hosts are made;
    // registering the same class name again would fail.
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        // Messages sent during creation get default handling; the constructor installs HostProc
        // only after storing the host pointer that it reads.
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = HostClass;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

} // namespace

WinHostBase::WinHostBase(WinReadWait readWait)
    : mycom(readWait)
{
    RegisterHostClass();
    messages_ = ::CreateWindowExW(0, HostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr),
                                  nullptr);
    ::SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(messages_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinHostBase::HostProc));
    mycom.Attach(messages_, ChunkMessage, PortLostMessage);
}

WinHostBase::~WinHostBase()
{
    // Closing joins the I/O thread first, so nothing posts to the window once it is destroyed.
    mycom.Close();
    for (Timer timer : Timers)
        StopTimer(timer);
    ::DestroyWindow(messages_);
}

std::optional<Failure> WinHostBase::OpenComm(const std::string& name)
{
    return mycom.Open(Utf16FromUtf8(name));
}

void WinHostBase::CloseComm()
{
    mycom.Close();
}

void WinHostBase::WriteComm(std::span<const std::uint8_t> bytes)
{
    mycom.Write(bytes.data(), bytes.size());
}

void WinHostBase::StartTimer(Timer timer)
{
    bool& running = running_[static_cast<int>(timer)];
    // SetTimer on a running id would restart its period.
    if (running)
        return;
    running = ::SetTimer(messages_, TimerId(timer), static_cast<UINT>(TimerPeriodMs(timer)), nullptr) != 0;
}

// KillTimer also removes the timer's messages that wait in the queue.
void WinHostBase::StopTimer(Timer timer)
{
    bool& running = running_[static_cast<int>(timer)];
    if (running)
        ::KillTimer(messages_, TimerId(timer));
    running = false;
}

void WinHostBase::ProcessPendingEvents()
{
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // Returning is essential: the loop would otherwise fetch its own reposted WM_QUIT forever.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

void WinHostBase::OnPortLost(DWORD error)
{
    mycom.Close();
    if (engine_)
        engine_->PortLost({FailureCode::PortLost, SystemReason(error), {}});
}

void WinHostBase::OnTimer(Timer timer)
{
    if (!TimerRunning(timer) || !engine_)
        return;
    engine_->TimerTick(timer);
    TimerTicked(timer);
}

LRESULT CALLBACK WinHostBase::HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* host = reinterpret_cast<WinHostBase*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (host == nullptr)
        return ::DefWindowProcW(window, message, wParam, lParam);
    switch (message) {
    case WM_TIMER:
        for (Timer timer : Timers) {
            if (TimerId(timer) == wParam)
                host->OnTimer(timer);
        }
        return 0;
    case ChunkMessage:
        // The chunk can be empty, since Close clears the queue while a notice may still be
        // waiting.
        if (const std::vector<std::uint8_t> chunk = host->mycom.TakeChunk(); !chunk.empty() && host->engine_)
            host->engine_->mycomReceiveData(chunk);
        return 0;
    case PortLostMessage:
        // A notice from a session closed since is stale.
        if (wParam == host->mycom.Session() && host->mycom.IsOpen())
            host->OnPortLost(static_cast<DWORD>(lParam));
        return 0;
    default:
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
}
