/*
 * Keeps the number, JSON name and help text of each exit status in one table, and maps the cause
 * of an outside stop to its status.
 */
#include "exit_status.h"

#include <algorithm>
#include <array>

namespace {

// The help prints the rows in this order. The seven spaces in a continued meaning match the indent
// ExitStatusHelp gives the first line.
const std::array<ExitStatusRow, 9> Rows = {{
    {ExitStatus::Success, "success", "success"},
    {ExitStatus::BadInput, "bad-input",
     "bad arguments, a file that cannot be read or written or is not a profile,\n"
     "       or standard output that failed"},
    {ExitStatus::PortError, "port-error", "a port cannot be opened (the reason is given in plain words)"},
    {ExitStatus::NoAnswer, "no-answer", "the unit did not answer in time (\"Command Over Time\", --wait, --max-time)"},
    {ExitStatus::Differences, "differences", "verify found settings that differ"},
    {ExitStatus::Refused, "refused", "refused input: a text the unit cannot store"},
    {ExitStatus::HungUp, "hung-up", "stopped by SIGHUP: the terminal closed"},
    {ExitStatus::Interrupted, "interrupted", "interrupted with Ctrl+C"},
    {ExitStatus::Terminated, "terminated", "stopped by SIGTERM"},
}};

} // namespace

std::span<const ExitStatusRow> ExitStatuses()
{
    return Rows;
}

const char* ExitStatusName(ExitStatus status)
{
    // The search result is used without a test for the end, so each ExitStatus must have a row in
    // the table.
    return std::find_if(Rows.begin(), Rows.end(), [&](const ExitStatusRow& r) { return r.status == status; })->name;
}

ExitStatus StoppedBy(StopCause cause)
{
    switch (cause) {
    case StopCause::HangUp:
        return ExitStatus::HungUp;
    case StopCause::Terminate:
        return ExitStatus::Terminated;
    case StopCause::Interrupt:
        break;
    }
    // Interrupt leaves the switch to return here, which also gives the function a result after the
    // switch.
    return ExitStatus::Interrupted;
}
