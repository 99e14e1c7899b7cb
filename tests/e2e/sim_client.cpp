/*
 * Runs the simulator as a child process and talks to it through a terminal port. SimProcess forks
 * the program, takes the first line of its standard output through a pipe, and holds the process
 * id until the exit has been collected; PortClient opens a path as a raw terminal and returns what
 * arrives as chunks, bytes or verified frames. Reads on both sides work against a deadline fixed
 * once at the start, so a slow trickle of bytes does not stretch a timeout.
 */
#include "sim_client.h"

#include "frame_receiver.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace kv73;

namespace {

int MillisLeft(Clock::time_point deadline)
{
    // Rounded up, so 0.4 ms left polls for 1 ms instead of spinning at 0; a passed deadline gives
    // 0, since a negative value would make poll wait for ever.
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitReadable(int fd, Clock::time_point deadline)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, MillisLeft(deadline)) > 0 && (p.revents & POLLIN);
}

std::string ReadLine(int fd, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string line;
    char c = 0;
    // One byte per read, so nothing beyond the newline is taken; end of file or a timeout leaves c
    // on another byte, and the partial line is dropped.
    while (WaitReadable(fd, deadline) && read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return c == '\n' ? line : std::string();
}

} // namespace

SimProcess::SimProcess(const ScratchFolder& folder, std::vector<std::string> arguments)
{
    const bool hasLink = std::any_of(arguments.begin(), arguments.end(),
                                     [](const std::string& a) { return a.starts_with("--link="); });
    if (!hasLink)
        arguments.push_back("--link=" + folder.File("port"));
    arguments.insert(arguments.begin(), KV73SIM_PATH);

    int out[2];
    if (pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& a : arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv failed; _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // With this copy of the write end open, a child that exits without printing would give no end
    // of file, and ReadLine would sit out its 5 s.
    close(out[1]);
    printed_ = ReadLine(out[0], milliseconds(5000));
    close(out[0]);
}

SimProcess::~SimProcess()
{
    if (pid_ > 0 && !WaitForExit(SIGTERM, milliseconds(5000)))
        WaitForExit(SIGKILL);
}

void SimProcess::Signal(int signal) const
{
    if (pid_ > 0)
        kill(pid_, signal);
}

std::optional<int> SimProcess::WaitForExit(int signal, milliseconds bound)
{
    if (pid_ <= 0)
        return std::nullopt;
    if (signal != 0)
        kill(pid_, signal);
    const auto deadline = Clock::now() + bound;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline)
            return std::nullopt;
        poll(nullptr, 0, 10);
    }
    // Forgetting the reaped process keeps later calls and the destructor from signalling an id the
    // system may have reused; after a timeout the id stays, so a further attempt is possible.
    pid_ = -1;
    return status;
}

int SimProcess::WaitForExit(int signal)
{
    if (pid_ <= 0)
        return -1;
    if (signal != 0)
        kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return status;
}

PortClient::PortClient(const std::string& path)
{
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (fd_ < 0 || tcgetattr(fd_, &tio) != 0)
        return;
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tcsetattr(fd_, TCSANOW, &tio);
}

PortClient::~PortClient()
{
    if (fd_ >= 0)
        close(fd_);
}

void PortClient::Send(const Bytes& bytes)
{
    [[maybe_unused]] const ssize_t n = write(fd_, bytes.data(), bytes.size());
}

std::vector<Chunk> PortClient::ReadChunks(std::size_t count, milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::vector<Chunk> chunks;
    std::size_t total = 0;
    while (total < count && WaitReadable(fd_, deadline)) {
        std::uint8_t buffer[512];
        // Never asks for more than is still missing, so surplus bytes stay in the port for the
        // next read.
        const ssize_t n = read(fd_, buffer, std::min(sizeof buffer, count - total));
        if (n <= 0)
            break;
        chunks.push_back({Bytes(buffer, buffer + n), Clock::now()});
        total += static_cast<std::size_t>(n);
    }
    return chunks;
}

Bytes PortClient::Read(std::size_t count, milliseconds linger)
{
    Bytes bytes = Concat(ReadChunks(count, milliseconds(1000)));
    // Picks up surplus bytes, so a reply that is too long shows in a comparison; with a count of 0
    // this is the only wait.
    const Bytes more = Concat(ReadChunks(512, linger));
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

std::optional<FrameRecord> PortClient::ReceiveFrame(milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    FrameReceiver receiver;
    while (WaitReadable(fd_, deadline)) {
        std::uint8_t b = 0;
        if (read(fd_, &b, 1) != 1)
            break;
        if (FeedResult fed = receiver.Feed(b); fed.outcome == FeedOutcome::Verified)
            return fed.frame;
    }
    return std::nullopt;
}

std::optional<FrameRecord> PortClient::Ask(const Bytes& request)
{
    Send(request);
    return ReceiveFrame();
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Concat(const std::vector<Chunk>& chunks)
{
    Bytes all;
    for (const Chunk& chunk : chunks)
        all.insert(all.end(), chunk.bytes.begin(), chunk.bytes.end());
    return all;
}
