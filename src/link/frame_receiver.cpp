/*
 * Assembles frames from single bytes, with rxIndex_ deciding what each byte means. Feed waits for
 * a start byte, hands header and data bytes to Take, and treats the byte after the last data byte
 * as the checksum. It then copies the frame into the result and resets, whether or not the
 * checksum matched.
 */
#include "frame_receiver.h"

namespace kv73 {

FeedResult FrameReceiver::Feed(std::uint8_t b)
{
    if (!inFrame_) {
        if (b != FRAME_START)
            return {FeedOutcome::Skipped, std::nullopt};
        inFrame_ = true;
        rxChecksum_ = b;
        rxFrame_.start = b;
        rxIndex_ = 1;
        return {FeedOutcome::Started, std::nullopt};
    }
    // Positions 1 to 4 pass even while the length is still 0. With length 1, position 5 is data
    // and position 6 the checksum.
    if (rxIndex_ < rxFrame_.length + 5) {
        Take(b);
        return {FeedOutcome::Taken, std::nullopt};
    }

    const bool verified = b == rxChecksum_;
    // The frame is copied here because Reset() below wipes rxFrame_.
    FeedResult result{verified ? FeedOutcome::Verified : FeedOutcome::BadChecksum, rxFrame_};
    result.frame->checksum = b;
    if (!verified)
        ++badChecksums_;
    Reset();
    return result;
}

void FrameReceiver::Take(std::uint8_t b)
{
    switch (rxIndex_) {
    case 1:
        rxFrame_.command = b;
        break;
    case 2:
        rxFrame_.length = b;
        break;
    case 3:
        rxFrame_.address = b;
        break;
    case 4:
        rxFrame_.address = static_cast<std::uint16_t>(rxFrame_.address * 256 + b);
        break;
    default:
        rxFrame_.data[static_cast<std::size_t>(rxIndex_ - 5)] = b;
        break;
    }
    rxChecksum_ ^= b;
    ++rxIndex_;
}

void FrameReceiver::Reset()
{
    ResetFrame(rxFrame_);
    rxIndex_ = 0;
    inFrame_ = false;
    rxChecksum_ = 0;
}

} // namespace kv73
