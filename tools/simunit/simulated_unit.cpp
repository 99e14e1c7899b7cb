/*
 * Decides the answer to each frame from the on state, the counters, the pending faults and the
 * memory. Take ignores frames while the unit is off, then passes connect requests to Connect and
 * the other known commands to Request, which builds the reply and lets Shape work in the faults
 * that concern its sending. Each fault is looked up through Due, which also uses it up, so a
 * lookup must happen only where the fault is meant to strike.
 */
#include "simulated_unit.h"

#include <algorithm>

using namespace kv73;

namespace {

void Note(Reply& reply, FaultKind kind)
{
    if (!reply.faults.empty())
        reply.faults += ',';
    reply.faults += FaultName(kind);
}

} // namespace

SimulatedUnit::SimulatedUnit(std::optional<int> beaconsBeforeOn, std::vector<Fault> faults, const UnitMemory& memory)
    : on_(beaconsBeforeOn == 0)
    , beaconsLeft_(beaconsBeforeOn)
    , faults_(std::move(faults))
    , memory_(memory)
{
}

void SimulatedUnit::SwitchOn()
{
    if (on_)
        return;
    on_ = true;
    requests_ = 0;
}

Answer SimulatedUnit::Take(const FrameRecord& frame)
{
    if (!on_ && !SwitchesOnAt(frame))
        return {};
    switch (frame.command) {
    case CMD_CONNECT:
        return Connect();
    case CMD_WRITE_BLOCK:
    case CMD_READ_BLOCK:
    case CMD_PREPARE_PAGE:
        return Request(frame);
    default:
        return {};
    }
}

bool SimulatedUnit::SwitchesOnAt(const FrameRecord& frame)
{
    if (frame.command != CMD_CONNECT || !beaconsLeft_)
        return false;
    // With 2 to ignore, the first two connect requests count down to 0, and the third switches the
    // unit on and is answered itself.
    if (*beaconsLeft_ > 0) {
        --*beaconsLeft_;
        return false;
    }
    SwitchOn();
    return true;
}

Answer SimulatedUnit::Connect()
{
    Answer answer;
    answer.kind = Answer::Kind::Connect;
    answer.number = ++connects_;
    Reply reply;
    const Fault* fault = Due(FaultKind::ConnectStatus, connects_);
    const auto status = static_cast<std::uint8_t>(fault ? fault->value : STATUS_ACCEPTED);
    if (fault)
        Note(reply, fault->kind);
    if (status == STATUS_ACCEPTED)
        requests_ = 0;
    reply.frame = StatusReply(RSP_CONNECT, 0, status);
    answer.reply = std::move(reply);
    return answer;
}

Answer SimulatedUnit::Request(const FrameRecord& frame)
{
    // Checked before this request is counted: with StopAfter at 3, the fourth request finds
    // requests_ at 3, gets no answer and turns the unit off.
    if (Fires(FaultKind::StopAfter, requests_)) {
        on_ = false;
        // Without this, a count already at 0 would let the next connect request switch the unit on
        // again.
        beaconsLeft_.reset();
        return {};
    }

    Answer answer;
    answer.kind = Answer::Kind::Request;
    answer.number = ++requests_;
    Reply reply;
    // Fires comes first, so a Refuse fault aimed at a read is used up without effect.
    const bool refused = Fires(FaultKind::Refuse, answer.number) && frame.command != CMD_READ_BLOCK;
    if (refused)
        Note(reply, FaultKind::Refuse);
    const int address = frame.address;

    switch (frame.command) {
    case CMD_WRITE_BLOCK: {
        // A block may end exactly at the end of memory: 128 bytes at 3456 reach 3584 and are
        // taken, at 3457 they are refused.
        const bool accepted = !refused && address + frame.length <= TransferEnd;
        if (accepted) {
            std::copy_n(frame.data.begin(), frame.length, memory_.begin() + address);
            answer.memoryChanged = true;
        }
        reply.frame = StatusReply(RSP_WRITE_BLOCK, frame.address, accepted ? STATUS_ACCEPTED : 0);
        break;
    }
    case CMD_PREPARE_PAGE: {
        const bool accepted = !refused && address < TransferEnd;
        reply.frame = StatusReply(RSP_PREPARE_PAGE, frame.address, accepted ? STATUS_ACCEPTED : 0);
        break;
    }
    default: {
        Bytes block(BlockSize, 0xFF);
        // A read at 3520 gets the last 64 bytes of memory and keeps 64 bytes of 0xFF after them.
        for (int i = 0; i < BlockSize && address + i < TransferEnd; ++i)
            block[i] = memory_[address + i];
        // Looked up only for reads, so a Short fault at the number of another request stays
        // pending. The cut comes before encoding, so the frame is built for the shorter block.
        if (const Fault* fault = Due(FaultKind::Short, answer.number)) {
            block.resize(static_cast<std::size_t>(fault->value));
            Note(reply, fault->kind);
        }
        reply.frame = EncodeFrame(RSP_READ_BLOCK, frame.address, block);
        break;
    }
    }

    Shape(reply, answer.number);
    answer.reply = std::move(reply);
    return answer;
}

// Works on a finished reply: by now an accepted write is in memory, so it has been carried out
// even if its reply is spoiled or dropped. A dropped reply still uses up and names the other
// faults due for its number.
void SimulatedUnit::Shape(Reply& reply, int index)
{
    if (Fires(FaultKind::BadChecksum, index)) {
        reply.frame.back() ^= 0xFF;
        Note(reply, FaultKind::BadChecksum);
    }
    if (const Fault* fault = Due(FaultKind::Stray, index)) {
        reply.stray = fault->bytes;
        Note(reply, fault->kind);
    }
    if (const Fault* fault = Due(FaultKind::Delay, index)) {
        reply.delayMs = fault->value;
        Note(reply, fault->kind);
    }
    if (const Fault* fault = Due(FaultKind::Split, index)) {
        reply.splitGapMs = fault->value;
        Note(reply, fault->kind);
    }
    if (Fires(FaultKind::Drop, index)) {
        reply.dropped = true;
        Note(reply, FaultKind::Drop);
    }
}

bool SimulatedUnit::Fires(FaultKind kind, int index)
{
    return Due(kind, index) != nullptr;
}

// The first fault of this kind for this index that has not fired yet, now
// marked as fired.
const Fault* SimulatedUnit::Due(FaultKind kind, int index)
{
    // Of two equal faults the first strikes now, the second when the same number comes round again
    // after the count restarts.
    const auto fault = std::find_if(faults_.begin(), faults_.end(),
                                    [&](const Fault& f) { return f.kind == kind && f.index == index && !f.fired; });
    if (fault == faults_.end())
        return nullptr;
    fault->fired = true;
    // The pointer stays valid because faults_ neither grows nor shrinks after construction.
    return &*fault;
}
