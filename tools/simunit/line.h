// Time on the monotonic clock, and the unit's side of the serial line: bytes
// go out either at once or paced at a baud rate, one byte per ten bit times,
// on absolute deadlines so that no delay adds up over a frame.
#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <span>

using Nanos = std::int64_t;

inline constexpr Nanos NanosPerMilli = 1'000'000;

Nanos MonotonicNow();

// Sleeps until `deadline`; returns false at once when `stop` is or becomes
// set (a signal wakes the sleep).
bool SleepUntil(Nanos deadline, const volatile std::sig_atomic_t& stop);

struct Sent {
    Nanos first = 0; // the first byte had been written
    Nanos last = 0;  // the last byte had been written
};

class LineWriter {
public:
    // baud 0: no pacing.
    LineWriter(int fd, int baud, const volatile std::sig_atomic_t& stop);

    // The time one byte takes on the line; 0 without pacing.
    Nanos ByteTime() const { return byteTime_; }

    // Writes `bytes`, the first no earlier than `notBefore` and, when paced,
    // no earlier than one byte time after the last byte of the previous call.
    // Empty when `stop` cut the write short.
    std::optional<Sent> Write(std::span<const std::uint8_t> bytes, Nanos notBefore);

private:
    bool WriteAll(std::span<const std::uint8_t> bytes);

    int fd_;
    Nanos byteTime_;
    Nanos lineFree_ = 0;
    const volatile std::sig_atomic_t& stop_;
};
