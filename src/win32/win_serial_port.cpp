#include "win_serial_port.h"

#include "port_device.h"
#include "win_text.h"

#include <algorithm>
#include <cwctype>

namespace {

// The line settings; what is not set here stays off (no flow control, no
// parity check, no character replaced).
void Configure(DCB& dcb, unsigned dtr, unsigned rts)
{
    dcb.BaudRate = CBR_38400;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = dtr & 3;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = rts & 3;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = 500;
    dcb.XoffLim = 500;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
}

// A device that refuses the modem lines (a pseudo-terminal behind Wine, some
// adapters) takes the settings without them; DTR and RTS are then asked for
// once more, and a refusal is let be.
bool SetLine(HANDLE file, DCB dcb)
{
    Configure(dcb, DTR_CONTROL_ENABLE, RTS_CONTROL_ENABLE);
    if (::SetCommState(file, &dcb))
        return true;
    Configure(dcb, DTR_CONTROL_DISABLE, RTS_CONTROL_DISABLE);
    if (!::SetCommState(file, &dcb))
        return false;
    ::EscapeCommFunction(file, SETDTR);
    ::EscapeCommFunction(file, SETRTS);
    return true;
}

// What the system's no to an open means for a port. Windows says "Access is
// denied" to a second program that opens a port.
kv73::FailureCode PortCode(DWORD error)
{
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return kv73::FailureCode::PortInUse;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return kv73::FailureCode::NoSuchPort;
    case ERROR_GEN_FAILURE:
    case ERROR_DEVICE_NOT_CONNECTED:
        return kv73::FailureCode::PortNotAnswering;
    default:
        return kv73::FailureCode::PortFailed;
    }
}

kv73::Failure Failure(DWORD error, std::wstring_view path)
{
    if (path.starts_with(L"\\\\.\\"))
        path.remove_prefix(4);
    return {PortCode(error), kv73::SystemReason(error), kv73::Utf8FromUtf16(path)};
}

} // namespace

std::wstring WinPortPath(std::wstring_view name)
{
    return kv73::Utf16FromUtf8(kv73::PortDevice(kv73::Utf8FromUtf16(name), kv73::PortSystem::Windows));
}

WinSerialPort::~WinSerialPort()
{
    Close();
}

void WinSerialPort::Attach(HWND window, UINT chunkMessage, UINT lostMessage)
{
    window_ = window;
    chunkMessage_ = chunkMessage;
    lostMessage_ = lostMessage;
}

std::optional<kv73::Failure> WinSerialPort::Open(std::wstring_view name)
{
    Close();
    const std::wstring path = WinPortPath(name);
    if (path.empty())
        return kv73::Failure{kv73::FailureCode::NoPortNamed, {}, {}};
    // No sharing: the port is ours alone until it closes.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OVERLAPPED, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Failure(::GetLastError(), path);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    // No total time-out: a read waits for its first byte as long as it takes.
    COMMTIMEOUTS timeouts{ReadIntervalTimeout, 0, 0, 0, 0};
    if (!::GetCommState(file, &dcb) || !SetLine(file, dcb) || !::SetCommTimeouts(file, &timeouts)) {
        const DWORD error = ::GetLastError();
        ::CloseHandle(file);
        return Failure(error, path);
    }
    ::PurgeComm(file, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR);

    file_ = file;
    stop_ = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wake_ = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ++session_;
    io_ = std::thread(&WinSerialPort::Run, this, file_, stop_, wake_, session_);
    return std::nullopt;
}

void WinSerialPort::Close()
{
    if (IsOpen()) {
        ::SetEvent(stop_);
        io_.join();
        ::CloseHandle(file_);
        ::CloseHandle(stop_);
        ::CloseHandle(wake_);
        file_ = INVALID_HANDLE_VALUE;
        stop_ = wake_ = nullptr;
    }
    const std::lock_guard lock(mutex_);
    chunks_.clear();
    writes_.clear();
}

void WinSerialPort::Write(const std::uint8_t* data, std::size_t size)
{
    if (!IsOpen() || size == 0)
        return;
    {
        const std::lock_guard lock(mutex_);
        writes_.emplace_back(data, data + size);
    }
    ::SetEvent(wake_);
}

