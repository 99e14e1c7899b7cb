// The log of everything the unit receives and sends: one line per event,
// "<µs> <event> key=value...", the time in microseconds on CLOCK_MONOTONIC.
// The events and their fields are listed in the help text (options.cpp),
// which is where users of the log read them.
#pragma once

#include "failure.h"
#include "frame.h"
#include "line.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // target "-": standard error; empty: no log.
    std::optional<kv73::Failure> Open(const std::string& target);

    void Event(Nanos time, std::string_view event, const std::string& fields = {});
    void Frame(Nanos time, std::string_view event, Nanos first, const kv73::Bytes& bytes, const std::string& more = {});

private:
    std::FILE* file_ = nullptr;
    bool own_ = false;
};
