#include "win_host_base.h"

#include "win_text.h"
#include "windows1252.h"

using namespace kv73;

namespace {

constexpr UINT ChunkMessage = WM_APP + 1;
constexpr UINT PortLostMessage = WM_APP + 2;
constexpr wchar_t HostClass[] = L"kv73.WinHostBase";

constexpr Timer Timers[] = {Timer::Beacon, Timer::Resend, Timer::CloseAfterSuccess};

UINT_PTR TimerId(Timer timer)
{
    return static_cast<UINT_PTR>(timer) + 1;
}

void RegisterHostClass()
{
    static const bool registered = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = HostClass;
        return ::RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

} // namespace

std::wstring Utf16FromCp1252(std::string_view bytes)
{
    return Utf16FromUtf8(Cp1252ToUtf8(bytes));
}

std::string Cp1252FromUtf16(std::wstring_view text)
{
    return Utf8ToCp1252(Utf8FromUtf16(text));
}

std::wstring WindowText(HWND window)
{
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

std::optional<char32_t> FirstLostCharacter(std::wstring_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
                          && text[i + 1] < 0xE000;
        if (pair)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (!UnicodeToCp1252(c))
            return c;
    }
    return std::nullopt;
}

WinHostBase::WinHostBase()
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
