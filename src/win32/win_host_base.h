// What every Windows host of the transfer engine shares, window or not: the
// three timers, the serial port, and "let pending events run" as one
// PeekMessage loop. A host derives from it and adds what it shows: the edits,
// lamps, message panel and boxes.
//
// The timers and the port's notices go to a message-only window of the host's
// own, so a host needs no window of its own to run the engine (a console
// program could use it). Everything runs on the thread that made the host;
// the port's reader thread only posts messages to it.
#pragma once

#include "transfer_engine.h"
#include "transfer_host.h"
#include "win_serial_port.h"

#include <windows.h>

class WinHostBase : public kv73::TransferHost {
public:
    WinHostBase();
    ~WinHostBase() override;
    WinHostBase(const WinHostBase&) = delete;
    WinHostBase& operator=(const WinHostBase&) = delete;

    kv73::TransferEngine& Engine() { return engine_; }
    const kv73::TransferEngine& Engine() const { return engine_; }

    bool OpenComm(const std::string& name, std::string& reason) override;
    void CloseComm() override;
    void WriteComm(std::span<const std::uint8_t> bytes) override;
    void StartTimer(kv73::Timer timer) override;
    void StopTimer(kv73::Timer timer) override;
    void ProcessPendingEvents() override;

    // The period of a timer in milliseconds (200, 2000, 20).
    static unsigned PeriodOf(kv73::Timer timer);

private:
    static LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnTimer(kv73::Timer timer);

    HWND messages_ = nullptr; // message-only window for timers and port notices
    bool running_[3] = {};
    WinSerialPort mycom;
    kv73::TransferEngine engine_{*this};
};
