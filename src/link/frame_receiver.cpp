#include "frame_receiver.h"

std::optional<FrameRecord> FrameReceiver::Feed(std::uint8_t b)
{
    if (!InFrame) {
        if (b == FRAME_START) {
            InFrame = true;
            RxChecksum = b;
            RxFrame.start = b;
            RxIndex = 1;
        }
        return std::nullopt;
    }

    if (RxIndex == RxFrame.length + 5) {
        std::optional<FrameRecord> verified;
        if (b == RxChecksum) {
            RxFrame.checksum = RxChecksum;
            verified = RxFrame;
        }
        Reset();
        return verified;
    }

    switch (RxIndex) {
    case 1: RxFrame.command = b; break;
    case 2: RxFrame.length = b; break;
    case 3: RxFrame.address = b; break;
    case 4: RxFrame.address = static_cast<std::uint16_t>(RxFrame.address * 256 + b); break;
    default: RxFrame.data[RxIndex - 5] = b; break;
    }
    RxChecksum ^= b;
    ++RxIndex;
    return std::nullopt;
}

void FrameReceiver::Reset()
{
    ResetFrame(RxFrame);
    RxIndex = 0;
    InFrame = false;
    RxChecksum = 0;
}
