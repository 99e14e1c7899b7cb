/*
 * Runs a simulated unit behind a pseudo-terminal until a stop signal comes. The main loop polls
 * the client watch, the port and a wake pipe. Bytes read from the port go through the frame
 * receiver, verified frames go to the unit, and its answers go back out through the line writer at
 * set times, with frames and on/off changes logged. Signal handlers only set flags and write to
 * the pipe, and the loop acts on them. Setup must install the signals and open the log and port
 * before the loop starts.
 */
#include "simulator.h"

#include "frame_log.h"
#include "frame_receiver.h"
#include "line.h"
#include "memory_file.h"
#include "pty_port.h"
#include "simulated_unit.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

using namespace kv73;

namespace {

// Holds the number of the stopping signal, with 0 meaning carry on. The loop, the line writer and
// the sleeps all watch it.
volatile std::sig_atomic_t stopSignal = 0;
volatile std::sig_atomic_t onButton = 0;
int wakeRead = -1;
int wakeWrite = -1;

// Also writes to a pipe that the main loop polls, so that a signal coming
// just before the poll still wakes it.
void OnSignal(int signal)
{
    // The write below may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    if (signal == SIGUSR1)
        onButton = 1;
    else
        stopSignal = signal;
    const char byte = 0;
    // The pipe does not block, so a full one just fails the write; the bytes already in it wake
    // the poll anyway.
    [[maybe_unused]] const ssize_t n = write(wakeWrite, &byte, 1);
    errno = savedErrno;
}

bool InstallSignals()
{
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return false;
    // Both ends are stored before any handler is installed, since OnSignal writes to wakeWrite.
    wakeRead = fds[0];
    wakeWrite = fds[1];
    struct sigaction action {};
    action.sa_handler = OnSignal; // without SA_RESTART: poll and sleeps return early
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1})
        sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

void DrainWakePipe()
{
    char bytes[64];
    // Ends when the empty non-blocking pipe returns -1. The bytes carry no meaning; the flags do.
    while (read(wakeRead, bytes, sizeof bytes) > 0) {
    }
}

std::string Label(const Answer& answer)
{
    switch (answer.kind) {
    case Answer::Kind::Connect:
        return "connect=" + std::to_string(answer.number);
    case Answer::Kind::Request:
        return "req=" + std::to_string(answer.number);
    case Answer::Kind::Ignored:
        break;
    }
    return "ignored";
}

std::string FaultField(const Reply& reply)
{
    return reply.faults.empty() ? std::string() : "fault=" + reply.faults;
}

class Simulator {
public:
    // The port must already be open, because the line writer takes its descriptor here. The
    // referenced objects must outlive the simulator.
    Simulator(const SimOptions& options, SimulatedUnit& unit, PtyPort& port, FrameLog& log)
        : options_(options)
        , unit_(unit)
        , port_(port)
        , log_(log)
        , line_(port.Master(), options.baud, stopSignal)
    {
    }

    void Run();

private:
    void PressOnButton();
    void ReadPort();
    void TakeFrame(const FrameRecord& frame, Nanos first, Nanos last);
    void LogBadFrame(const FrameRecord& frame, Nanos first, Nanos last);
    void Send(const Reply& reply, Nanos notBefore);
    void SaveMemory();

    const SimOptions& options_;
    SimulatedUnit& unit_;
    PtyPort& port_;
    FrameLog& log_;
    LineWriter line_;
    FrameReceiver receiver_;
    // Kept between reads, since a frame may arrive in several pieces.
    Nanos frameStart_ = 0;
};

void Simulator::Run()
{
    // The client's opening and closing is taken before its bytes, so that
    // what it sends after opening is answered after the old bytes are gone.
    pollfd fds[] = {{port_.ClientWatch(), POLLIN, 0}, {port_.Master(), POLLIN, 0}, {wakeRead, POLLIN, 0}};
    auto& [client, master, wake] = fds;
    while (!stopSignal) {
        if (onButton) {
            onButton = 0;
            PressOnButton();
        }
        // An interrupted poll leaves nothing usable in revents, so go back and test the flags.
        if (poll(fds, std::size(fds), -1) < 0)
            continue;
        if (wake.revents)
            DrainWakePipe();
        if (client.revents)
            port_.DropUnreadBytes();
        if (master.revents & POLLIN)
            ReadPort();
        else if (master.revents) // not expected while the port holds its slave open
            SleepUntil(MonotonicNow() + 50 * NanosPerMilli, stopSignal);
    }
}

void Simulator::PressOnButton()
{
    if (unit_.IsOn())
        return;
    unit_.SwitchOn();
    log_.Event(MonotonicNow(), "on", "by=signal");
}

void Simulator::ReadPort()
{
    std::uint8_t bytes[512];
    const ssize_t n = read(port_.Master(), bytes, sizeof bytes);
    // Bytes from one read share one time, so a frame that arrives whole has equal first and last
    // times.
    const Nanos now = MonotonicNow();
    for (ssize_t i = 0; i < n; ++i) {
        const FeedResult fed = receiver_.Feed(bytes[i]);
        if (fed.outcome == FeedOutcome::Started)
            frameStart_ = now;
        else if (fed.outcome == FeedOutcome::Verified)
            TakeFrame(*fed.frame, frameStart_, now);
        else if (fed.outcome == FeedOutcome::BadChecksum)
            LogBadFrame(*fed.frame, frameStart_, now);
    }
}

