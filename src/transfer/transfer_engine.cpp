#include "transfer_engine.h"

#include "blank.h"
#include "field_rules.h"
#include "form_conversion.h"
#include "host_texts.h"
#include "windows1252.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace kv73 {

namespace {

bool Accepted(const FrameRecord& reply)
{
    return reply.data[0] == STATUS_ACCEPTED;
}

bool IsPageAddress(int a)
{
    return a >= 0 && a < TransferEnd && a % PageSize == 0;
}

// The number, from 1, of the request that an accepted reply answers, in the
// order of a download (prepare page, then its four blocks, page by page) or
// of an upload (block by block).
int RequestNumber(const FrameRecord& reply)
{
    const int a = reply.address;
    if (reply.command == RSP_READ_BLOCK)
        return a / BlockSize + 1;
    const int pageStart = a / PageSize * (1 + BlocksPerPage);
    return pageStart + (reply.command == RSP_PREPARE_PAGE ? 1 : 2 + a % PageSize / BlockSize);
}

std::string TooLong(const MapField& field)
{
    return "\"" + std::string(FieldLabel(field)) + "\" is too long: at most " + std::to_string(field.width)
           + " characters";
}

// "U+4E2D": the message's texts are Windows-1252, which cannot show every
// character.
std::string CodePoint(char32_t c)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(c));
    return digits;
}

std::string Unstorable(const MapField& field, char32_t c)
{
    std::string what;
    if (!UnicodeToCp1252(c))
        what = CodePoint(c) + ", a character with no Windows-1252 byte";
    else if (IsControl(c))
        what = "the control character " + CodePoint(c);
    else
        what = "\"" + std::string(1, static_cast<char>(*UnicodeToCp1252(c))) + "\" (" + CodePoint(c)
               + "), where the unit ends a text";
    return "\"" + std::string(FieldLabel(field)) + "\" holds " + what;
}

std::string Sentence(const RefusedText& refused, const FormFields& form)
{
    if (refused.reason == RefusedText::Reason::TooLong)
        return TooLong(*refused.field) + ", not " + std::to_string(form.Text(refused.field->control).size()) + ".";
    return Unstorable(*refused.field, refused.character) + ".";
}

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

std::optional<Refusal> DownloadRefusal(const FormFields& form)
{
    const std::vector<RefusedText> fields = RefusedTexts(form);
    if (fields.empty())
        return std::nullopt;
    const RefusedText& first = fields.front();
    Refusal refusal{first.reason == RefusedText::Reason::TooLong ? TooLong(*first.field)
                                                                 : Unstorable(*first.field, first.character),
                    {}};
    const std::size_t more = fields.size() - 1;
    const bool allTooLong = std::ranges::all_of(
        fields, [](const RefusedText& r) { return r.reason == RefusedText::Reason::TooLong; });
    if (more > 0)
        refusal.line += "; " + std::to_string(more) + (more == 1 ? " more field is" : " more fields are")
                        + (allTooLong ? " too long" : " refused");
    refusal.line += ".";
    for (const RefusedText& refused : fields)
        refusal.detail += (refusal.detail.empty() ? "" : "\n") + Sentence(refused, form);
    return refusal;
}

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

// ---- Reply dispatch ----------------------------------------------------------

void TransferEngine::HandleReply(FrameRecord reply)
{
    const Step step = Plan(reply);
    if (step.action == Action::None) {
        // The outstanding request is resent, or given up on, as if no reply had come.
        if (phase_ == Phase::Running)
            ++strayReplies_;
        return;
    }
    // Stopped before the step: the request it sends re-arms the timer, and
    // that new period must stand.
    host_.StopTimer(Timer::Resend);
    Act(step, reply);
}

// A reply with the code of the request's kind (its code plus one) and the
// request's own address; a read reply also carries the whole block. Any other
// may be late, stray, or have had its address or length bits changed on the
// line and still pass the XOR; a dispatch steered by it would skip blocks,
// store bytes in another block's place, or leave part of a block unread.
bool TransferEngine::Answers(const FrameRecord& reply) const
{
    if (!outstanding_ || reply.command != outstanding_->command + 1 || reply.address != outstanding_->address)
        return false;
    return reply.command != RSP_READ_BLOCK || reply.length == std::min(BlockSize, TransferEnd - reply.address);
}

