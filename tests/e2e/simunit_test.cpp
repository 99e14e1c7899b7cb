// kv73sim as the tool meets it: a child process answering through its
// pseudo-terminal, with replies checked byte for byte.
#include "sim_client.h"
#include "sim_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace kv73;

namespace {

const Bytes ConnectRequest = ShortRequest(CMD_CONNECT, 0);
// The last byte is the XOR of the six before it: 0B^08^01^00^00^01 = 03. The sixth byte is the
// status, and the replies spelled out below follow the same layout.
const Bytes ConnectAccepted = {0x0B, 0x08, 0x01, 0x00, 0x00, 0x01, 0x03};
// Prepare-page replies with status 1 for the pages at 0, 0x200 and 0x400.
const Bytes PageAccepted[] = {
    {0x0B, 0x06, 0x01, 0x00, 0x00, 0x01, 0x0D},
    {0x0B, 0x06, 0x01, 0x02, 0x00, 0x01, 0x0F},
    {0x0B, 0x06, 0x01, 0x04, 0x00, 0x01, 0x09},
};

Bytes Prepare(std::uint16_t address)
{
    return ShortRequest(CMD_PREPARE_PAGE, address);
}
Bytes ReadRequest(std::uint16_t address)
{
    return ShortRequest(CMD_READ_BLOCK, address);
}
Bytes Write(std::uint16_t address, const Bytes& data)
{
    return EncodeFrame(CMD_WRITE_BLOCK, address, data);
}
Bytes ReadReply(std::uint16_t address, const Bytes& data)
{
    return EncodeFrame(RSP_READ_BLOCK, address, data);
}

// 128 bytes that differ from block to block and hold 0x0B.
Bytes Pattern(std::uint8_t seed)
{
    Bytes data(BlockSize);
    // The sum wraps at 256: with seed 0x50, byte 59 is 80 + 177 = 257, stored as 1.
    for (int i = 0; i < BlockSize; ++i)
        data[i] = static_cast<std::uint8_t>(seed + i * 3);
    // A start byte inside the data shows whether a receiver wrongly begins a new frame in the
    // middle of a block.
    data[5] = FRAME_START;
    return data;
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

bool Exists(const std::string& path)
{
    // lstat looks at the link itself, so a link whose target has gone still counts as existing;
    // stat would report it missing.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

bool ExitedWith(int status, int code)
{
    // WIFEXITED comes first because a status left by a fatal signal holds no exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

class SimUnitTest : public ::testing::Test {
protected:
    // Starts the simulator (stopping one that runs) and opens its port.
    void Start(std::vector<std::string> arguments)
    {
        port_.reset();
        // emplace destroys the previous SimProcess before it builds the new one, so the old
        // simulator has been stopped before another uses the same link or memory file.
        sim_.emplace(folder_, std::move(arguments));
        // The constructor has waited for this line, and the port is then opened without a retry,
        // so the link must be in place by the time the path is printed.
        ASSERT_EQ(sim_->PrintedPath(), Link());
        port_.emplace(Link());
        ASSERT_TRUE(port_->IsOpen());
    }

    std::string Link() const { return folder_.File("port"); }

    // Sends `request` and returns what comes back: `expected` bytes, or
    // whatever arrives within a second, plus what follows within 30 ms.
    Bytes Exchange(const Bytes& request, std::size_t expected)
    {
        port_->Send(request);
        // With `expected` 0 the wait is only the 30 ms linger, so an empty result means silence
        // for that long.
        return port_->Read(expected);
    }

    void Connect() { ASSERT_EQ(Exchange(ConnectRequest, ConnectAccepted.size()), ConnectAccepted); }

    // Beacons every 20 ms until the unit answers; what it answered.
    Bytes BeaconUntilAnswered()
    {
        for (int i = 0; i < 100; ++i) {
            port_->Send(ConnectRequest);
            // At most seven bytes are taken here, so the subtraction below cannot wrap; if a reply
            // was cut by the 20 ms limit, the following Read fetches the rest, and any surplus
            // reply shows up as extra bytes.
            const Bytes reply = Concat(port_->ReadChunks(ConnectAccepted.size(), milliseconds(20)));
            if (!reply.empty())
                return Join({reply, port_->Read(ConnectAccepted.size() - reply.size())});
        }
        return {};
    }

    // Members are destroyed in reverse order: the port closes first, then the simulator stops, and
    // the folder that holds its link and files goes last.
    ScratchFolder folder_;
    std::optional<SimProcess> sim_;
    std::optional<PortClient> port_;
};

TEST_F(SimUnitTest, AnswersEveryRequestByteForByte)
{
    Start({});
    const Bytes data = Pattern(0x50);
    // What a read at 0xDC0 should give once `data` is at 0xD80: it starts 64 bytes into that
    // block, gets the 64 bytes up to the end at 0xE00, and 0xFF for the rest.
    Bytes acrossTheEnd(data.begin() + 64, data.end());
    acrossTheEnd.resize(BlockSize, 0xFF);

    // The steps run in order against one simulator, and later ones read what earlier ones wrote.
    // The refused write at 0xDAC would end at 0xE2C, past 0xE00. An empty reply stands for
    // silence, and the last step shows that the silent ones did not stop the unit.
    const struct {
        const char* what;
        Bytes request;
        Bytes reply;
    } steps[] = {
        {"connect", ConnectRequest, ConnectAccepted},
        {"prepare page 0x200", Prepare(0x200), PageAccepted[1]},
        {"write block 0x280", Write(0x280, data), {0x0B, 0x02, 0x01, 0x02, 0x80, 0x01, 0x8B}},
        {"read it back", ReadRequest(0x280), ReadReply(0x280, data)},
        {"read a block never written", ReadRequest(0), ReadReply(0, Bytes(BlockSize, 0xFF))},
        {"write the last block", Write(0xD80, data), {0x0B, 0x02, 0x01, 0x0D, 0x80, 0x01, 0x84}},
        {"read across the memory's end", ReadRequest(0xDC0), ReadReply(0xDC0, acrossTheEnd)},
        {"write past the end: refused", Write(0xDAC, data), {0x0B, 0x02, 0x01, 0x0D, 0xAC, 0x00, 0xA9}},
        {"prepare past the end: refused", Prepare(0xE00), {0x0B, 0x06, 0x01, 0x0E, 0x00, 0x00, 0x02}},
        {"unknown code: no answer", ShortRequest(9, 0), {}},
        {"a reply code: no answer", ConnectAccepted, {}},
        {"still answering", Prepare(0), PageAccepted[0]},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(Exchange(step.request, step.reply.size()), step.reply);
    }
}

TEST_F(SimUnitTest, SwitchesOnAfterTheGivenNumberOfBeacons)
{
    Start({"--switch-on=3"});
    // This request does not count as a beacon: if it did, the third beacon below would already be
    // answered.
    EXPECT_TRUE(Exchange(ReadRequest(0), 0).empty()) << "a unit that is off answers nothing";
    for (int beacon = 1; beacon <= 3; ++beacon)
        EXPECT_TRUE(Exchange(ConnectRequest, 0).empty()) << "beacon " << beacon;
    // The three beacons are all ignored, the third included; the fourth is the first one answered.
    EXPECT_EQ(Exchange(ConnectRequest, ConnectAccepted.size()), ConnectAccepted);
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
}

TEST_F(SimUnitTest, SwitchesOnWhenSignalled)
{
    Start({"--switch-on=signal"});
    for (int beacon = 1; beacon <= 5; ++beacon)
        EXPECT_TRUE(Exchange(ConnectRequest, 0).empty()) << "beacon " << beacon;
    sim_->Signal(SIGUSR1);
    // The signal takes effect at a moment the test cannot see, so it beacons repeatedly instead of
    // expecting the first beacon to be answered.
    EXPECT_EQ(BeaconUntilAnswered(), ConnectAccepted);
}

TEST_F(SimUnitTest, KeepsAnsweringWhenTheClientReopensThePort)
{
    Start({});
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        port_.reset();
        port_.emplace(Link());
        ASSERT_TRUE(port_->IsOpen());
        Connect();
    }
}

// As on a real line; --keep-unread keeps them for the next client instead.
TEST_F(SimUnitTest, BytesLeftUnreadAreLostWhenTheClientCloses)
{
    const std::pair<std::vector<std::string>, Bytes> cases[] = {
        {{"--delay=2:100"}, {}},
        {{"--delay=2:100", "--keep-unread"}, Join({PageAccepted[0], PageAccepted[1]})},
    };
    for (const auto& [options, left] : cases) {
        SCOPED_TRACE(options.back());
        Start(options);
        Connect();
        port_->Send(Prepare(0));     // answered at once, never read
        port_->Send(Prepare(0x200)); // answered when the client has gone
        // Long enough for the unit to take in both requests and write the first reply, yet well
        // short of the 100 ms that hold back the second.
        std::this_thread::sleep_for(milliseconds(20));
        port_.reset();
        // Outlasts the 100 ms delay, so the second reply is written while no client has the port
        // open.
        std::this_thread::sleep_for(milliseconds(150));
        port_.emplace(Link());
        // Without --keep-unread `left` is empty, and this checks that nothing arrives within the
        // linger time.
        EXPECT_EQ(port_->Read(left.size()), left);
        Connect();
    }
}

// A client that reads nothing fills the line until the unit's next reply
// waits for room; a stop signal ends the unit all the same.
TEST_F(SimUnitTest, StopsOnASignalWhileItsClientReadsNothing)
{
    const std::string log = folder_.File("log");
    Start({"--log=" + log});
    Connect();
    // Each 7-byte request asks for 134 bytes, so these 7000 bytes call for 134,000 in return, none
    // of which the test reads.
    Bytes requests;
    for (int i = 0; i < 1000; ++i) {
        const Bytes request = ReadRequest(0);
        requests.insert(requests.end(), request.begin(), request.end());
    }
    port_->Send(requests);
    // Stuck: a request taken in whose reply is not out, the same twice over.
    const auto stuck = [&] {
        const std::vector<LogLine> before = ReadLog(log);
        std::this_thread::sleep_for(milliseconds(100));
        const std::vector<LogLine> after = ReadLog(log);
        return !after.empty() && after.back().event == "rx" && after.size() == before.size();
    };
    // The body is empty because each call of stuck() sleeps 100 ms itself; 50 tries bound the wait
    // at about 5 s.
    for (int i = 0; i < 50 && !stuck(); ++i) {
    }
    // The bounded wait turns a unit that hangs into a failed assertion; its process id is then
    // kept, so the destructor can still stop it.
    const std::optional<int> status = sim_->WaitForExit(SIGTERM, milliseconds(5000));
    ASSERT_TRUE(status) << "the unit did not stop";
    EXPECT_TRUE(ExitedWith(*status, 0));
}

TEST_F(SimUnitTest, MemorySurvivesARestartThroughItsFile)
{
    const std::string file = folder_.File("memory");
    const Bytes first = Pattern(1);
    const Bytes last = Pattern(2);

    Start({"--memory=" + file});
    Connect();
    ASSERT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    // Index 5 is the status byte; at() throws when the reply is too short, where [] would read
    // past its end.
    ASSERT_EQ(Exchange(Write(0, first), 7).at(5), STATUS_ACCEPTED);
    ASSERT_EQ(Exchange(Write(0xD80, last), 7).at(5), STATUS_ACCEPTED);

    // Read while the simulator still runs, so the check passes only if accepted writes reach the
    // file at once and not just at shutdown.
    const Bytes saved = ReadFile(file); // before the exit
    ASSERT_EQ(saved.size(), std::size_t(TransferEnd));
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + BlockSize), first);
    EXPECT_EQ(Bytes(saved.begin() + 0xD80, saved.end()), last);
    EXPECT_EQ(Bytes(saved.begin() + BlockSize, saved.begin() + 0xD80), Bytes(0xD80 - BlockSize, 0xFF));

    // Stops the first simulator and starts a second on the same file, so the blocks read below can
    // only have come from there.
    Start({"--memory=" + file});
    Connect();
    // 134 bytes are the 128 of a block plus six of framing.
    EXPECT_EQ(Exchange(ReadRequest(0), 134), ReadReply(0, first));
    EXPECT_EQ(Exchange(ReadRequest(0x80), 134), ReadReply(0x80, Bytes(BlockSize, 0xFF)));
    EXPECT_EQ(Exchange(ReadRequest(0xD80), 134), ReadReply(0xD80, last));
}

TEST_F(SimUnitTest, RefusesAMemoryFileOfAnotherSize)
{
    const std::string file = folder_.File("memory");
    std::ofstream(file) << "too short";
    // Built directly because Start() asserts that a path was printed, which must not happen here.
    SimProcess sim(folder_, {"--memory=" + file});
    EXPECT_TRUE(sim.PrintedPath().empty());
    // Signal 0 sends nothing, so the status is that of the program ending by itself. Code 1 marks
    // this failure, while a wrong command line gives 2.
    EXPECT_TRUE(ExitedWith(sim.WaitForExit(0), 1));
    EXPECT_FALSE(Exists(Link()));
}

TEST_F(SimUnitTest, RejectsAWrongCommandLine)
{
    // Each entry is a single bad argument, among them a request number of 0 although numbering
    // starts at 1, a delay without its time, stray bytes that are not hex digits, and a status of
    // 256 that does not fit in one byte.
    const std::vector<std::vector<std::string>> lines = {
        {"--switch-on=later"}, {"--paced=fast"}, {"--drop=0"},     {"--drop=2:5"},
        {"--delay=3"},         {"--stray=1:0"},  {"--stray=1:XY"}, {"--connect-status=1:256"},
        {"--no-such-option"},  {"extra"},
    };
    for (const std::vector<std::string>& line : lines) {
        SCOPED_TRACE(line.front());
        SimProcess sim(folder_, line);
        EXPECT_TRUE(sim.PrintedPath().empty());
        EXPECT_TRUE(ExitedWith(sim.WaitForExit(0), 2));
        EXPECT_FALSE(Exists(Link()));
    }
}

class SimUnitExit : public SimUnitTest, public ::testing::WithParamInterface<int> {};

TEST_P(SimUnitExit, SavesItsMemoryAndRemovesItsLink)
{
    const std::string file = folder_.File("memory");
    Start({"--memory=" + file});
    Connect();
    EXPECT_TRUE(ExitedWith(sim_->WaitForExit(GetParam()), 0));
    EXPECT_FALSE(Exists(Link()));
    // No block was written, so the whole file must hold 0xFF, up to TransferEnd.
    EXPECT_EQ(ReadFile(file), Bytes(TransferEnd, 0xFF));
}

std::string SignalName(const ::testing::TestParamInfo<int>& info)
{
    // Anything but SIGINT is named SIGTERM, and GoogleTest needs unique names, so a further signal
    // in the list needs its own case here.
    return info.param == SIGINT ? "SIGINT" : "SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Signals, SimUnitExit, ::testing::Values(SIGINT, SIGTERM), SignalName);

// A fault on request 2, seen through three prepare-page requests and, after a
// new connect, the same numbers again: the fault changes only the reply to
// request 2, and only once.
struct FaultCase {
    // Becomes part of the test's name, so it must be unique and made of characters GoogleTest
    // accepts there, such as letters and digits.
    const char* name;
    std::vector<std::string> arguments;
    Bytes secondReply;
};

class SimUnitFault : public SimUnitTest, public ::testing::WithParamInterface<FaultCase> {};

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

TEST_P(SimUnitFault, ChangesOnlyTheReplyToItsRequestOnce)
{
    Start(GetParam().arguments);
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    // For a dropped reply the expected size is 0, so the exchange only watches for 30 ms of
    // silence.
    EXPECT_EQ(Exchange(Prepare(0x200), GetParam().secondReply.size()), GetParam().secondReply);
    EXPECT_EQ(Exchange(Prepare(0x400), 7), PageAccepted[2]);

    // The accepted connect restarts the numbering, which makes Prepare(0x200) request 2 again; its
    // normal reply shows that the fault was used up.
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    EXPECT_EQ(Exchange(Prepare(0x200), 7), PageAccepted[1]);
}

// Objects at namespace scope in one source file are initialised in the order they are defined, so
// PageAccepted is ready by now.
const Bytes SecondReply = PageAccepted[1];

// A bad checksum is the right one with all its bits flipped: 0x0F becomes 0xF0. Stray bytes come
// before the reply, and the default ones contain a start byte, as if a frame began. Split and
// Delay alter only the timing, so their bytes equal the normal reply; Combined puts four faults on
// one reply.
INSTANTIATE_TEST_SUITE_P(
    Faults, SimUnitFault,
    ::testing::Values(FaultCase{"Refuse", {"--refuse=2"}, {0x0B, 0x06, 0x01, 0x02, 0x00, 0x00, 0x0E}},
                      FaultCase{"Drop", {"--drop=2"}, {}},
                      FaultCase{"BadChecksum", {"--bad-checksum=2"}, {0x0B, 0x06, 0x01, 0x02, 0x00, 0x01, 0xF0}},
                      FaultCase{"DefaultStray", {"--stray=2"}, Join({{0x55, 0x0B, 0, 0, 0, 0, 0}, SecondReply})},
                      FaultCase{"StrayStartBytes", {"--stray=2:0B0B"}, Join({{0x0B, 0x0B}, SecondReply})},
                      FaultCase{"Split", {"--split=2:10"}, SecondReply},
                      FaultCase{"Delay", {"--delay=2:20"}, SecondReply},
                      FaultCase{"Combined",
                                {"--bad-checksum=2", "--stray=2:AA", "--split=2:5", "--delay=2:5"},
                                {0xAA, 0x0B, 0x06, 0x01, 0x02, 0x00, 0x01, 0xF0}}),
    FaultName);

TEST_F(SimUnitTest, DefaultStrayBytesLeaveTheReplyIntact)
{
    Start({"--stray=1"});
    Connect();
    port_->Send(Prepare(0));
    // Goes through FrameReceiver instead of comparing raw bytes: the start byte among the strays
    // opens a false frame, and the receiver must still find the real one behind it.
    const std::optional<FrameRecord> reply = port_->ReceiveFrame();
    ASSERT_TRUE(reply);
    EXPECT_EQ(EncodeRecord(*reply), PageAccepted[0]);
}

TEST_F(SimUnitTest, SplitSendsTwoHalvesWithTheGapBetween)
{
    Start({"--split=1:80"});
    Connect();
    const Bytes expected = ReadReply(0, Bytes(BlockSize, 0xFF));
    // Taken before the request is sent, so a slow machine can only lengthen the measured time, and
    // the lower bound below stays valid.
    const auto sent = Clock::now();
    port_->Send(ReadRequest(0));
    const std::vector<Chunk> chunks = port_->ReadChunks(expected.size(), milliseconds(2000));

    EXPECT_EQ(Concat(chunks), expected);
    ASSERT_GE(chunks.size(), 2u);
    // At most half, 67 of 134 bytes, and not exactly half, because one half may itself arrive in
    // several reads.
    EXPECT_LE(chunks.front().bytes.size(), expected.size() / 2);
    EXPECT_GE(chunks.back().at - sent, milliseconds(80));
}

TEST_F(SimUnitTest, DelayHoldsTheReplyBack)
{
    Start({"--delay=1:150"});
    Connect();
    const auto sent = Clock::now();
    port_->Send(Prepare(0));
    const std::vector<Chunk> chunks = port_->ReadChunks(7, milliseconds(2000));
    EXPECT_EQ(Concat(chunks), PageAccepted[0]);
    ASSERT_FALSE(chunks.empty());
    // Checks the first chunk, since the delay must hold back the whole reply and not just its end.
    EXPECT_GE(chunks.front().at - sent, milliseconds(150));
}

TEST_F(SimUnitTest, RefusedWriteIsNotStoredAndDroppedReplyIsStillStored)
{
    Start({"--refuse=1", "--drop=2"});
    Connect();
    EXPECT_EQ(Exchange(Write(0, Pattern(1)), 7), Bytes({0x0B, 0x02, 0x01, 0x00, 0x00, 0x00, 0x08}));
    // The lost reply is the only fault here; the write itself takes effect, as the read of 0x80
    // below shows.
    EXPECT_TRUE(Exchange(Write(0x80, Pattern(2)), 0).empty());
    EXPECT_EQ(Exchange(ReadRequest(0), 134), ReadReply(0, Bytes(BlockSize, 0xFF)));
    EXPECT_EQ(Exchange(ReadRequest(0x80), 134), ReadReply(0x80, Pattern(2)));
}

TEST_F(SimUnitTest, ConnectStatusAnswersTheChosenConnectRequest)
{
    // A refused connect does not number the requests afresh: the refusal
    // lands on the second request after the first connect.
    Start({"--connect-status=2:7", "--refuse=2"});
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    // The second connect request carries the chosen status 7, and its checksum changes with it:
    // 0B^08^01^00^00^07 = 05.
    EXPECT_EQ(Exchange(ConnectRequest, 7), Bytes({0x0B, 0x08, 0x01, 0x00, 0x00, 0x07, 0x05}));
    EXPECT_EQ(Exchange(Prepare(0x200), 7), Bytes({0x0B, 0x06, 0x01, 0x02, 0x00, 0x00, 0x0E}));
    // The third connect is accepted again, so the chosen status applies to one connect request
    // only.
    Connect();
}

TEST_F(SimUnitTest, AcceptedConnectNumbersTheRequestsAfresh)
{
    Start({"--refuse=2"});
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    Connect();
    // Request 1 again after the new connect; had the count gone on, this would be request 2 and
    // refused.
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    EXPECT_EQ(Exchange(Prepare(0x200), 7), Bytes({0x0B, 0x06, 0x01, 0x02, 0x00, 0x00, 0x0E}));
}

TEST_F(SimUnitTest, StopAfterFallsSilentUntilSwitchedOnAgain)
{
    Start({"--stop-after=2"});
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    EXPECT_EQ(Exchange(Prepare(0x200), 7), PageAccepted[1]);
    EXPECT_TRUE(Exchange(Prepare(0x400), 0).empty());
    // Connect requests go unanswered too, so the unit behaves as switched off; only the signal
    // below brings it back.
    EXPECT_TRUE(Exchange(ConnectRequest, 0).empty());
    sim_->Signal(SIGUSR1);
    EXPECT_EQ(BeaconUntilAnswered(), ConnectAccepted);
    EXPECT_EQ(Exchange(Prepare(0x400), 7), PageAccepted[2]);
}

TEST_F(SimUnitTest, LogsEveryFrameWithTheTimesOfItsFirstAndLastByte)
{
    const std::string log = folder_.File("log");
    Start({"--log=" + log, "--switch-on=1", "--drop=2"});
    EXPECT_TRUE(Exchange(ConnectRequest, 0).empty());
    Connect();
    EXPECT_EQ(Exchange(Prepare(0), 7), PageAccepted[0]);
    EXPECT_TRUE(Exchange(Prepare(0x200), 0).empty());
    Bytes damaged = Prepare(0x400);
    // Flips one bit of the checksum, 0x0B to 0x0A, so the unit must log the frame as bad and not
    // answer it.
    damaged.back() ^= 0x01;
    EXPECT_TRUE(Exchange(damaged, 0).empty());
    // The log is read only after the exit, so that its last line, written on the way out, is
    // there.
    ASSERT_TRUE(ExitedWith(sim_->WaitForExit(SIGTERM), 0));

    const std::vector<LogLine> lines = ReadLog(log);
    // A null value means that only the key must be present, as its content varies or is checked
    // elsewhere. The first beacon is logged as ignored and is not counted, so the second one is
    // connect 1. Signal 15 is SIGTERM.
    const struct {
        const char* event;
        const char* key;
        const char* value;
    } expected[] = {
        {"start", "link", nullptr},        {"rx", "ignored", nullptr},
        {"on", "by", "beacons"},           {"rx", "connect", "1"},
        {"tx", "bytes", "0B080100000103"}, {"rx", "req", "1"},
        {"tx", "bytes", "0B06010000010D"}, {"rx", "req", "2"},
        {"drop", "fault", "drop"},         {"bad", "bytes", "0B05010400000A"},
        {"exit", "signal", "15"},
    };
    ASSERT_EQ(lines.size(), std::size(expected));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].event, expected[i].event);
        // An assertion, not an expectation, because at() below would throw if the key were
        // missing.
        ASSERT_TRUE(lines[i].fields.contains(expected[i].key));
        if (expected[i].value) {
            EXPECT_EQ(lines[i].fields.at(expected[i].key), expected[i].value);
        }
        if (i > 0) {
            EXPECT_GE(lines[i].time, lines[i - 1].time);
        }
        if (lines[i].fields.contains("first")) {
            EXPECT_LE(lines[i].Number("first"), lines[i].time);
            // The bytes are logged as hex, two digits for each byte counted in `len`.
            EXPECT_EQ(lines[i].Number("len") * 2, std::ssize(lines[i].fields.at("bytes")));
        }
    }
    EXPECT_EQ(lines[5].fields.at("bytes"), "0B05010000000F");
    EXPECT_GE(lines[4].Number("first"), lines[3].time) << "a reply begins after its request";
}

