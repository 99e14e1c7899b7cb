// The last request sent, kept byte for byte so that it can go out again
// while no verified frame arrives. The timer that drives it is the engine's.
#pragma once

#include "frame.h"

#include <array>
#include <cstdint>
#include <span>

namespace kv73 {

inline constexpr int ResendSends = 4; // the first send and three resends

struct ResendMemory {
    int ResendLength = 0;
    std::array<std::uint8_t, 512> ResendBytes{};
    int ResendCount = 0; // sends of the stored request so far

    void Arm(std::span<const std::uint8_t> bytes);
    std::span<const std::uint8_t> Stored() const
    {
        return {ResendBytes.data(), static_cast<std::size_t>(ResendLength)};
    }
    // True when the request has gone out ResendSends times: time to give up.
    bool Exhausted() const { return ResendCount >= ResendSends; }
};

} // namespace kv73
