/*
 * Turns log lines into figures for each transfer. Measure passes through the log once: an accepted
 * connect reply opens an entry, and later lines add to the newest one, so the log must be in time
 * order.
 */
#include "transfer_figures.h"

#include "frame.h"

#include <algorithm>
#include <cmath>

using namespace kv73;

namespace {

constexpr double BitsPerByte = 10;

bool AcceptedConnectReply(const LogLine& line)
{
    const Bytes frame = line.Frame();
    // The size is checked before the status byte at index 5 is read.
    return line.event == "tx" && line.Command() == RSP_CONNECT && frame.size() > 5 && frame[5] == STATUS_ACCEPTED;
}

} // namespace

double TransferFigures::TotalSeconds() const
{
    return static_cast<double>(end - start) / 1e6;
}

double TransferFigures::WireSeconds(int baud) const
{
    // For example, 3840 bytes at 38400 baud take 1 second.
    return static_cast<double>(bytes) * BitsPerByte / baud;
}

std::vector<TransferFigures> Measure(const std::vector<LogLine>& log)
{
    std::vector<TransferFigures> transfers;
    long long lastReply = 0;
    for (const LogLine& line : log) {
        if (AcceptedConnectReply(line)) {
            transfers.emplace_back();
            transfers.back().start = lastReply = line.time;
            continue;
        }
        const std::uint8_t command = line.Command();
        // Skips lines ahead of the first accepted connect, and connect traffic in general, so
        // neither adds to the bytes or turnarounds.
        if (transfers.empty() || command == CMD_CONNECT || command == RSP_CONNECT)
            continue;
        TransferFigures& t = transfers.back();
        if (line.event == "rx") {
            // Only the first request sets the name.
            if (t.requests++ == 0)
                t.name = command == CMD_READ_BLOCK ? "upload" : "download";
            t.bytes += line.Number("len");
            // lastReply still holds the preceding reply's time, or the connect reply's for the
            // first request.
            t.turnarounds.push_back(line.Number("first") - lastReply);
        } else if (line.event == "tx" || line.event == "stray") {
            t.bytes += line.Number("len");
            t.end = lastReply = line.time;
        }
    }
    return transfers;
}

double PercentileMs(std::vector<long long> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // With 10 values and 0.95, 9.5 rounds up to rank 10, index 9. A fraction of 0 gives rank 0,
    // which is raised to 1 below so that the index stays valid.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return static_cast<double>(values[std::max<std::size_t>(rank, 1) - 1]) / 1e3;
}
