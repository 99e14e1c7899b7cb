// The log of everything the unit receives and sends, one line per event:
//
//   <µs> <event> key=value ...
//
// <µs> is the monotonic clock in microseconds (CLOCK_MONOTONIC, the same
// clock other programs on the machine read). Events:
//   start   link= pty= baud=  (baud 0: replies unpaced)
//   on      by=start|beacons|signal
//   off     by=stop-after
//   rx      first= len= bytes= and one of req=K, connect=N, ignored
//           a verified frame; <µs> is when its last byte was read, first=
//           when its first byte was read
//   tx      first= len= bytes= [fault=...]
//           a reply; <µs> is when its last byte was written, first= when
//           its first byte was written
//   stray   first= len= bytes=    bytes sent before a reply
//   drop    len= bytes= fault=... a reply not sent
//   exit
// bytes= is the frame in hexadecimal, two digits a byte, no spaces.
#pragma once

#include "frame.h"
#include "line.h"

#include <cstdio>
#include <string>
#include <string_view>

class FrameLog {
public:
    FrameLog() = default;
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;
    ~FrameLog();

    // target "-": standard error; empty: no log.
    bool Open(const std::string& target, std::string& error);

    void Event(Nanos time, std::string_view event, const std::string& fields = {});
    void Frame(Nanos time, std::string_view event, Nanos first, const Bytes& bytes,
               const std::string& more = {});

private:
    std::FILE* file_ = nullptr;
    bool own_ = false;
};
