// A kv73sim run as a child process, and a client on its port that opens it as
// the tool does: through the link, raw, 38400 8N1.
#pragma once

#include "frame.h"
#include "scratch_folder.h"

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class SimProcess {
public:
    // Starts kv73sim with `arguments` and reads the path it prints. An
    // argument "--link=..." is added when none is given.
    SimProcess(const ScratchFolder& folder, std::vector<std::string> arguments);
    ~SimProcess(); // stops it with SIGTERM if it still runs
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // The line the simulator printed; empty when it printed none.
    const std::string& PrintedPath() const { return printed_; }

    void Signal(int signal) const;
    // Sends `signal` (none when 0) and waits for the exit; the raw wait status.
    int WaitForExit(int signal = SIGTERM);
    // The same, but gives up waiting after `bound` (the unit runs on), so
    // that a unit that does not stop fails a test instead of hanging it.
    std::optional<int> WaitForExit(int signal, milliseconds bound);
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string printed_;
};

struct Chunk {
    kv73::Bytes bytes;
    Clock::time_point at;
};

class PortClient {
public:
    explicit PortClient(const std::string& path);
    ~PortClient();
    PortClient(const PortClient&) = delete;
    PortClient& operator=(const PortClient&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Send(const kv73::Bytes& bytes);

    // Bytes as they arrive, one chunk per read, until `count` bytes have come
    // or `timeout` has passed.
    std::vector<Chunk> ReadChunks(std::size_t count, milliseconds timeout);
    // `count` bytes within a second, then whatever else comes within `linger`.
    kv73::Bytes Read(std::size_t count, milliseconds linger = milliseconds(30));
    // The next verified frame within `timeout`.
    std::optional<kv73::FrameRecord> ReceiveFrame(milliseconds timeout = milliseconds(1000));
    std::optional<kv73::FrameRecord> Ask(const kv73::Bytes& request);

private:
    int fd_ = -1;
};

kv73::Bytes Join(std::initializer_list<kv73::Bytes> parts);
kv73::Bytes Concat(const std::vector<Chunk>& chunks);
