// The engine's reply dispatch: what each verified reply leads to.
#include "transfer_engine.h"

#include "form_conversion.h"

#include <algorithm>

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

} // namespace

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
