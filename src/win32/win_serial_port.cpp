#include "win_serial_port.h"

#include "port_device.h"
#include "win_text.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <utility>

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

// The time-outs (and for CommEvent the events) that make reads wait in the
// given way. No write time-out: a write takes as long as the line needs.
bool SetReadWait(HANDLE file, WinReadWait wait)
{
    COMMTIMEOUTS timeouts{};
    switch (wait) {
    case WinReadWait::IdleGap:
        // No total time-out: a read waits for its first byte as long as it takes.
        timeouts.ReadIntervalTimeout = WinSerialPort::ReadIntervalTimeout;
        break;
    case WinReadWait::FirstByte:
        timeouts = {MAXDWORD, MAXDWORD, WinSerialPort::FirstByteTimeout, 0, 0};
        break;
    case WinReadWait::CommEvent:
        // A read returns at once with what is there.
        timeouts.ReadIntervalTimeout = MAXDWORD;
        break;
    }
    return ::SetCommTimeouts(file, &timeouts) && (wait != WinReadWait::CommEvent || ::SetCommMask(file, EV_RXCHAR));
}

// Pause before a read is made again after one that ended empty at once.
constexpr DWORD IdlePause = 20;
// An index that WaitForMultipleObjects never returns.
constexpr DWORD NotWaitedOn = MAXIMUM_WAIT_OBJECTS;

// The receiving half of the I/O thread: one overlapped operation at a time,
// a read or (CommEvent) a wait for a received byte, signalled through
// Signal(). Bytes read are handed to `deliver` as one chunk.
class Reception {
public:
    enum class Step {
        Pending, // an operation is under way
        Again,   // one ended: start the next
        Idle,    // a read ended empty sooner than it should: start the next after IdlePause
        Failed,  // Error() tells why
    };

