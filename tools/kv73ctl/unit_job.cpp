/*
 * Runs a job's steps through the engine one at a time, driven by callbacks: Start begins the first
 * step, and a later one begins once the port of the step before has closed. The engine's reports
 * move the phase on to Waiting and Transferring, while timers bound each wait and the whole job.
 * The ways a job can end meet in Finish, which sets Done; the handlers check Finished first,
 * because a report or a timer may still come after that.
 */
#include "unit_job.h"

#include "host_texts.h"
#include "transfer_engine.h"
#include "windows1252.h"

using namespace kv73;

namespace {

constexpr int WaitTickMs = 1000;

std::chrono::milliseconds Since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
}

} // namespace

// The steps must not be empty, since RunStep indexes them unchecked. The callbacks set here hold
// this, so the job has to stay at one address.
UnitJob::UnitJob(std::string port, const FieldTexts& fields, std::vector<Direction> steps,
                 std::optional<int> waitSeconds, std::optional<int> maxSeconds)
    : port_(std::move(port))
    , fields_(fields)
    , steps_(std::move(steps))
    , waitSeconds_(waitSeconds)
    , maxSeconds_(maxSeconds)
{
    host_->reported = [this](const TransferReport& report) { OnReport(report); };
    host_->closedAfterSuccess = [this] { OnClosedAfterSuccess(); };
}

void UnitJob::Changed() const
{
    if (changed)
        changed();
}

void UnitJob::Start()
{
    started_ = Clock::now();
    // Started once for the job and left alone by RunStep, so the limit covers the steps together.
    if (maxSeconds_)
        maxTimeOver_.Start(*maxSeconds_ * 1000, false);
    RunStep();
}

void UnitJob::RunStep()
{
    // A fresh state keeps the byte counts and waited seconds of the step before from showing in
    // this one.
    state_ = UnitState{};
    state_.direction = steps_[step_];
    state_.readingBack = step_ > 0;
    host_->Fields() = fields_;
    // Must follow the assignment of the fields, which puts the profile's own port name in the port
    // field.
    host_->SetPort(port_);
    if (state_.direction == Direction::Download)
        host_->Engine().btn_downClick();
    else
        host_->Engine().btn_loadClick();
}

void UnitJob::Interrupt()
{
    if (Finished())
        return;
    // Stop comes before Finish, so a report that the engine sends from within the click still
    // passes the check in OnReport.
    host_->Engine().btn_stopClick();
    Finish(ExitStatus::Interrupted, "Interrupted; the port is closed.");
}

void UnitJob::OnReport(const TransferReport& report)
{
    if (Finished())
        return;
    using Kind = TransferReport::Kind;
    state_.done = report.done;
    state_.total = report.total;
    // Kept before the switch, because Finish calls ended, and its listener must find the transfer
    // in the result.
    if (const std::optional<JournalEnd> end = EndOnRecord(report))
        result_.ended.push_back(EndedNow(*end, report, host_->Fields()));
    switch (report.kind) {
    case Kind::Refused:
        Finish(ExitStatus::Refused, Cp1252ToUtf8(report.reason), Cp1252ToUtf8(report.detail));
        return;
    case Kind::PortFailed:
    case Kind::PortLost:
        Finish(ExitStatus::PortError, std::string(StatusComError) + ": " + FailureText(*report.failure));
        return;
    case Kind::GaveUp:
        Finish(ExitStatus::NoAnswer, MessageOverTime, Cp1252ToUtf8(GaveUpTip(report)));
        return;
    case Kind::Connecting:
        // The wait starts at the report with no beacons counted; later Connecting reports leave
        // its start time and timers alone.
        if (report.beacons == 0) {
            state_.phase = UnitState::Phase::Waiting;
            waited_ = Clock::now();
            waitTick_.Start(WaitTickMs, true);
            if (waitSeconds_)
                waitOver_.Start(*waitSeconds_ * 1000, false);
        }
        break;
    case Kind::Progress:
        state_.phase = UnitState::Phase::Transferring;
        waitTick_.Stop();
        waitOver_.Stop();
        break;
    // Neither ends the job here: after a success the port is still open until
    // OnClosedAfterSuccess, and whoever clicks Stop calls Finish itself.
    case Kind::Succeeded:
    case Kind::Stopped:
        break;
    }
    Changed();
}

void UnitJob::OnWaitTick()
{
    if (Finished() || state_.phase != UnitState::Phase::Waiting)
        return;
    // Taken from the clock rather than by counting ticks, so late ticks add no error; 2999 ms
    // shows as 2.
    state_.waitedSeconds = static_cast<int>(Since(waited_).count() / 1000);
    Changed();
}

void UnitJob::OnWaitOver()
{
    if (Finished() || state_.phase != UnitState::Phase::Waiting)
        return;
    host_->Engine().btn_stopClick();
    Finish(ExitStatus::NoAnswer, NoAnswerLine(*waitSeconds_));
}

void UnitJob::OnMaxTimeOver()
{
    if (Finished())
        return;
    host_->Engine().btn_stopClick();
    // Read before Finish overwrites the phase with Done.
    const bool transferring = state_.phase == UnitState::Phase::Transferring;
    const std::string message = MaxTimeLine(*maxSeconds_, transferring, state_.done, state_.total);
    std::string detail;
    if (state_.direction == Direction::Download && transferring)
        detail = PartlyWrittenLine;
    Finish(ExitStatus::NoAnswer, message, detail);
}

// The success box came and went; the port is closed now.
void UnitJob::OnClosedAfterSuccess()
{
    if (Finished())
        return;
    // Copied out before another step can reset the host's fields.
    if (state_.direction == Direction::Upload) {
        result_.image = host_->Engine().HeldImage();
        result_.fields = host_->Fields();
    }
    // With a download and then an upload, the first call raises step_ to 1 and runs the upload;
    // the second raises it to 2 and finishes with the upload's message.
    if (++step_ < steps_.size()) {
        RunStep();
        return;
    }
    Finish(ExitStatus::Success,
           state_.direction == Direction::Download ? MessageDownloadSuccess : MessageUploadSuccess);
}

void UnitJob::Finish(ExitStatus status, std::string message, std::string detail)
{
    waitTick_.Stop();
    waitOver_.Stop();
    maxTimeOver_.Stop();
    // The phase and the whole result are set before the callbacks run, so a listener sees a
    // finished job.
    state_.phase = UnitState::Phase::Done;
    result_.status = status;
    result_.message = std::move(message);
    result_.detail = std::move(detail);
    result_.seconds = static_cast<double>(Since(started_).count()) / 1000.0;
    Changed();
    if (ended)
        ended();
}
