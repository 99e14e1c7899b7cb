// The log kv73sim writes with --log: one line per event,
// "<µs> <event> key=value...", times on CLOCK_MONOTONIC (the clock of
// std::chrono::steady_clock).
#pragma once

#include "frame.h"

#include <map>
#include <string>
#include <vector>

struct LogLine {
    long long time = 0;
    std::string event;
    std::map<std::string, std::string> fields;

    bool Has(const std::string& key) const { return fields.contains(key); }
    long long Number(const std::string& key) const { return std::stoll(fields.at(key)); }
    // The frame of an rx, tx, stray or drop line; empty for other events.
    kv73::Bytes Frame() const;
    // The frame's command or reply code; 0 when the line holds no frame.
    std::uint8_t Command() const;
};

std::vector<LogLine> ReadLog(const std::string& path);