// One chunk per notice: a chunk taker that lets events run (the receiver
// does) then gets the next chunk from inside, as it arrives.
std::vector<std::uint8_t> WinSerialPort::TakeChunk()
{
    const std::lock_guard lock(mutex_);
    noticePosted_ = false;
    if (chunks_.empty())
        return {};
    std::vector<std::uint8_t> chunk = std::move(chunks_.front());
    chunks_.pop_front();
    if (!chunks_.empty() && ::PostMessageW(window_, chunkMessage_, 0, 0))
        noticePosted_ = true;
    return chunk;
}

void WinSerialPort::Deliver(const std::uint8_t* data, DWORD size)
{
    const std::lock_guard lock(mutex_);
    chunks_.emplace_back(data, data + size);
    if (!noticePosted_ && ::PostMessageW(window_, chunkMessage_, 0, 0))
        noticePosted_ = true;
}

bool WinSerialPort::NextWrite(std::vector<std::uint8_t>& bytes)
{
    const std::lock_guard lock(mutex_);
    if (writes_.empty())
        return false;
    bytes = std::move(writes_.front());
    writes_.pop_front();
    return true;
}

// The I/O thread: always one read under way, at most one write, and a wait
// for whichever ends first, or for Close, or for a new write.
void WinSerialPort::Run(HANDLE file, HANDLE stop, HANDLE wake, WPARAM session)
{
    OVERLAPPED reading{};
    OVERLAPPED writing{};
    reading.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writing.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::uint8_t buffer[MaxChunkSize];
    std::vector<std::uint8_t> unsent;
    bool readPending = false;
    bool writePending = false;
    bool failed = false;
    DWORD n = 0;
    DWORD error = ERROR_SUCCESS; // of the call that failed
    while (!failed) {
        if (!readPending) {
            if (::ReadFile(file, buffer, MaxChunkSize, &n, &reading)) {
                if (n > 0)
                    Deliver(buffer, n);
                // A driver that answers an empty read at once is asked again
                // at a walking pace, not in a spin.
                else if (::WaitForSingleObject(stop, 20) == WAIT_OBJECT_0)
                    break;
                continue;
            }
            readPending = ::GetLastError() == ERROR_IO_PENDING;
            failed = !readPending;
            if (failed)
                error = ::GetLastError();
        }
        if (!failed && !writePending && (!unsent.empty() || NextWrite(unsent))) {
            if (::WriteFile(file, unsent.data(), static_cast<DWORD>(unsent.size()), &n, &writing)) {
                unsent.erase(unsent.begin(), unsent.begin() + n);
                continue;
            }
            writePending = ::GetLastError() == ERROR_IO_PENDING;
            failed = !writePending;
            if (failed)
                error = ::GetLastError();
        }
        if (failed)
            break;
        const HANDLE events[] = {stop, wake, reading.hEvent, writing.hEvent};
        const DWORD which = ::WaitForMultipleObjects(writePending ? 4 : 3, events, FALSE, INFINITE);
        if (which == WAIT_OBJECT_0)
            break;
        if (which == WAIT_OBJECT_0 + 2) {
            readPending = false;
            failed = !::GetOverlappedResult(file, &reading, &n, FALSE);
            if (failed)
                error = ::GetLastError();
            else if (n > 0)
                Deliver(buffer, n);
        } else if (which == WAIT_OBJECT_0 + 3) {
            writePending = false;
            failed = !::GetOverlappedResult(file, &writing, &n, FALSE);
            if (failed)
                error = ::GetLastError();
            else
                unsent.erase(unsent.begin(), unsent.begin() + std::min<std::size_t>(n, unsent.size()));
        } else if (which != WAIT_OBJECT_0 + 1) {
            failed = true;
            error = ::GetLastError();
        }
    }
    if (readPending || writePending) {
        ::CancelIo(file);
        if (readPending)
            ::GetOverlappedResult(file, &reading, &n, TRUE);
        if (writePending)
            ::GetOverlappedResult(file, &writing, &n, TRUE);
    }
    ::CloseHandle(reading.hEvent);
    ::CloseHandle(writing.hEvent);
    if (failed)
        ::PostMessageW(window_, lostMessage_, session, static_cast<LPARAM>(error));
}
