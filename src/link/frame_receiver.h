// Byte-at-a-time assembly of frames. Holds a partial frame for any length of
// time; only the end of a frame (its checksum byte) resets it.
#pragma once

#include "frame.h"

#include <cstdint>
#include <optional>

class FrameReceiver {
public:
    // The verified frame when b completes one with a matching checksum;
    // empty otherwise (byte taken, byte dropped outside a frame, or a frame
    // dropped for a bad checksum).
    std::optional<FrameRecord> Feed(std::uint8_t b);
    // Drops a partial frame: the receiver stands outside any frame.
    void Reset();

    bool InFrame = false;
    std::uint8_t RxChecksum = 0;
    int RxIndex = 0;  // position of the next byte in the frame; 5 = first data byte
    FrameRecord RxFrame;
};
