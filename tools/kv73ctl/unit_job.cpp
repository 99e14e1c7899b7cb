#include "unit_job.h"

#include "host_texts.h"
#include "transfer_engine.h"

using namespace kv73;

namespace {

constexpr int WaitTickMs = 1000;

} // namespace

UnitJob::UnitJob(std::string port, const FieldTexts& fields, std::vector<Direction> steps,
                 std::optional<int> waitSeconds, QObject* parent)
    : QObject(parent)
    , port_(std::move(port))
    , fields_(fields)
    , steps_(std::move(steps))
    , waitSeconds_(waitSeconds)
{
    fields_.SetText(PortControl, port_);
    waitTick_.setInterval(WaitTickMs);
    connect(&waitTick_, &QTimer::timeout, this, &UnitJob::OnWaitTick);
    connect(&host_, &UnitHost::Reported, this, &UnitJob::OnReport);
    connect(&host_, &UnitHost::ClosedAfterSuccess, this, &UnitJob::OnClosedAfterSuccess);
}

void UnitJob::Start()
{
    clock_.start();
    RunStep();
}

void UnitJob::RunStep()
{
    state_ = UnitState{};
    state_.direction = steps_[step_];
    state_.readingBack = step_ > 0;
    host_.Fields() = fields_;
    if (state_.direction == Direction::Download)
        host_.Engine().btn_downClick();
    else
        host_.Engine().btn_loadClick();
}

void UnitJob::Interrupt()
{
    if (Finished())
        return;
    host_.Engine().btn_stopClick();
    Finish(ExitStatus::Interrupted, "Interrupted; the port is closed.");
}

void UnitJob::OnReport(const TransferReport& report)
{
    if (Finished())
        return;
    using Kind = TransferReport::Kind;
    state_.done = report.done;
    state_.total = report.total;
    switch (report.kind) {
    case Kind::Refused:
        Finish(ExitStatus::Refused, report.reason, report.detail);
        return;
    case Kind::PortFailed:
    case Kind::PortLost:
        Finish(ExitStatus::PortError, std::string(StatusComError) + ": " + ComErrorTip(report));
        return;
    case Kind::GaveUp:
        Finish(ExitStatus::NoAnswer, MessageOverTime, GaveUpTip(report));
        return;
    case Kind::Connecting:
        if (report.beacons == 0) {
            state_.phase = UnitState::Phase::Waiting;
            waited_.start();
            waitTick_.start();
        }
        break;
    case Kind::Progress:
        state_.phase = UnitState::Phase::Transferring;
        waitTick_.stop();
        break;
    case Kind::Succeeded:
    case Kind::Stopped:
        break;
    }
    emit Changed();
}

void UnitJob::OnWaitTick()
{
    if (Finished() || state_.phase != UnitState::Phase::Waiting)
        return;
    state_.waitedSeconds = static_cast<int>(waited_.elapsed() / 1000);
    if (waitSeconds_ && state_.waitedSeconds >= *waitSeconds_) {
        host_.Engine().btn_stopClick();
        Finish(ExitStatus::NoAnswer, NoAnswerLine(*waitSeconds_));
        return;
    }
    emit Changed();
}

// The success box came and went; the port is closed now.
void UnitJob::OnClosedAfterSuccess()
{
    if (Finished())
        return;
    if (state_.direction == Direction::Upload) {
        result_.image = host_.Engine().HeldImage();
        result_.fields = host_.Fields();
    }
    if (++step_ < steps_.size()) {
        RunStep();
        return;
    }
    Finish(ExitStatus::Success,
           state_.direction == Direction::Download ? MessageDownloadSuccess : MessageUploadSuccess);
}

void UnitJob::Finish(ExitStatus status, std::string message, std::string detail)
{
    waitTick_.stop();
    state_.phase = UnitState::Phase::Done;
    result_.status = status;
    result_.message = std::move(message);
    result_.detail = std::move(detail);
    result_.seconds = static_cast<double>(clock_.elapsed()) / 1000.0;
    emit Changed();
    emit Ended();
}
