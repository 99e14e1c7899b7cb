// kv73ctl on Windows: a message loop on the main thread, which runs the
// engine's Windows host (WinHostBase) and thread timers; the console's
// control events; the console's own wide-character text.
#include "platform.h"
#include "win_text.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <map>

namespace {

// Set once a loop runs: what the console asked for, and the event that
// wakes the loop to it.
std::atomic<int> stopRequested{-1};
HANDLE wake = nullptr;
// How long the console waits for a closing program before it ends it; the
// handler holds on for most of that while the loop stops every transfer.
constexpr DWORD CloseGraceMs = 4500;

std::optional<StopCause> CauseOf(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return StopCause::Interrupt;
    case CTRL_CLOSE_EVENT:
        return StopCause::HangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        return StopCause::Terminate;
    default:
        return std::nullopt;
    }
}

// Runs on a thread of its own. The first event stops the transfers; a
// second one is left to the system's handler, which ends the program. After
// a closed console the program ends when this returns, so it waits for the
// loop to have closed the ports and the run to have ended.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    const std::optional<StopCause> cause = CauseOf(event);
    int none = -1;
    if (!cause || !stopRequested.compare_exchange_strong(none, static_cast<int>(*cause)))
        return FALSE;
    ::SetEvent(wake);
    if (*cause != StopCause::Interrupt)
        ::Sleep(CloseGraceMs);
    return TRUE;
}

HANDLE Handle(Stream stream)
{
    return ::GetStdHandle(stream == Stream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) != 0;
}

bool WriteConsoleText(HANDLE handle, std::string_view utf8)
{
    std::wstring text = kv73::Utf16FromUtf8(utf8);
    std::wstring_view rest = text;
    while (!rest.empty()) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, rest.data(), static_cast<DWORD>(rest.size()), &written, nullptr) || written == 0)
            return false;
        rest.remove_prefix(written);
    }
    return true;
}

bool WriteBytes(HANDLE handle, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

struct Platform::Parts {};

Platform::Platform(int, char*[])
{
    int count = 0;
    LPWSTR* values = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; values && i < count; ++i)
        arguments_.push_back(kv73::Utf8FromUtf16(values[i]));
    ::LocalFree(values);
}

Platform::~Platform() = default;

// A thread timer: its WM_TIMER carries the callback, which the loop's
// DispatchMessage calls.
struct LoopTimer::Parts {
    std::function<void()> fired;
    UINT_PTR id = 0;
    bool repeat = false;

    static std::map<UINT_PTR, Parts*>& Running()
    {
        static std::map<UINT_PTR, Parts*> running;
        return running;
    }

    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD)
    {
        const auto it = Running().find(id);
        if (it == Running().end())
            return;
        Parts* parts = it->second;
        if (!parts->repeat)
            parts->Kill();
        parts->fired();
    }

    void Kill()
    {
        if (id == 0)
            return;
        ::KillTimer(nullptr, id);
        Running().erase(id);
        id = 0;
    }
};

LoopTimer::LoopTimer(std::function<void()> fired)
    : parts_(std::make_unique<Parts>())
{
    parts_->fired = std::move(fired);
}

LoopTimer::~LoopTimer()
{
    parts_->Kill();
}

void LoopTimer::Start(int ms, bool repeat)
{
    parts_->Kill();
    parts_->repeat = repeat;
    parts_->id = ::SetTimer(nullptr, 0, static_cast<UINT>(ms), &Parts::OnTimer);
    if (parts_->id != 0)
        Parts::Running()[parts_->id] = parts_.get();
}

void LoopTimer::Stop()
{
    parts_->Kill();
}

struct EventLoop::Parts {
    std::function<void(StopCause)> interrupted;
    bool quit = false;
};

EventLoop::EventLoop(std::function<void(StopCause)> interrupted)
    : parts_(std::make_unique<Parts>())
{
    parts_->interrupted = std::move(interrupted);
    stopRequested = -1;
    wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

EventLoop::~EventLoop()
{
    ::SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
    ::CloseHandle(wake);
    wake = nullptr;
}

void EventLoop::Run()
{
    parts_->quit = false;
    bool told = false;
    while (!parts_->quit) {
        const DWORD woken = ::MsgWaitForMultipleObjects(1, &wake, FALSE, INFINITE, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 && !told && stopRequested >= 0) {
            told = true;
            parts_->interrupted(static_cast<StopCause>(stopRequested.load()));
            continue;
        }
        MSG message;
        while (!parts_->quit && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

void EventLoop::Quit()
{
    parts_->quit = true;
}

std::optional<kv73::Failure> WriteStream(Stream stream, std::string_view utf8, const std::string& subject)
{
    const HANDLE handle = Handle(stream);
    if (IsConsole(handle) ? WriteConsoleText(handle, utf8) : WriteBytes(handle, utf8))
        return std::nullopt;
    return kv73::WindowsFailure(::GetLastError(), subject);
}

bool IsTerminal(Stream stream)
{
    return IsConsole(Handle(stream));
}

std::size_t TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(Handle(Stream::Error), &info) || info.srWindow.Right <= info.srWindow.Left)
        return 80;
    return static_cast<std::size_t>(info.srWindow.Right - info.srWindow.Left + 1);
}

// A port never takes the place of a standard handle on Windows.
void KeepStandardStreams()
{
}
