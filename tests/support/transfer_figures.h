// Each transfer in kv73sim's log, timed from the unit's side: from the
// accepted connect reply's last byte to the last reply's last byte; the wire
// time, which all bytes of the requests and replies in that span take on the
// line at ten bits a byte; their ratio; and the tool's turnaround, from a
// reply's last byte to the first byte of the request that follows it.
#pragma once

#include "sim_log.h"

#include <vector>

struct TransferFigures {
    const char* name = "?"; // "download" or "upload"
    int requests = 0;
    long long bytes = 0;                // requests and replies, both ways
    long long start = 0;                // µs: the connect reply's last byte
    long long end = 0;                  // µs: the last reply's last byte
    std::vector<long long> turnarounds; // µs

    double TotalSeconds() const;
    // At `baud`, ten bits a byte.
    double WireSeconds(int baud = 38400) const;
    double Ratio(int baud = 38400) const { return TotalSeconds() / WireSeconds(baud); }
};

// One entry per transfer, each beginning with an accepted connect reply.
std::vector<TransferFigures> Measure(const std::vector<LogLine>& log);

// The nearest-rank percentile of µs values, in milliseconds; 0 for none.
double PercentileMs(std::vector<long long> values, double fraction);