// Write, prepare and read replies drive only a running transfer, and only
// when they answer its outstanding request: one that arrives before the
// running transfer's connect reply belongs to an ended transfer.
TransferEngine::Step TransferEngine::Plan(const FrameRecord& reply) const
{
    if (reply.command == RSP_CONNECT)
        return Accepted(reply) && phase_ != Phase::Idle ? Step{Action::Connect, 0} : Step{};
    if (phase_ != Phase::Running || !Answers(reply))
        return {};
    return DownloadMode ? PlanDownload(reply) : PlanUpload(reply);
}

TransferEngine::Step TransferEngine::PlanDownload(const FrameRecord& reply) const
{
    const int a = reply.address;
    if (reply.command == RSP_PREPARE_PAGE) {
        if (!Accepted(reply))
            return {Action::PreparePage, a};
        return IsPageAddress(a) ? Step{Action::WriteBlock, a} : Step{};
    }
    if (reply.command != RSP_WRITE_BLOCK)
        return {};
    if (!Accepted(reply))
        return {Action::ResendTx, a};
    if (a == LastBlockAddress)
        return {Action::FinishDownload, a};
    if (a >= TransferEnd)
        return {};
    const int lastBlockOfPage = a / PageSize * PageSize + PageSize - BlockSize;
    if (a == lastBlockOfPage)
        return {Action::PreparePage, a + BlockSize};
    // No block carries a byte from the end of the transferred area on.
    const int next = a + BlockSize;
    if (a < lastBlockOfPage && next + BlockSize <= TransferEnd)
        return {Action::WriteBlock, next};
    return {};
}

TransferEngine::Step TransferEngine::PlanUpload(const FrameRecord& reply) const
{
    if (reply.command != RSP_READ_BLOCK || reply.address > LastBlockAddress)
        return {};
    if (reply.address == LastBlockAddress)
        return {Action::FinishUpload, reply.address};
    return {Action::ReadNext, reply.address + BlockSize};
}

void TransferEngine::Act(const Step& step, const FrameRecord& reply)
{
    const auto address = static_cast<std::uint16_t>(step.address);
    switch (step.action) {
    case Action::None:
        break;
    case Action::Connect:
        OnConnectReply();
        break;
    case Action::WriteBlock:
        Acknowledge(reply);
        WriteBlock(step.address);
        break;
    case Action::PreparePage:
        if (Accepted(reply))
            Acknowledge(reply);
        SendPreparePage(address);
        break;
    case Action::ResendTx:
        SendTxFrame();
        break;
    case Action::ReadNext:
        StoreReadData(reply);
        Acknowledge(reply);
        SendReadRequest(address);
        break;
    case Action::FinishDownload:
        Acknowledge(reply);
        Finish(MessageDownloadSuccess);
        break;
    case Action::FinishUpload:
        StoreReadData(reply);
        ImageToForm(Image, form_);
        Acknowledge(reply);
        Finish(MessageUploadSuccess);
        break;
    }
}

void TransferEngine::OnConnectReply()
{
    host_.StopTimer(Timer::Beacon);
    listener_.ShowStatus("", {});
    phase_ = Phase::Running;
    done_ = 0;
    Report(TransferReport::Kind::Progress);
    if (DownloadMode)
        SendPreparePage(0);
    else
        SendReadRequest(0);
}

void TransferEngine::Acknowledge(const FrameRecord& reply)
{
    done_ = RequestNumber(reply);
    Report(TransferReport::Kind::Progress);
}

// Only whole blocks of the upload get here, so all their bytes lie within
// the image.
void TransferEngine::StoreReadData(const FrameRecord& reply)
{
    std::copy_n(reply.data.begin(), reply.length, Image.begin() + reply.address);
}

// The transfer is over before the box opens: replies that arrive while it is
// shown drive nothing.
void TransferEngine::Finish(const char* message)
{
    phase_ = Phase::Idle;
    Report(TransferReport::Kind::Succeeded);
    ShowMessage(message);
    host_.StartTimer(Timer::CloseAfterSuccess);
}

// What changed before the box is shown under it.
void TransferEngine::ShowMessage(const char* message)
{
    listener_.Settled();
    listener_.ShowMessage(message);
}

} // namespace kv73
