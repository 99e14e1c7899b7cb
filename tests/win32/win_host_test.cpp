// The Windows host under a console: its timers, the port list, and whole
// transfers through a COM port that Wine maps to kv73sim's pseudo-terminal.
// scripts/windows.sh starts the simulated units and names their ports:
//   KV73_SIM_PORT    a unit that answers; KV73_SIM_MEMORY its memory file
//   KV73_SIM_PACED   a unit that answers a byte at a time, paced at 38400 baud
//   KV73_SIM_SILENT  a unit that stops answering after its third request
//   KV73_SIM_DYING   a unit whose line is hung up once this test has created
//                    the file KV73_SIM_DYING_READY
//   KV73_REFUSED     a port the system refuses to open (Wine maps it to a
//                    folder), as Windows refuses a port another program holds
#include "console_host.h"
#include "frame_receiver.h"
#include "settings_image.h"
#include "win_host_base.h"
#include "win_port_list.h"
#include "win_serial_port.h"
#include "win_text.h"
#include "windows1252.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace kv73;

namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

#define NEEDS_SIMULATED_UNIT(variable)                                                                                 \
    const std::string variable##Port = Environment(#variable);                                                         \
    if (variable##Port.empty())                                                                                        \
    GTEST_SKIP() << #variable " names no port: the test runs from scripts/windows.sh, beside kv73sim"

// The sentence of a failed open; empty when it opened.
std::string Text(const std::optional<Failure>& failure)
{
    return failure ? FailureText(*failure) : std::string();
}

std::vector<std::uint8_t> FileBytes(const std::string& utf8Name)
{
    std::ifstream in(Utf16FromUtf8(utf8Name).c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A port with a message-only window of its own, whose notices it takes.
class PortUnderTest {
public:
    explicit PortUnderTest(WinReadWait wait)
        : port(wait)
    {
        window_ = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        port.Attach(window_, ChunkMessage, LostMessage);
    }
    ~PortUnderTest() { ::DestroyWindow(window_); }
    PortUnderTest(const PortUnderTest&) = delete;
    PortUnderTest& operator=(const PortUnderTest&) = delete;

    // Takes the chunks that come, until `size` bytes are in or nothing came
    // for two seconds.
    void Receive(std::size_t size)
    {
        auto quiet = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (received.size() < size && std::chrono::steady_clock::now() < quiet) {
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            MSG message;
            while (::PeekMessageW(&message, window_, 0, 0, PM_REMOVE)) {
                lost = lost || message.message == LostMessage;
                for (auto chunk = port.TakeChunk(); !chunk.empty(); chunk = port.TakeChunk()) {
                    chunkSizes.push_back(chunk.size());
                    received.insert(received.end(), chunk.begin(), chunk.end());
                    quiet = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                }
            }
        }
    }

    static constexpr UINT ChunkMessage = WM_APP + 1;
    static constexpr UINT LostMessage = WM_APP + 2;
    WinSerialPort port;
    Bytes received;
    std::vector<std::size_t> chunkSizes;
    bool lost = false;

private:
    HWND window_ = nullptr;
};

struct ReadWaitCase {
    WinReadWait wait;
    const char* name;
};
// Wine's serial reads do not end at the first byte with FirstByte's
// time-outs but only when the buffer is full, so under Wine that way is
// measured by the benchmark alone.
constexpr ReadWaitCase TestedReadWaits[] = {{WinReadWait::IdleGap, "IdleGap"}, {WinReadWait::CommEvent, "CommEvent"}};

// Three read requests at once: the three replies (402 bytes) come back in
// order, whole, in chunks of at most 256 bytes, from a unit that writes
// each reply at once and from one that sends a byte at a time.
TEST(WinSerialPort, RepliesArriveWholeAndInOrderInChunksOfAtMost256Bytes)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_PORT);
    NEEDS_SIMULATED_UNIT(KV73_SIM_PACED);
    constexpr std::uint16_t addresses[] = {0, BlockSize, 2 * BlockSize};
    Bytes requests;
    for (std::uint16_t address : addresses) {
        const Bytes request = ShortRequest(CMD_READ_BLOCK, address);
        requests.insert(requests.end(), request.begin(), request.end());
    }
    const std::size_t replyBytes = std::size(addresses) * (BlockSize + FrameOverhead);
    for (const std::string& unit : {KV73_SIM_PORTPort, KV73_SIM_PACEDPort}) {
        for (const ReadWaitCase& way : TestedReadWaits) {
            SCOPED_TRACE(unit + " " + way.name);
            PortUnderTest probe(way.wait);
            ASSERT_FALSE(probe.port.Open(Utf16FromUtf8(unit)));
            probe.port.Write(requests.data(), requests.size());
            probe.Receive(replyBytes);
            probe.port.Close();

            EXPECT_EQ(probe.received.size(), replyBytes);
            for (std::size_t size : probe.chunkSizes) {
                EXPECT_GE(size, 1u);
                EXPECT_LE(size, WinSerialPort::MaxChunkSize);
            }
            FrameReceiver receiver;
            std::vector<std::uint16_t> replied;
            for (std::uint8_t b : probe.received) {
                const FeedResult result = receiver.Feed(b);
                if (result.outcome == FeedOutcome::Verified && result.frame->command == RSP_READ_BLOCK)
                    replied.push_back(result.frame->address);
            }
            EXPECT_EQ(receiver.BadChecksums(), 0);
            EXPECT_EQ(replied, std::vector<std::uint16_t>(std::begin(addresses), std::end(addresses)));
            EXPECT_FALSE(probe.lost);
        }
    }
}

// A close while a read or a wait for bytes is under way ends it: Close
// returns and leaves no chunk to take; the port opens again at once and
// carries a request and its reply.
TEST(WinSerialPort, CloseEndsAReadUnderWayAndThePortOpensAgain)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_PORT);
    const Bytes request = ShortRequest(CMD_READ_BLOCK, 0);
    for (const ReadWaitCase& way : TestedReadWaits) {
        SCOPED_TRACE(way.name);
        PortUnderTest probe(way.wait);
        for (int session = 0; session < 3; ++session) {
            ASSERT_FALSE(probe.port.Open(Utf16FromUtf8(KV73_SIM_PORTPort)));
            probe.port.Close();
            EXPECT_FALSE(probe.port.IsOpen());
            EXPECT_TRUE(probe.port.TakeChunk().empty());
        }
        ASSERT_FALSE(probe.port.Open(Utf16FromUtf8(KV73_SIM_PORTPort)));
        probe.port.Write(request.data(), request.size());
        probe.Receive(BlockSize + FrameOverhead);
        probe.port.Close();
        EXPECT_EQ(probe.received.size(), std::size_t{BlockSize + FrameOverhead});
        EXPECT_FALSE(probe.lost);
    }
}

