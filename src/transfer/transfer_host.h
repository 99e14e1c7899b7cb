// Everything the transfer engine needs from the outside world. The Qt window
// implements it; tests implement it with a recording fake and fire the timer
// ticks by hand.
#pragma once

#include "form_fields.h"

#include <cstdint>
#include <span>
#include <string>

namespace kv73 {

enum class Timer {
    Beacon,            // timer_tb, 200 ms: the connect beacon
    Resend,            // timer_cf, 2000 ms: repeat the outstanding request
    CloseAfterSuccess, // timer_gb, 20 ms: close the port after a success box
};

enum class Lamp {
    Port,     // s_com
    Activity, // s_status
};

enum class LampColour { Red, Green };

// How a transfer stands, for a host that shows more than the window's own
// texts: a progress indicator, a tooltip, a command line's result.
struct TransferReport {
    enum class Kind {
        Refused,    // a download that did not start: `reason` and `detail` say why
        PortFailed, // the port could not be opened: `reason` holds the system's words
        PortLost,   // the port failed while the beacon called: the beacon has stopped
        Connecting, // the beacon calls the unit: once when the port opened, then per tick
        Progress,   // the unit acknowledged one more request
        Succeeded,  // the last reply is in; the success box comes next
        GaveUp,     // a request stayed unanswered: "Command Over Time" comes next
        Stopped,    // Stop
    };
    // The counts, for every kind; the rest is filled in where it applies.
    TransferReport(Kind k, bool isDownload = false, int requestsDone = 0, int requests = 0, int beaconsSent = 0)
        : kind(k)
        , download(isDownload)
        , done(requestsDone)
        , total(requests)
        , beacons(beaconsSent)
    {
    }

    Kind kind;
    bool download = false;
    int done = 0;    // requests of this transfer that the unit acknowledged
    int total = 0;   // DownloadRequests or UploadRequests
    int beacons = 0; // connect requests sent since this start
    // GaveUp: verified replies, since the request was last sent, that
    // answered no request outstanding; and whether the port failed during
    // the transfer (its words in `reason`).
    int strayReplies = 0;
    bool portLost = false;
    std::string reason; // Refused: the refusal's line; PortFailed, PortLost: the system's words
    std::string detail; // Refused: one line per field refused
};

class TransferHost : public FormFields {
public:
    // Opens the named port (38400 8N1, no flow control, exclusive). On
    // failure returns false and puts the system's reason into `reason`.
    virtual bool OpenComm(const std::string& name, std::string& reason) = 0;
    // Never fails; does nothing when the port is closed. Drops unsent bytes.
    virtual void CloseComm() = 0;
    // Queues the bytes and returns at once; dropped when the port is closed.
    virtual void WriteComm(std::span<const std::uint8_t> bytes) = 0;

    // Starting a stopped timer begins a full period; starting a running one
    // leaves its rhythm alone.
    virtual void StartTimer(Timer timer) = 0;
    virtual void StopTimer(Timer timer) = 0;

    virtual void SetLamp(Lamp lamp, LampColour colour) = 0;
    virtual LampColour LampState(Lamp lamp) const = 0;
    // The message panel; `detail` (possibly empty) is offered beside the text,
    // for instance as a tooltip.
    virtual void ShowStatus(const std::string& text, const std::string& detail = {}) = 0;
    // Modal box, caption "Information", one OK button; returns when OK is
    // pressed. Events keep running meanwhile and may re-enter the engine.
    virtual void ShowMessage(const std::string& text) = 0;
    // Lets pending events run (timer ticks, clicks, received chunks); may
    // re-enter the engine.
    virtual void ProcessPendingEvents() = 0;
    // Called after the status text that goes with the report, so a host may
    // amend what the panel shows, and before the box that goes with it,
    // whose nested event loop may run anything.
    virtual void Report(const TransferReport& report) { (void)report; }
};

} // namespace kv73
