// The texts that every host of the engine shows beside the window's own:
// tooltips and the command line's lines. Spelled
// here once, as bytes (ASCII), so that each host only places them.
#pragma once

#include "transfer_host.h"

#include <string>

namespace kv73 {

// While the beacon calls: "Waiting for the unit for 3 s. Press its "on" button."
std::string WaitingTip(int waitedSeconds);
// A command line's waiting line: "waiting for the unit: press its "on" button (3 s)".
std::string WaitingLine(int waitedSeconds);
// A wait for the beacon's answer that ran out.
std::string NoAnswerLine(int waitSeconds);

// A transfer that ran out of the time a script gave it ("--max-time") and
// was stopped, `done` of `total` requests into it when `transferring`.
std::string MaxTimeLine(int maxSeconds, bool transferring, int done, int total);
// After a download that ended part-way.
inline constexpr const char* PartlyWrittenLine = "The unit may now hold partly written settings: repeat the download.";

// Beside "Com Is Error" (PortFailed, PortLost): why the port is not open, in
// the failure's sentence.
std::string ComErrorTip(const TransferReport& report);
// Beside "Command Over Time" (GaveUp): what the unit acknowledged and why
// the transfer ended; more than one line for a download.
std::string GaveUpTip(const TransferReport& report);

} // namespace kv73
