/*
 * Turns the current states of the jobs into lines on standard error. Update looks at the states
 * anew at each call: on a terminal it redraws the whole block of lines, elsewhere it prints a
 * unit's line when that tells something new. Both ways take their words from LineOf. The jobs are
 * held as plain pointers, so they must outlive the board.
 */
#include "progress_board.h"

#include "host_texts.h"
#include "output.h"
#include "platform.h"

#include <algorithm>

using namespace kv73;

namespace {

constexpr int BarWidth = 30;
// Off a terminal: seconds between waiting lines, and parts of a transfer
// with a line each.
constexpr int PlainWaitEvery = 5;
constexpr int PlainSteps = 4;

std::string Bar(int done, int total)
{
    // With 7 of 35 done, 7 * 30 / 35 gives 6 marks and 24 dots. A total of 0 gives an empty bar
    // instead of a division by zero.
    const int filled = total > 0 ? done * BarWidth / total : 0;
    return "[" + std::string(static_cast<std::size_t>(filled), '#')
           + std::string(static_cast<std::size_t>(BarWidth - filled), '.') + "]";
}

const char* Verb(const UnitState& s)
{
    if (s.direction == Direction::Download)
        return "writing";
    return s.readingBack ? "reading back" : "reading";
}

} // namespace

ProgressBoard::ProgressBoard(const std::vector<UnitJob*>& jobs, bool terminal)
    : jobs_(jobs)
    , terminal_(terminal)
    , printed_(jobs.size())
    , shownStep_(jobs.size(), -1)
{
    for (const UnitJob* job : jobs_)
        portWidth_ = std::max(portWidth_, Width(ShownPort(*job)));
}

std::string ProgressBoard::ShownPort(const UnitJob& job)
{
    return Visible(job.Port());
}

std::string ProgressBoard::LineOf(const UnitJob& job) const
{
    const UnitState& s = job.State();
    const std::string port = Padded(ShownPort(job), portWidth_);
    switch (s.phase) {
    case UnitState::Phase::Opening:
        return port + "  opening the port";
    case UnitState::Phase::Waiting:
        return port + "  " + WaitingLine(s.waitedSeconds);
    case UnitState::Phase::Transferring: {
        const std::string count = std::to_string(s.done) + "/" + std::to_string(s.total);
        return port + "  " + Verb(s) + " " + (terminal_ ? Bar(s.done, s.total) + " " : "") + count;
    }
    case UnitState::Phase::Done:
        break;
    }
    return port + "  " + Visible(job.Result().message);
}

void ProgressBoard::Update()
{
    if (terminal_) {
        Redraw();
        return;
    }
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        const UnitState& s = jobs_[i]->State();
        const bool quietWait = s.phase == UnitState::Phase::Opening
                               || (s.phase == UnitState::Phase::Waiting && s.waitedSeconds % PlainWaitEvery != 0);
        // Of 35 requests, 8 * 4 / 35 is still part 0 and 9 * 4 / 35 is part 1, so the ninth is
        // told. The last request is told in any case, and done equal to total, 0 of 0 included,
        // ends the test before the division.
        const bool quietStep = s.phase == UnitState::Phase::Transferring && s.done != s.total
                               && s.done * PlainSteps / s.total == shownStep_[i];
        const std::string line = LineOf(*jobs_[i]);
        if (line == printed_[i] || quietWait || quietStep)
            continue;
        // Changed for printed lines only. The -1 equals no part, so the next transfer's first line
        // is not held back.
        shownStep_[i] = s.total > 0 ? s.done * PlainSteps / s.total : -1;
        printed_[i] = line;
        PrintError(line + "\n");
    }
}

// Moves back up over the lines drawn last time and draws them anew.
void ProgressBoard::Redraw()
{
    std::string out = drawn_ ? "\x1b[" + std::to_string(jobs_.size()) + "A" : "";
    // One column is left free so that no line wraps: a wrapped line would take two rows, and the
    // move up by the number of jobs would then stop short.
    const std::size_t columns = TerminalColumns() - 1;
    for (const UnitJob* job : jobs_)
        out += "\r\x1b[2K" + Left(LineOf(*job), columns) + "\n";
    drawn_ = true;
    PrintError(out);
}
