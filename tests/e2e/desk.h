// The window beside a simulated unit: kv73sim runs as a child process on a
// link of its own in a scratch folder, which also holds its memory file and
// its log, and transfers are run by clicking the window's buttons.
#pragma once

#include "sim_client.h"
#include "sim_log.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Tfrm_mset;

// How a transfer ended: the message box it showed and when.
struct TransferEnding {
    std::string message; // empty: no box came in time
    Clock::time_point shownAt;
};

class SimulatedDesk {
public:
    // Starts kv73sim with `options` (faults, --paced, ...). `memory`, when not
    // empty, is the unit's memory at start: exactly 3584 bytes.
    explicit SimulatedDesk(std::vector<std::string> options, const kv73::Bytes& memory = {});

    // The unit printed its link and is ready for the window.
    bool Ready() const;
    const std::string& Link() const { return link_; }

    // Points the window's "Com Port" at the unit, clicks `button` and runs
    // the event loop until a message box shows, calls `whileBoxShows` (when
    // given), presses the box's OK, then waits for the port to close.
    TransferEnding Run(Tfrm_mset& window, const char* button, milliseconds timeout,
                       std::function<void()> whileBoxShows = {});

    // Presses the unit's "on" button (for --switch-on=signal).
    void SwitchOn() const;
    // Stops the unit: from here on its memory file and its log are complete.
    void StopUnit();
    kv73::Bytes Memory() const;
    std::vector<LogLine> Log() const;

private:
    ScratchFolder folder_;
    std::string link_;
    std::unique_ptr<SimProcess> unit_;
};

// Microseconds on the clock of the unit's log.
long long LogTime(Clock::time_point time);
