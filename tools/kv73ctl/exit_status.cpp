#include "exit_status.h"

#include <algorithm>
#include <array>

namespace {

const std::array<ExitStatusRow, 7> Rows = {{
    {ExitStatus::Success, "success", "success"},
    {ExitStatus::BadInput, "bad-input", "bad arguments, or a file that cannot be read or written or is not a profile"},
    {ExitStatus::PortError, "port-error", "a port cannot be opened (the reason is given in plain words)"},
    {ExitStatus::NoAnswer, "no-answer", "the unit did not answer in time (\"Command Over Time\", --wait, --max-time)"},
    {ExitStatus::Differences, "differences", "verify found settings that differ"},
    {ExitStatus::Refused, "refused", "refused input: a text the unit cannot store"},
    {ExitStatus::Interrupted, "interrupted", "interrupted with Ctrl+C"},
}};

} // namespace

std::span<const ExitStatusRow> ExitStatuses()
{
    return Rows;
}

const char* ExitStatusName(ExitStatus status)
{
    return std::find_if(Rows.begin(), Rows.end(), [&](const ExitStatusRow& r) { return r.status == status; })->name;
}
