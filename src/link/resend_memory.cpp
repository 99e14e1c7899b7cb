/*
 * Stores a request for resending, cut to the size of ResendBytes.
 */
#include "resend_memory.h"

#include <algorithm>

namespace kv73 {

void ResendMemory::Arm(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = std::min(bytes.size(), ResendBytes.size());
    // Arming already counts as the first send.
    ResendCount = 1;
    ResendLength = static_cast<int>(n);
    std::copy_n(bytes.begin(), n, ResendBytes.begin());
}

} // namespace kv73
