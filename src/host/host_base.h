// What every host of the transfer engine shares, window or not: the three
// timers, the serial port, and "let pending events run" as one turn of the
// Qt event loop. A host derives from it and adds what it shows: the edits,
// lamps, message panel and boxes.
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

    kv73::TransferEngine& Engine() { return engine_; }
    const kv73::TransferEngine& Engine() const { return engine_; }

    bool OpenComm(const std::string& name, std::string& reason) override;
    void CloseComm() override;
    void WriteComm(std::span<const std::uint8_t> bytes) override;
    void StartTimer(kv73::Timer timer) override;
    void StopTimer(kv73::Timer timer) override;
    void ProcessPendingEvents() override;

protected:
    QTimer& TimerFor(kv73::Timer timer);

    QTimer timer_tb;
    QTimer timer_cf;
    QTimer timer_gb;
    SerialPort mycom;

private:
    kv73::TransferEngine engine_{*this};
};
