// What every Qt host of the transfer engine shares, window or not: the three
// timers, the serial port, and "let pending events run" as one turn of the
// Qt event loop. The engine that these drive is made apart (with its form
// and listener) and given to Drive.
#pragma once

#include "serial_port.h"
#include "transfer_engine.h"
#include "transfer_host.h"

#include <QTimer>

class HostBase : public kv73::TransferHost {
public:
    // The timers ("timer_tb", "timer_cf", "timer_gb") and the port ("mycom")
    // become children of `owner`, which must outlive nothing of this object.
    explicit HostBase(QObject* owner);

    // From now on the timer ticks, the received chunks and a lost port go
    // to `engine`, which must outlive this host's events.
    void Drive(kv73::TransferEngine& engine);

    std::optional<kv73::Failure> OpenComm(const std::string& name) override;
    void CloseComm() override;
    void WriteComm(std::span<const std::uint8_t> bytes) override;
    void StartTimer(kv73::Timer timer) override;
    void StopTimer(kv73::Timer timer) override;
    void ProcessPendingEvents() override;

    bool PortOpen() const { return mycom.IsOpen(); }

protected:
    QTimer& TimerFor(kv73::Timer timer);

    QTimer timer_tb;
    QTimer timer_cf;
    QTimer timer_gb;
    SerialPort mycom;

private:
    QObject* owner_;
};
