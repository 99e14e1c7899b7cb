// Byte-at-a-time assembly of frames. Holds a partial frame for any length of
// time; only the end of a frame (its checksum byte) or Reset() ends it.
#pragma once

#include "frame.h"

#include <cstdint>
#include <optional>

namespace kv73 {

// What one byte did.
enum class FeedOutcome {
    Skipped,     // outside a frame and not a start byte: dropped
    Started,     // a start byte outside a frame
    Taken,       // a header or data byte of the current frame
    Verified,    // the checksum byte, and it matches: `frame` holds the frame
    BadChecksum, // the checksum byte, and it does not: `frame` holds what came
};

struct FeedResult {
    FeedOutcome outcome = FeedOutcome::Skipped;
    std::optional<FrameRecord> frame; // for Verified and BadChecksum
};

class FrameReceiver {
public:
    FeedResult Feed(std::uint8_t b);
    // Drops a partial frame: the receiver stands outside any frame.
    void Reset();

    bool InFrame() const { return inFrame_; }
    // Position of the next byte in the frame: 1 after the start byte, 5 when
    // the first data byte is due; 0 outside a frame.
    int RxIndex() const { return rxIndex_; }
    // XOR of the current frame's bytes so far, start byte included.
    std::uint8_t RxChecksum() const { return rxChecksum_; }
    const FrameRecord& RxFrame() const { return rxFrame_; }
    // Frames dropped for a bad checksum since the receiver was made.
    long BadChecksums() const { return badChecksums_; }

private:
    void Take(std::uint8_t b);

    bool inFrame_ = false;
    std::uint8_t rxChecksum_ = 0;
    int rxIndex_ = 0;
    FrameRecord rxFrame_;
    long badChecksums_ = 0;
};

} // namespace kv73
