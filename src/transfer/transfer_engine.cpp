#include "transfer_engine.h"

#include "form_conversion.h"

#include <string>

namespace {

bool Accepted(const FrameRecord& reply)
{
    return reply.data[0] == STATUS_ACCEPTED;
}

bool IsPageAddress(int a)
{
    return a >= 0 && a < TransferEnd && a % PageSize == 0;
}

// Trims blanks and control characters at both ends.
std::string Trimmed(const std::string& text)
{
    const auto keep = [](unsigned char c) { return c > ' '; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && !keep(text[first]))
        ++first;
    while (last > first && !keep(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

} // namespace

TransferEngine::TransferEngine(TransferHost& host)
    : host_(host)
{
}

// ---- Starts, Stop and the port ---------------------------------------------

void TransferEngine::btn_downClick()
{
    if (PasswordTooLong(host_)) {
        host_.ShowStatus(StatusPasswordTooLong);
        return;
    }
    ClearImage(Image);
    FormToImage(host_, Image);
    DownloadMode = true;
    StartTransfer();
}

void TransferEngine::btn_loadClick()
{
    ClearImage(Image);
    host_.ShowStatus(StatusUploading);
    DownloadMode = false;
    StartTransfer();
}

// A start ends the earlier transfer: its outstanding request is neither
// repeated nor given up on the new port, and its late replies drive nothing.
void TransferEngine::StartTransfer()
{
    host_.StopTimer(Timer::Resend);
    phase_ = Phase::Idle;
    std::string reason;
    if (!OpenPort(reason)) {
        host_.ShowStatus(StatusComError, reason);
        return;
    }
    phase_ = Phase::Connecting;
    host_.StartTimer(Timer::Beacon);
}

bool TransferEngine::OpenPort(std::string& reason)
{
    host_.SetLamp(Lamp::Port, LampColour::Red);
    host_.SetLamp(Lamp::Activity, LampColour::Red);
    host_.CloseComm();
    if (!host_.OpenComm(Trimmed(host_.text(PortControl)), reason))
        return false;
    host_.SetLamp(Lamp::Port, LampColour::Green);
    return true;
}

void TransferEngine::btn_stopClick()
{
    host_.StopTimer(Timer::Beacon);
    btn_closecClick();
    phase_ = Phase::Idle;
    host_.ShowStatus(StatusComClose);
}

void TransferEngine::btn_opencClick()
{
    std::string ignored;
    OpenPort(ignored);
}

void TransferEngine::btn_closecClick()
{
    host_.SetLamp(Lamp::Port, LampColour::Red);
    host_.SetLamp(Lamp::Activity, LampColour::Red);
    host_.CloseComm();
}

void TransferEngine::ToggleActivityLamp()
{
    const bool red = host_.LampState(Lamp::Activity) == LampColour::Red;
    host_.SetLamp(Lamp::Activity, red ? LampColour::Green : LampColour::Red);
}

// ---- Timers ------------------------------------------------------------------

void TransferEngine::timer_tbTimer()
{
    ToggleActivityLamp();
    host_.WriteComm(ShortRequest(CMD_CONNECT, 0));
    host_.ShowStatus(StatusConnecting);
}

void TransferEngine::timer_cfTimer()
{
    if (resend_.Exhausted()) {
        btn_closecClick();
        phase_ = Phase::Idle;
        host_.StopTimer(Timer::Resend);
        host_.ShowMessage(MessageOverTime);
        return;
    }
    host_.WriteComm(resend_.Stored());
    ++resend_.ResendCount;
}

void TransferEngine::timer_gbTimer()
{
    btn_closecClick();
    host_.StopTimer(Timer::CloseAfterSuccess);
}

// ---- Receiving ---------------------------------------------------------------

void TransferEngine::mycomReceiveData(std::span<const std::uint8_t> chunk)
{
    ToggleActivityLamp();
    pendingChunks_.emplace_back(chunk.begin(), chunk.end());
    if (receiving_)
        return;  // the call already running takes it in after its own chunk

    receiving_ = true;
    while (!pendingChunks_.empty()) {
        const std::vector<std::uint8_t> bytes = std::move(pendingChunks_.front());
        pendingChunks_.pop_front();
        for (std::uint8_t b : bytes) {
            host_.ProcessPendingEvents();
            if (auto frame = receiver_.Feed(b)) {
                // Stopped before the dispatch: the request it sends next
                // re-arms the timer, and that new period must stand.
                host_.StopTimer(Timer::Resend);
                HandleReply(*frame);
            }
        }
    }
    receiving_ = false;
}

// ---- Requests ----------------------------------------------------------------

void TransferEngine::ArmResend(std::span<const std::uint8_t> bytes)
{
    host_.StopTimer(Timer::Resend);
    resend_.Arm(bytes);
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
    if (reply.command == RSP_CONNECT) {
        OnConnectReply(reply);
        return;
    }
    // Write, prepare and read replies that arrive before the running
    // transfer's connect reply belong to an ended transfer.
    if (phase_ != Phase::Running)
        return;
    switch (reply.command) {
    case RSP_PREPARE_PAGE: OnPrepareReply(reply); break;
    case RSP_WRITE_BLOCK: OnWriteReply(reply); break;
    case RSP_READ_BLOCK: OnReadReply(reply); break;
    default: break;
    }
}

void TransferEngine::OnConnectReply(const FrameRecord& reply)
{
    if (!Accepted(reply) || phase_ == Phase::Idle)
        return;
    host_.StopTimer(Timer::Beacon);
    host_.ShowStatus("");
    phase_ = Phase::Running;
    if (DownloadMode)
        SendPreparePage(0);
    else
        SendReadRequest(0);
}

void TransferEngine::OnPrepareReply(const FrameRecord& reply)
{
    if (!Accepted(reply))
        SendPreparePage(reply.address);
    else if (IsPageAddress(reply.address))
        WriteBlock(reply.address);
}

void TransferEngine::OnWriteReply(const FrameRecord& reply)
{
    if (!Accepted(reply)) {
        SendTxFrame();
        return;
    }
    const int a = reply.address;
    if (a == LastBlockAddress) {
        Finish(MessageDownloadSuccess);
        return;
    }
    if (a >= TransferEnd)
        return;
    const int lastBlockOfPage = a / PageSize * PageSize + PageSize - BlockSize;
    if (a < lastBlockOfPage)
        WriteBlock(a + BlockSize);
    else if (a == lastBlockOfPage)
        SendPreparePage(static_cast<std::uint16_t>(a + BlockSize));
}

void TransferEngine::OnReadReply(const FrameRecord& reply)
{
    StoreReadData(reply);
    if (reply.address < LastBlockAddress) {
        SendReadRequest(static_cast<std::uint16_t>(reply.address + BlockSize));
    } else if (reply.address == LastBlockAddress) {
        ImageToForm(Image, host_);
        Finish(MessageUploadSuccess);
    }
}

// Bytes that would fall past the image end are dropped.
void TransferEngine::StoreReadData(const FrameRecord& reply)
{
    for (int i = 0; i < reply.length && reply.address + i < static_cast<int>(Image.size()); ++i)
        Image[reply.address + i] = reply.data[i];
}

// The transfer is over before the box opens: replies that arrive while it is
// shown drive nothing.
void TransferEngine::Finish(const char* message)
{
    phase_ = Phase::Idle;
    host_.ShowMessage(message);
    host_.StartTimer(Timer::CloseAfterSuccess);
}
