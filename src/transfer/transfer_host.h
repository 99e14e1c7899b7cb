// What the transfer engine needs from the outside world, in two parts:
//
// - TransferHost, the platform: the serial port, the three timers and "let
//   pending events run". The Qt hosts (HostBase: the Linux window and
//   kv73ctl) and the Windows host (WinHostBase) implement it; tests implement
//   it with a recording fake and fire the timer ticks by hand. A host hands
//   every timer tick to TransferEngine::TimerTick and every received chunk to
//   TransferEngine::mycomReceiveData.
// - TransferListener, whoever shows the transfer: the window model, or a
//   command line's job. The engine tells it what changed.
//
// The fields the engine reads and fills (FormFields) are given to the engine
// on their own.
#pragma once

#include "failure.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kv73 {

enum class Timer {
    Beacon,            // timer_tb: the connect beacon
    Resend,            // timer_cf: repeat the outstanding request
    CloseAfterSuccess, // timer_gb: close the port after a success box
};

// The period of each timer, in milliseconds; every host runs them at these.
constexpr int TimerPeriodMs(Timer timer)
{
    switch (timer) {
    case Timer::Beacon:
        return 200;
    case Timer::Resend:
        return 2000;
    case Timer::CloseAfterSuccess:
        break;
    }
    return 20;
}

enum class Lamp {
    Port,     // s_com
    Activity, // s_status
};

enum class LampColour { Red, Green };

// How a transfer stands, for a listener that shows more than the window's
// own texts: a progress indicator, a tooltip, a command line's result.
struct TransferReport {
    enum class Kind {
        Refused,    // a download that did not start (a text the unit cannot store): `reason` and `detail` say why
        PortFailed, // the port could not be opened: `failure` says why
        PortLost,   // the port failed while the beacon called, as `failure` says: the beacon has stopped
        Connecting, // the beacon calls the unit: once when the port opened, then per tick
        Progress,   // the unit acknowledged one more request
        Succeeded,  // the last reply is in; the success box comes next
        GaveUp,     // a request stayed unanswered: "Command Over Time" comes next
        Stopped,    // Stop
    };

    Kind kind = Kind::Connecting;
    bool download = false;
    int done = 0;          // requests of this transfer that the unit acknowledged
    int total = 0;         // DownloadRequests or UploadRequests
    int beacons = 0;       // connect requests sent since this start
    int waitedSeconds = 0; // how long the beacon has called, in whole seconds
    // GaveUp: verified replies, since the request was last sent, that
    // answered no request outstanding.
    int strayReplies = 0;
    // PortFailed, PortLost: why the port is not open; GaveUp: how the port
    // failed during the transfer, when it did.
    std::optional<Failure> failure{};
    std::string reason{}; // Refused: the refusal's line
    std::string detail{}; // Refused: one line per field refused
};

class TransferHost {
public:
    virtual ~TransferHost() = default;

    // Opens the named port (38400 8N1, no flow control, exclusive); `name`
    // is UTF-8, as typed in the port box. A failure names the device that
    // the name stands for.
    virtual std::optional<Failure> OpenComm(const std::string& name) = 0;
    // Never fails; does nothing when the port is closed. Drops unsent bytes.
    virtual void CloseComm() = 0;
    // Queues the bytes and returns at once; dropped when the port is closed.
    virtual void WriteComm(std::span<const std::uint8_t> bytes) = 0;

    // Starting a stopped timer begins a full period (TimerPeriodMs);
    // starting a running one leaves its rhythm alone.
    virtual void StartTimer(Timer timer) = 0;
    virtual void StopTimer(Timer timer) = 0;

    // Lets pending events run (timer ticks, clicks, received chunks); may
    // re-enter the engine.
    virtual void ProcessPendingEvents() = 0;
};

// Texts are Windows-1252, as every text of the core.
class TransferListener {
public:
    virtual ~TransferListener() = default;

    // The message panel; `detail` (possibly empty) is offered beside the
    // text, for instance as a tooltip.
    virtual void ShowStatus(const std::string& text, const std::string& detail) = 0;
    // A lamp took another colour. Both are red at first.
    virtual void LampChanged(Lamp lamp, LampColour colour) = 0;
    // Modal box, caption "Information", one OK button; returns when OK is
    // pressed. Events keep running meanwhile and may re-enter the engine.
    virtual void ShowMessage(const std::string& text) = 0;
    // Called after the status text that goes with the report, and before the
    // box that goes with it, whose nested event loop may run anything.
    virtual void Report(const TransferReport& report) = 0;
    // A handler of the engine is about to return to the event loop, or to
    // open a box: what changed since the last call may be shown now, once.
    virtual void Settled() {}
};

} // namespace kv73
