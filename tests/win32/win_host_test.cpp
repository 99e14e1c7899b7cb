// The Windows host under a console: its timers, the port list, and whole
// transfers through a COM port that Wine maps to kv73sim's pseudo-terminal.
// scripts/windows.sh starts the simulated units and names their ports:
//   KV73_SIM_PORT    a unit that answers; KV73_SIM_MEMORY its memory file
//   KV73_SIM_SILENT  a unit that stops answering after its third request
//   KV73_SIM_DYING   a unit whose line is hung up once this test has created
//                    the file KV73_SIM_DYING_READY
//   KV73_REFUSED     a port the system refuses to open (Wine maps it to a
//                    folder), as Windows refuses a port another program holds
#include "console_host.h"
#include "settings_image.h"
#include "win_host_base.h"
#include "win_port_list.h"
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