TEST(WinHost, ATimerRunsAndAStartedTimerKeepsItsRhythm)
{
    ConsoleHost host;
    host.StartTimer(Timer::Beacon);
    host.StartTimer(Timer::Beacon);
    EXPECT_TRUE(host.TimerRunning(Timer::Beacon));
    // Beacon ticks on a closed port: the activity lamp flips and the status says so.
    EXPECT_TRUE(host.RunUntil([&] { return host.status == StatusConnecting; }));
    host.StopTimer(Timer::Beacon);
    EXPECT_FALSE(host.TimerRunning(Timer::Beacon));
}

TEST(WinHost, PortThatDoesNotExistFailsWithTheSystemsWordsAndAdvice)
{
    ConsoleHost host;
    const std::optional<Failure> failure = host.OpenComm("com199");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, FailureCode::NoSuchPort);
    EXPECT_EQ(failure->subject, "COM199");
    EXPECT_EQ(Text(failure), "COM199: " + SystemReason(ERROR_FILE_NOT_FOUND)
                                 + ". There is no such port; check the port name and that the cable is plugged in.");
    EXPECT_FALSE(host.PortOpen());

    host.form.SetText("cbox_com", "com199");
    host.Engine().btn_downClick();
    EXPECT_EQ(host.status, StatusComError);
    EXPECT_EQ(host.statusDetail, Utf8ToCp1252(Text(failure)));
    EXPECT_FALSE(host.TimerRunning(Timer::Beacon));
    EXPECT_EQ(host.lamps[0], LampColour::Red);
}

