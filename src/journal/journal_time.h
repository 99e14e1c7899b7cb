// A time as a user writes it, for a purge: the instant it names.
#pragma once

#include "journal_record.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string_view>

namespace kv73 {

// How far a clock is ahead of UTC at an instant.
using OffsetAt = std::function<std::chrono::minutes(JournalInstant)>;
// The local clock's.
std::chrono::minutes LocalOffsetAt(JournalInstant time);

// "2026-12-17" (midnight), "2026-12-17T16:28" or "2026-12-17T16:28:49", on
// the clock of `offsetAt`, or with their own offset: "...Z",
// "...+01:00". Empty for any other text, a date that does not exist, or a
// year before 1970 or after 9999.
std::optional<JournalInstant> ParseTimeText(std::string_view text, const OffsetAt& offsetAt = LocalOffsetAt);

} // namespace kv73
