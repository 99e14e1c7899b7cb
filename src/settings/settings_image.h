// The settings image: a byte-for-byte copy of the unit's settings memory,
// indexed by the unit's 16-bit address. Only bytes 0..TransferEnd-1 are ever
// sent to the unit or asked for.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv73 {

inline constexpr std::size_t ImageSize = 65536;
inline constexpr int PageSize = 512;
inline constexpr int BlockSize = 128;
inline constexpr int PageCount = 7;
inline constexpr int TransferEnd = PageSize * PageCount;         // 3584
inline constexpr int LastBlockAddress = TransferEnd - BlockSize; // 3456

using SettingsImage = std::array<std::uint8_t, ImageSize>;

// Every byte becomes 0xFF, the value of bytes that no setting fills.
void ClearImage(SettingsImage& image);

} // namespace kv73