// Wine shares serial devices between programs, so the refusal that Windows
// gives a second program comes from a port mapped to a folder here.
TEST(WinHost, RefusedPortIsToldAsInUseByAnotherProgram)
{
    NEEDS_SIMULATED_UNIT(KV73_REFUSED);
    ConsoleHost host;
    const std::optional<Failure> failure = host.OpenComm(KV73_REFUSEDPort);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, FailureCode::PortInUse);
    const std::string words = SystemReason(ERROR_ACCESS_DENIED);
    EXPECT_NE(
        Text(failure).find(": " + words + ". The port is in use by another program; close that program and try again."),
        std::string::npos)
        << Text(failure);
}

TEST(WinHost, PortListNamesTheMappedPorts)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_PORT);
    const std::vector<WinPortInfo> ports = ListWinSerialPorts();
    std::wstring wanted = Utf16FromUtf8(KV73_SIM_PORTPort);
    for (wchar_t& c : wanted)
        c = static_cast<wchar_t>(std::towupper(c));
    bool found = false;
    for (const WinPortInfo& port : ports)
        found = found || port.name == wanted;
    EXPECT_TRUE(found) << "no " << Utf8FromUtf16(wanted) << " among " << ports.size() << " ports";
}

TEST(WinHost, DownloadThenUploadThroughTheSimulatedUnit)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_PORT);
    const std::string memory = Environment("KV73_SIM_MEMORY");
    ASSERT_FALSE(memory.empty());
    ConsoleHost host;
    host.form.SetText("cbox_com", KV73_SIM_PORTPort);
    host.form.SetText("edt_own", "+4791234567");
    host.form.SetText("edt_h1", "Brann i kjelleren");

    host.Engine().btn_downClick();
    ASSERT_TRUE(host.RunUntil([&] { return !host.messages.empty(); })) << host.status;
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
    ASSERT_TRUE(host.RunUntil([&] { return !host.PortOpen(); }));
    const SettingsImage& sent = host.Engine().HeldImage();
    EXPECT_EQ(FileBytes(memory), std::vector<std::uint8_t>(sent.begin(), sent.begin() + TransferEnd));

    ConsoleHost reader;
    reader.form.SetText("cbox_com", KV73_SIM_PORTPort);
    reader.Engine().btn_loadClick();
    ASSERT_TRUE(reader.RunUntil([&] { return !reader.messages.empty(); })) << reader.status;
    EXPECT_EQ(reader.messages, std::vector<std::string>{MessageUploadSuccess});
    EXPECT_EQ(reader.form.Text("edt_own"), "+4791234567");
    EXPECT_EQ(reader.form.Text("edt_h1"), "Brann i kjelleren");
    EXPECT_EQ(FileBytes(memory), std::vector<std::uint8_t>(reader.Engine().HeldImage().begin(),
                                                           reader.Engine().HeldImage().begin() + TransferEnd));
}

TEST(WinHost, UnitThatStopsAnsweringEndsInCommandOverTime)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_SILENT);
    ConsoleHost host;
    host.form.SetText("cbox_com", KV73_SIM_SILENTPort);
    host.Engine().btn_downClick();
    ASSERT_TRUE(host.RunUntil([&] { return !host.messages.empty(); })) << host.status;
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageOverTime});
    EXPECT_FALSE(host.PortOpen());
    EXPECT_EQ(host.lamps[0], LampColour::Red);
}

// CPU time of this process, user and kernel, in 100 ns units.
ULONGLONG ProcessTime()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto value = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return value(kernel) + value(user);
}

TEST(WinHost, HungUpLineClosesThePortAndNothingSpins)
{
    NEEDS_SIMULATED_UNIT(KV73_SIM_DYING);
    ConsoleHost host;
    const std::optional<Failure> failure = host.OpenComm(KV73_SIM_DYINGPort);
    ASSERT_FALSE(failure) << Text(failure);
    std::ofstream(Utf16FromUtf8(Environment("KV73_SIM_DYING_READY")).c_str()) << "open\n";
    ASSERT_TRUE(host.RunUntil([&] { return !host.PortOpen(); }, std::chrono::seconds(30)));

    // A second of waiting on the closed port costs next to no processor time.
    const ULONGLONG before = ProcessTime();
    host.RunUntil([] { return false; }, std::chrono::seconds(1));
    EXPECT_LT(ProcessTime() - before, 2'000'000u) << "more than 0.2 s of processor time in 1 s";
    host.WriteComm(std::vector<std::uint8_t>{1, 2, 3});
    EXPECT_FALSE(host.PortOpen());
}

} // namespace