// The frame as it came, with the checksum byte it carried.
void Simulator::LogBadFrame(const FrameRecord& frame, Nanos first, Nanos last)
{
    Bytes received = EncodeRecord(frame);
    received.back() = frame.checksum;
    log_.Frame(last, "bad", first, received);
}

void Simulator::TakeFrame(const FrameRecord& frame, Nanos first, Nanos last)
{
    // Taking a frame can switch the unit on or off, so the state is compared before and after. The
    // log shows "on" before the frame and "off" after it.
    const bool wasOn = unit_.IsOn();
    const Answer answer = unit_.Take(frame);
    if (!wasOn && unit_.IsOn())
        log_.Event(last, "on", "by=beacons");
    const Bytes received = EncodeRecord(frame);
    log_.Frame(last, "rx", first, received, Label(answer));
    if (wasOn && !unit_.IsOn())
        log_.Event(last, "off", "by=stop-after");
    if (answer.memoryChanged)
        SaveMemory();
    // A pty can deliver a frame at once, so the reply waits for the time its bytes would need on a
    // line. With 1 ms per byte, a 9-byte frame begun at 0 is not answered before 9 ms.
    if (answer.reply)
        Send(*answer.reply, first + Nanos(received.size()) * line_.ByteTime());
}

void Simulator::Send(const Reply& reply, Nanos notBefore)
{
    // The delay counts from the later of the two times: with notBefore at 9 ms, now at 12 ms and a
    // delay of 5, sending starts at 17 ms.
    const Nanos start = std::max(notBefore, MonotonicNow()) + reply.delayMs * NanosPerMilli;
    if (!reply.stray.empty()) {
        const std::optional<Sent> sent = line_.Write(reply.stray, start);
        if (!sent)
            return;
        log_.Frame(sent->last, "stray", sent->first, reply.stray);
    }
    // Checked after the stray bytes, which therefore go out even when the frame itself is only
    // logged.
    if (reply.dropped) {
        const Nanos now = MonotonicNow();
        log_.Frame(now, "drop", now, reply.frame, FaultField(reply));
        return;
    }

    const std::span<const std::uint8_t> frame = reply.frame;
    // A negative gap sends the frame whole. Otherwise 9 bytes go as 4, then 5 after the gap.
    const std::size_t firstPart = reply.splitGapMs >= 0 ? frame.size() / 2 : frame.size();
    const std::optional<Sent> head = line_.Write(frame.first(firstPart), start);
    std::optional<Sent> tail = head;
    if (head && firstPart < frame.size())
        tail = line_.Write(frame.subspan(firstPart), head->last + reply.splitGapMs * NanosPerMilli);
    if (tail)
        log_.Frame(tail->last, "tx", head->first, reply.frame, FaultField(reply));
}

// "kv73sim: FILE: REASON" on standard error.
void Tell(const Failure& failure)
{
    std::fprintf(stderr, "kv73sim: %s%s%s\n", failure.subject.c_str(), failure.subject.empty() ? "" : ": ",
                 FailureReason(failure).c_str());
}

void Simulator::SaveMemory()
{
    if (options_.memoryFile.empty())
        return;
    // The member function hides the free one of the same name, hence the "::". A failed save is
    // reported and the run goes on.
    if (const std::optional<Failure> failure = ::SaveMemory(options_.memoryFile, unit_.Memory()))
        Tell(*failure);
}

int Fail(const Failure& failure)
{
    Tell(failure);
    return 1;
}

} // namespace

int RunSimulator(const SimOptions& options)
{
    if (!InstallSignals())
        return Fail(ErrnoFailure(errno, "signal handlers"));

    Result<UnitMemory> memory;
    // Without a memory file the unit starts with every byte 0xFF.
    memory.value.fill(0xFF);
    if (!options.memoryFile.empty())
        memory = LoadMemory(options.memoryFile);
    if (memory.failure)
        return Fail(*memory.failure);
    FrameLog log;
    if (const std::optional<Failure> failure = log.Open(options.logTarget))
        return Fail(*failure);
    PtyPort port;
    if (const std::optional<Failure> failure = port.Open(options.linkPath, !options.keepUnread))
        return Fail(*failure);

    std::printf("%s\n", options.linkPath.c_str());
    // Flushed because stdout may be buffered; whoever waits for this line can then open the link,
    // which exists by now.
    std::fflush(stdout);
    log.Event(MonotonicNow(), "start",
              "link=" + options.linkPath + " pty=" + port.SlaveName() + " baud=" + std::to_string(options.baud));

    SimulatedUnit unit(options.beaconsBeforeOn, options.faults, memory.value);
    if (unit.IsOn())
        log.Event(MonotonicNow(), "on", "by=start");
    Simulator simulator(options, unit, port, log);
    simulator.Run();

    if (!options.memoryFile.empty()) {
        // A failure here is only printed; the exit status stays 0.
        if (const std::optional<Failure> failure = SaveMemory(options.memoryFile, unit.Memory()))
            Fail(*failure);
    }
    log.Event(MonotonicNow(), "exit", "signal=" + std::to_string(stopSignal));
    return 0;
}
