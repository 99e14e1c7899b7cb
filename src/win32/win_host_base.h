// What every Windows host of the transfer engine shares, window or not: the
// three timers, the serial port, and "let pending events run" as one
// PeekMessage loop. The engine that these drive is made apart (with its form
// and listener) and given to Drive.
//
// The timers and the port's notices go to a message-only window of the host's
// own, so a host needs no window of its own to run the engine (a console
// program could use it). Everything runs on the thread that made the host;
// the port's I/O thread only posts messages to it.
//
// Port names and failures are UTF-8; they cross into UTF-16 at the port
// (win_text.h).
#pragma once

#include "transfer_engine.h"
#include "transfer_host.h"
#include "win_serial_port.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

class WinHostBase : public kv73::TransferHost {
public:
    // `readWait`: how the port waits for received bytes; the program's own
    // way unless a benchmark measures another.
    explicit WinHostBase(WinReadWait readWait = WinSerialPort::DefaultReadWait);
    ~WinHostBase() override;
    WinHostBase(const WinHostBase&) = delete;
    WinHostBase& operator=(const WinHostBase&) = delete;

    // From now on the timer ticks, the received chunks and a lost port go
    // to `engine`, which must outlive this host's messages.
    void Drive(kv73::TransferEngine& engine) { engine_ = &engine; }

    // A failed open names the port with the system's words; its sentence
    // reads "COM3: Access is denied. The port is in use by another program;
    // close that program and try again."
    std::optional<kv73::Failure> OpenComm(const std::string& name) override;
    void CloseComm() override;
    void WriteComm(std::span<const std::uint8_t> bytes) override;
    void StartTimer(kv73::Timer timer) override;
    void StopTimer(kv73::Timer timer) override;
    // Runs every message waiting for this thread, for any of its windows. A
    // WM_QUIT found there is posted again for the main loop and ends the turn.
    void ProcessPendingEvents() override;

    bool TimerRunning(kv73::Timer timer) const { return running_[static_cast<int>(timer)]; }
    bool PortOpen() const { return mycom.IsOpen(); }

protected:
    // The port failed while open (an adapter pulled out), with the system's
    // error code: the port closes, as the Linux host's does, and the engine
    // is told. While the beacon calls, that ends the call at once; a running
    // transfer ends through the resend give-up, which then names the cause.
    virtual void OnPortLost(DWORD error);
    // A timer's tick, after the engine has had it (the port is closed after
    // Timer::CloseAfterSuccess's).
    virtual void TimerTicked(kv73::Timer) {}

private:
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(kv73::Timer timer);

    HWND messages_ = nullptr; // message-only window for timers and port notices
    bool running_[3] = {};
    WinSerialPort mycom;
    kv73::TransferEngine* engine_ = nullptr;
};
