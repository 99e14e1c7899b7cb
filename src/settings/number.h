// The one number conversion shared by the range clamps of the time edits and
// by the form-to-image conversion.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv73 {

// Accepts optional leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after a "$", "x" or "0x" prefix (any letter case), and
// nothing behind them. Empty when the text is no number or the value lies
// outside the signed 32-bit range.
std::optional<std::int32_t> ParseNumber(std::string_view text);

} // namespace kv73