    Reception(HANDLE file, WinReadWait wait, std::function<void(const std::uint8_t*, DWORD)> deliver)
        : file_(file)
        , wait_(wait)
        , deliver_(std::move(deliver))
    {
        overlapped_.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    ~Reception() { ::CloseHandle(overlapped_.hEvent); }
    Reception(const Reception&) = delete;
    Reception& operator=(const Reception&) = delete;

    HANDLE Signal() const { return overlapped_.hEvent; }
    bool Pending() const { return pending_ != Operation::None; }
    DWORD Error() const { return error_; }

    Step Start()
    {
        if (!waitForByte_) {
            DWORD n = 0;
            if (::ReadFile(file_, buffer_, WinSerialPort::MaxChunkSize, &n, &overlapped_))
                return AfterRead(n, false);
            return PendingOr(Operation::Read);
        }
        waitForByte_ = false;
        // A byte that came since the empty read ends the wait at once.
        if (::WaitCommEvent(file_, &events_, &overlapped_))
            return Step::Again;
        return PendingOr(Operation::Wait);
    }

    // After Signal() is set.
    Step Finish()
    {
        DWORD n = 0;
        const Operation done = std::exchange(pending_, Operation::None);
        if (!::GetOverlappedResult(file_, &overlapped_, &n, FALSE))
            return Fail();
        return done == Operation::Wait ? Step::Again : AfterRead(n, true);
    }

    // After CancelIo: waits until the pending operation has ended.
    void Abandon()
    {
        DWORD n = 0;
        if (pending_ == Operation::Wait)
            ::SetCommMask(file_, 0); // ends a wait that the cancel does not
        if (Pending())
            ::GetOverlappedResult(file_, &overlapped_, &n, TRUE);
        pending_ = Operation::None;
    }

private:
    enum class Operation { None, Read, Wait };

    // An empty read: CommEvent's found nothing queued, so a wait for a byte
    // comes next; FirstByte's ended after waiting its time out. Any other,
    // and CommEvent's third in a row (a driver that signals bytes it does
    // not give), is made again after a pause, not in a spin.
    Step AfterRead(DWORD n, bool waited)
    {
        if (n > 0) {
            emptyReads_ = 0;
            deliver_(buffer_, n);
            return Step::Again;
        }
        if (wait_ == WinReadWait::CommEvent && ++emptyReads_ < 3) {
            waitForByte_ = true;
            return Step::Again;
        }
        if (wait_ == WinReadWait::FirstByte && waited)
            return Step::Again;
        emptyReads_ = 0;
        return Step::Idle;
    }

    Step PendingOr(Operation operation)
    {
        if (::GetLastError() != ERROR_IO_PENDING)
            return Fail();
        pending_ = operation;
        return Step::Pending;
    }

    Step Fail()
    {
        error_ = ::GetLastError();
        return Step::Failed;
    }

    HANDLE file_;
    WinReadWait wait_;
    std::function<void(const std::uint8_t*, DWORD)> deliver_;
    OVERLAPPED overlapped_{};
    Operation pending_ = Operation::None;
    bool waitForByte_ = false;
    int emptyReads_ = 0;
    DWORD events_ = 0;
    DWORD error_ = ERROR_SUCCESS;
    std::uint8_t buffer_[WinSerialPort::MaxChunkSize];
};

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
    if (!::GetCommState(file, &dcb) || !SetLine(file, dcb) || !SetReadWait(file, readWait_)) {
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

// The I/O thread: always one read (or wait for bytes) under way, at most one
// write, and a wait for whichever ends first, or for Close, or for a new
// write.
void WinSerialPort::Run(HANDLE file, HANDLE stop, HANDLE wake, WPARAM session)
{
    Reception reception(file, readWait_, [this](const std::uint8_t* data, DWORD size) { Deliver(data, size); });
    OVERLAPPED writing{};
    writing.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::uint8_t> unsent;
    bool writePending = false;
    bool failed = false;
    DWORD error = ERROR_SUCCESS; // of the call that failed
    while (!failed) {
        // How long to wait: not at all while operations end at once.
        DWORD timeout = INFINITE;
        if (!reception.Pending()) {
            const Reception::Step step = reception.Start();
            failed = step == Reception::Step::Failed;
            if (failed)
                error = reception.Error();
            else if (step == Reception::Step::Again)
                timeout = 0;
            else if (step == Reception::Step::Idle)
                timeout = IdlePause;
        }
        if (!failed && !writePending && (!unsent.empty() || NextWrite(unsent))) {
            DWORD n = 0;
            if (::WriteFile(file, unsent.data(), static_cast<DWORD>(unsent.size()), &n, &writing)) {
                unsent.erase(unsent.begin(), unsent.begin() + std::min<std::size_t>(n, unsent.size()));
                timeout = 0;
            } else {
                writePending = ::GetLastError() == ERROR_IO_PENDING;
                failed = !writePending;
                if (failed)
                    error = ::GetLastError();
            }
        }
        if (failed)
            break;
        HANDLE events[4] = {stop, wake};
        DWORD count = 2;
        const DWORD readAt = reception.Pending() ? count++ : NotWaitedOn;
        const DWORD writeAt = writePending ? count++ : NotWaitedOn;
        if (readAt != NotWaitedOn)
            events[readAt] = reception.Signal();
        if (writeAt != NotWaitedOn)
            events[writeAt] = writing.hEvent;
        const DWORD which = ::WaitForMultipleObjects(count, events, FALSE, timeout) - WAIT_OBJECT_0;
        if (which == 0)
            break;
        if (which == readAt) {
            failed = reception.Finish() == Reception::Step::Failed;
            if (failed)
                error = reception.Error();
        } else if (which == writeAt) {
            writePending = false;
            DWORD n = 0;
            failed = !::GetOverlappedResult(file, &writing, &n, FALSE);
            if (failed)
                error = ::GetLastError();
            else
                unsent.erase(unsent.begin(), unsent.begin() + std::min<std::size_t>(n, unsent.size()));
        } else if (which >= count && which != WAIT_TIMEOUT - WAIT_OBJECT_0) {
            failed = true;
            error = ::GetLastError();
        }
    }
    if (reception.Pending() || writePending) {
        ::CancelIo(file);
        reception.Abandon();
        if (writePending) {
            DWORD n = 0;
            ::GetOverlappedResult(file, &writing, &n, TRUE);
        }
    }
    ::CloseHandle(writing.hEvent);
    if (failed)
        ::PostMessageW(window_, lostMessage_, session, static_cast<LPARAM>(error));
}