TEST_F(SimUnitTest, PacedRepliesTakeTheLineTimeOfRequestAndReply)
{
    const std::string log = folder_.File("log");
    Start({"--paced", "--log=" + log});
    Connect();
    const Bytes expected = ReadReply(0, Bytes(BlockSize, 0xFF));
    const auto sent = Clock::now();
    port_->Send(ReadRequest(0));
    const std::vector<Chunk> chunks = port_->ReadChunks(expected.size(), milliseconds(2000));
    ASSERT_TRUE(ExitedWith(sim_->WaitForExit(SIGTERM), 0));

    // One byte per ten bit times at 38400 baud: 260.4 µs.
    EXPECT_EQ(Concat(chunks), expected);
    EXPECT_GE(chunks.size(), 2u);
    // The last of the 134 reply bytes follows 7 request bytes and 133 reply bytes: 140 * 260 =
    // 36,400 µs. Rounding 260.4 down keeps the bound below the true line time.
    EXPECT_GE(chunks.back().at - sent, std::chrono::microseconds((7 + 133) * 260));

    const std::vector<LogLine> lines = ReadLog(log);
    // The connect request is also an "rx" line, but it has no "req" field, so this finds the read
    // request.
    const auto request = std::find_if(lines.begin(), lines.end(),
                                      [](const LogLine& l) { return l.event == "rx" && l.Has("req"); });
    const auto reply = std::find_if(request, lines.end(),
                                    [](const LogLine& l) { return l.event == "tx" && l.fields.at("len") == "134"; });
    // Also covers a missing request: the second search then starts at the end and returns it, so
    // neither iterator is dereferenced below unless both were found.
    ASSERT_NE(reply, lines.end());
    // The bytes keep to deadlines counted from the request's first byte, so
    // a busy machine can write the first reply byte late, never the last early.
    EXPECT_GE(reply->time - request->Number("first"), (7 + 133) * 260);
    EXPECT_EQ(lines.front().fields.at("baud"), "38400");
}

} // namespace
