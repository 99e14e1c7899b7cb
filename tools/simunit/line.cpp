/*
 * Sends bytes to a descriptor at set times on the monotonic clock. Write waits with SleepUntil for
 * its start and, when paced, for the slot of each byte, while WriteAll does the writing. lineFree_
 * carries the end of one paced call over to the next, and the shared stop flag ends both waiting
 * and writing.
 */
#include "line.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <unistd.h>

namespace {

constexpr Nanos NanosPerSecond = 1'000'000'000;
constexpr int BitsPerByte = 10; // start bit, 8 data bits, stop bit

timespec ToTimespec(Nanos t)
{
    return {static_cast<time_t>(t / NanosPerSecond), static_cast<long>(t % NanosPerSecond)};
}

} // namespace

Nanos MonotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return Nanos(now.tv_sec) * NanosPerSecond + now.tv_nsec;
}

bool SleepUntil(Nanos deadline, const volatile std::sig_atomic_t& stop)
{
    const timespec until = ToTimespec(deadline);
    while (!stop) {
        // The deadline is absolute, so a sleep broken off by a signal that leaves stop unset goes
        // on to the same moment instead of starting over.
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == 0)
            return true;
    }
    return false;
}

// At 38400 baud byteTime_ is 10 * 1000000000 / 38400 = 260416 ns, rounded down.
LineWriter::LineWriter(int fd, int baud, const volatile std::sig_atomic_t& stop)
    : fd_(fd)
    , byteTime_(baud > 0 ? BitsPerByte * NanosPerSecond / baud : 0)
    , stop_(stop)
{
}

std::optional<Sent> LineWriter::Write(std::span<const std::uint8_t> bytes, Nanos notBefore)
{
    const Nanos start = std::max(notBefore, lineFree_);
    if (!SleepUntil(start, stop_))
        return std::nullopt;
    Sent sent;
    if (byteTime_ == 0) {
        sent.first = MonotonicNow();
        WriteAll(bytes);
        sent.last = MonotonicNow();
        return sent;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!SleepUntil(start + Nanos(i) * byteTime_, stop_) || !WriteAll(bytes.subspan(i, 1)))
            return std::nullopt;
        sent.last = MonotonicNow();
        if (i == 0)
            sent.first = sent.last;
    }
    // The last byte's slot counts in full: 8 bytes at 260416 ns keep the line busy until 2083328
    // ns after start, whenever the writes really ended.
    lineFree_ = start + Nanos(bytes.size()) * byteTime_;
    return sent;
}

// A write that waits for a client to read (its buffer full) ends at a stop
// signal, so that the unit stops even while nobody reads it.
bool LineWriter::WriteAll(std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty()) {
        if (stop_)
            return false;
        const ssize_t n = write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}
