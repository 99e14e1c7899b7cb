#include "transfer_engine.h"

#include "form_conversion.h"
#include "host_texts.h"

#include <string>

namespace kv73 {

namespace {

// Tells the listener, as a handler returns, that what changed may be shown.
class Settle {
public:
    explicit Settle(TransferListener& listener)
        : listener_(listener)
    {
    }
    ~Settle() { listener_.Settled(); }
    Settle(const Settle&) = delete;
    Settle& operator=(const Settle&) = delete;

private:
    TransferListener& listener_;
};

} // namespace

TransferEngine::TransferEngine(TransferHost& host, FormFields& form, TransferListener& listener)
    : host_(host)
    , form_(form)
    , listener_(listener)
{
}

// ---- Starts, Stop and the port ---------------------------------------------

void TransferEngine::btn_downClick()
{
    const Settle settle(listener_);
    if (const std::optional<Refusal> refusal = DownloadRefusal(form_)) {
        RefuseDownload(*refusal);
        return;
    }
    ClearImage(Image);
    FormToImage(form_, Image);
    DownloadMode = true;
    StartTransfer();
}

void TransferEngine::btn_loadClick()
{
    const Settle settle(listener_);
    ClearImage(Image);
    listener_.ShowStatus(StatusUploading, {});
    DownloadMode = false;
    StartTransfer();
}

// Nothing is cleared, opened or sent; a transfer that was connecting or
// running ends, so that no beacon tick replaces the refusal.
void TransferEngine::RefuseDownload(const Refusal& refusal)
{
    EndEarlierTransfer();
    host_.StopTimer(Timer::Beacon);
    ClosePort();
    TransferReport report = Reported(TransferReport::Kind::Refused);
    report.reason = refusal.line;
    report.detail = refusal.detail;
    listener_.ShowStatus(refusal.line, refusal.detail);
    listener_.Report(report);
}

// The earlier transfer's outstanding request is neither repeated nor given up
// on the new port, its late replies drive nothing, and a partial frame or
// chunk it left behind is dropped.
void TransferEngine::EndEarlierTransfer()
{
    host_.StopTimer(Timer::Resend);
    // The earlier transfer's close after its success box must not close the
    // port of this one.
    host_.StopTimer(Timer::CloseAfterSuccess);
    phase_ = Phase::Idle;
    outstanding_.reset();
    portLost_.reset();
    receiver_.Reset();
    pendingChunks_.clear();
    ++starts_;
}

void TransferEngine::StartTransfer()
{
    EndEarlierTransfer();
    if (std::optional<Failure> failure = OpenPort()) {
        // A beacon of an earlier start would call on a closed port and hide
        // the error at its next tick.
        host_.StopTimer(Timer::Beacon);
        TransferReport report = Reported(TransferReport::Kind::PortFailed);
        report.failure = std::move(failure);
        listener_.ShowStatus(StatusComError, ComErrorTip(report));
        listener_.Report(report);
        return;
    }
    phase_ = Phase::Connecting;
    done_ = 0;
    beacons_ = 0;
    Report(TransferReport::Kind::Connecting);
    host_.StartTimer(Timer::Beacon);
}

std::optional<Failure> TransferEngine::OpenPort()
{
    SetLamp(Lamp::Port, LampColour::Red);
    SetLamp(Lamp::Activity, LampColour::Red);
    host_.CloseComm();
    if (std::optional<Failure> failure = host_.OpenComm(form_.PortName()))
        return failure;
    SetLamp(Lamp::Port, LampColour::Green);
    return std::nullopt;
}

void TransferEngine::btn_stopClick()
{
    const Settle settle(listener_);
    host_.StopTimer(Timer::Beacon);
    ClosePort();
    phase_ = Phase::Idle;
    listener_.ShowStatus(StatusComClose, {});
    Report(TransferReport::Kind::Stopped);
}

void TransferEngine::btn_opencClick()
{
    const Settle settle(listener_);
    OpenPort(); // the hidden Open button says nothing of a failure
}

void TransferEngine::btn_closecClick()
{
    const Settle settle(listener_);
    ClosePort();
}

void TransferEngine::ClosePort()
{
    SetLamp(Lamp::Port, LampColour::Red);
    SetLamp(Lamp::Activity, LampColour::Red);
    host_.CloseComm();
}

void TransferEngine::SetLamp(Lamp lamp, LampColour colour)
{
    LampColour& lit = lamps_[static_cast<int>(lamp)];
    if (lit == colour)
        return;
    lit = colour;
    listener_.LampChanged(lamp, colour);
}

void TransferEngine::ToggleActivityLamp()
{
    const bool red = LampState(Lamp::Activity) == LampColour::Red;
    SetLamp(Lamp::Activity, red ? LampColour::Green : LampColour::Red);
}

TransferReport TransferEngine::Reported(TransferReport::Kind kind) const
{
    TransferReport report;
    report.kind = kind;
    report.download = DownloadMode;
    report.done = done_;
    report.total = DownloadMode ? DownloadRequests : UploadRequests;
    report.beacons = beacons_;
    report.waitedSeconds = beacons_ * TimerPeriodMs(Timer::Beacon) / 1000;
    return report;
}

void TransferEngine::Report(TransferReport::Kind kind)
{
    listener_.Report(Reported(kind));
}

// While the beacon calls, nothing else would ever tell the user: the beacon
// would call a closed port until Stop. A running transfer ends at its
// give-up, which then says why.
void TransferEngine::PortLost(const Failure& failure)
{
    const Settle settle(listener_);
    if (phase_ == Phase::Running) {
        portLost_ = failure;
        return;
    }
    if (phase_ != Phase::Connecting)
        return;
    host_.StopTimer(Timer::Beacon);
    ClosePort();
    phase_ = Phase::Idle;
    TransferReport report = Reported(TransferReport::Kind::PortLost);
    report.failure = failure;
    listener_.ShowStatus(StatusComError, ComErrorTip(report));
    listener_.Report(report);
}

// ---- Timers ------------------------------------------------------------------

void TransferEngine::TimerTick(Timer timer)
{
    const Settle settle(listener_);
    switch (timer) {
    case Timer::Beacon:
        timer_tbTimer();
        break;
    case Timer::Resend:
        timer_cfTimer();
        break;
    case Timer::CloseAfterSuccess:
        timer_gbTimer();
        break;
    }
}

void TransferEngine::timer_tbTimer()
{
    ToggleActivityLamp();
    host_.WriteComm(ShortRequest(CMD_CONNECT, 0));
    ++beacons_;
    listener_.ShowStatus(StatusConnecting, {});
    Report(TransferReport::Kind::Connecting);
}

void TransferEngine::timer_cfTimer()
{
    if (resend_.Exhausted()) {
        ClosePort();
        phase_ = Phase::Idle;
        host_.StopTimer(Timer::Resend);
        TransferReport report = Reported(TransferReport::Kind::GaveUp);
        report.strayReplies = strayReplies_;
        report.failure = portLost_;
        listener_.Report(report);
        ShowMessage(MessageOverTime);
        return;
    }
    // Two seconds after the request went out, a partial frame is noise, not
    // the start of its answer; left in place it would swallow the answer to
    // this resend.
    receiver_.Reset();
    host_.WriteComm(resend_.Stored());
    ++resend_.ResendCount;
}

void TransferEngine::timer_gbTimer()
{
    ClosePort();
    host_.StopTimer(Timer::CloseAfterSuccess);
}

// ---- Receiving ---------------------------------------------------------------

void TransferEngine::mycomReceiveData(std::span<const std::uint8_t> chunk)
{
    const Settle settle(listener_);
    ToggleActivityLamp();
    pendingChunks_.emplace_back(chunk.begin(), chunk.end());
    if (receiving_)
        return; // the call already running takes it in after its own chunk

    receiving_ = true;
    while (!pendingChunks_.empty()) {
        const std::vector<std::uint8_t> bytes = std::move(pendingChunks_.front());
        pendingChunks_.pop_front();
        TakeChunk(bytes);
    }
    receiving_ = false;
}

// A start among the events run before a byte ends the transfer that the rest
// of the chunk was meant for: the rest is dropped.
void TransferEngine::TakeChunk(const std::vector<std::uint8_t>& bytes)
{
    const unsigned start = starts_;
    for (std::uint8_t b : bytes) {
        host_.ProcessPendingEvents();
        if (starts_ != start)
            return;
        if (FeedResult fed = receiver_.Feed(b); fed.outcome == FeedOutcome::Verified)
            HandleReply(*fed.frame);
    }
}

// ---- Requests ----------------------------------------------------------------

void TransferEngine::ArmResend(std::span<const std::uint8_t> bytes)
{
    host_.StopTimer(Timer::Resend);
    resend_.Arm(bytes);
    outstanding_ = Request{bytes[1], static_cast<std::uint16_t>(bytes[3] << 8 | bytes[4])};
    strayReplies_ = 0;
    host_.StartTimer(Timer::Resend);
}

void TransferEngine::SendTxFrame()
{
    const Bytes bytes = EncodeRecord(TxFrame);
    host_.WriteComm(bytes);
    ArmResend(bytes);
}

void TransferEngine::SendPreparePage(std::uint16_t address)
{
    const Bytes bytes = ShortRequest(CMD_PREPARE_PAGE, address);
    host_.WriteComm(bytes);
    ArmResend(bytes);
}

void TransferEngine::SendReadRequest(std::uint16_t address)
{
    const Bytes bytes = ShortRequest(CMD_READ_BLOCK, address);
    host_.WriteComm(bytes);
    ArmResend(bytes);
}

void TransferEngine::WriteBlock(int address)
{
    LoadWriteBlock(TxFrame, Image, address, BlockSize);
    SendTxFrame();
}

} // namespace kv73
