// Runs kv73ctl.exe as scripts/windows.sh needs it under Wine.
//
//   kv73ctl_driver interrupt EXE ARGUMENT...
//     starts EXE on a console of its own, with this program's standard
//     handles, and after 3 seconds presses Ctrl+C there, as a person at the
//     console would; exits with EXE's exit status. (Wine sends no
//     Ctrl+Break this way.)
//   kv73ctl_driver bench EXE PROFILE FOLDER PORT LOG [PORT LOG]...
//     a download of PROFILE and an upload into FOLDER, with the first unit
//     and then with every unit at once (each a kv73sim paced at 38400 baud
//     logging to LOG, a Windows path); prints, for the median of 3 rounds,
//     the run's whole time, the transfer's time from the units' logs over
//     one unit's wire time, and the processor time EXE took. Not a test:
//     exits 1 only when a run fails.
#include "transfer_figures.h"
#include "win_text.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

using namespace kv73;

namespace {

constexpr DWORD InterruptAfterMs = 3000;
constexpr DWORD ExitBoundMs = 30000;
constexpr std::size_t Rounds = 3;

struct Run {
    bool ok = false;
    DWORD status = 0;
    double seconds = 0;    // started to ended
    double cpuSeconds = 0; // user and kernel
};

std::wstring CommandLine(const std::vector<std::string>& arguments)
{
    std::wstring line;
    for (const std::string& a : arguments)
        line += (line.empty() ? L"\"" : L" \"") + Utf16FromUtf8(a) + L"\"";
    return line;
}

double Seconds(const FILETIME& t)
{
    return static_cast<double>((ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// Runs the program with these standard handles; `whileRunning` is called
// once it has started.
template <typename During>
Run RunProgram(const std::vector<std::string>& arguments, DWORD flags, const HANDLE handles[3], During whileRunning)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = handles[0];
    startup.hStdOutput = handles[1];
    startup.hStdError = handles[2];
    PROCESS_INFORMATION process{};
    std::wstring line = CommandLine(arguments);
    Run run;
    const auto start = std::chrono::steady_clock::now();
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "kv73ctl_driver: %s cannot start: %s\n", arguments[0].c_str(),
                     SystemReason(::GetLastError()).c_str());
        return run;
    }
    whileRunning(process.dwProcessId);
    run.ok = ::WaitForSingleObject(process.hProcess, ExitBoundMs) == WAIT_OBJECT_0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!run.ok) {
        std::fprintf(stderr, "kv73ctl_driver: %s has not ended after %lu ms\n", arguments[0].c_str(), ExitBoundMs);
        ::TerminateProcess(process.hProcess, 1);
    }
    ::GetExitCodeProcess(process.hProcess, &run.status);
    FILETIME created, exited, kernel, user;
    if (::GetProcessTimes(process.hProcess, &created, &exited, &kernel, &user))
        run.cpuSeconds = Seconds(kernel) + Seconds(user);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

// Under Wine an event reaches a program only on a console that the sender
// shares: the sender joins the program's own, and is deaf to the event itself.
int Interrupt(const std::vector<std::string>& program)
{
    const HANDLE handles[3] = {::GetStdHandle(STD_INPUT_HANDLE), ::GetStdHandle(STD_OUTPUT_HANDLE),
                               ::GetStdHandle(STD_ERROR_HANDLE)};
    bool sent = false;
    const Run run = RunProgram(program, CREATE_NEW_CONSOLE, handles, [&](DWORD process) {
        ::Sleep(InterruptAfterMs);
        ::FreeConsole();
        sent = ::AttachConsole(process) && ::SetConsoleCtrlHandler(nullptr, TRUE)
               && ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
        if (!sent)
            std::fprintf(stderr, "kv73ctl_driver: the console event was not sent: %s\n",
                         SystemReason(::GetLastError()).c_str());
    });
    return sent && run.ok ? static_cast<int>(run.status) : 1;
}

struct Figures {
    Run run;
    double transfer = 0; // seconds, from the units' logs
    double wire = 0;     // one unit's, in seconds
};

struct Unit {
    std::string port;
    std::string log;
};

// The last transfer of each unit's log, as one span over all of them, and
// one unit's wire time.
std::pair<double, double> TransferAndWire(const std::vector<Unit>& units)
{
    long long start = 0;
    long long end = 0;
    double wire = 0;
    for (const Unit& unit : units) {
        const std::vector<TransferFigures> transfers = Measure(ReadLog(unit.log));
        if (transfers.empty())
            return {0, 0};
        const TransferFigures& t = transfers.back();
        start = start == 0 ? t.start : std::min(start, t.start);
        end = std::max(end, t.end);
        wire = std::max(wire, t.WireSeconds());
    }
    return {static_cast<double>(end - start) / 1e6, wire};
}

int Bench(const std::string& exe, const std::string& profile, const std::string& folder, const std::vector<Unit>& all)
{
    // The program's tables and progress lines go nowhere.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
    const HANDLE handles[3] = {nul, nul, nul};
    std::printf("kv73ctl.exe, each unit a kv73sim paced at 38400 baud, median of %zu rounds; transfer: the first\n"
                "connect reply to the last reply over all units (their logs); ratio: over one unit's wire time at\n"
                "38400 baud; whole: kv73ctl.exe started to ended\n\n",
                Rounds);
    std::printf("units  command   whole s  transfer s  wire s  ratio  whole/wire  cpu s\n");
    bool ok = true;
    for (const std::size_t count : {std::size_t{1}, all.size()}) {
        const std::vector<Unit> units(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        for (const char* command : {"download", "upload"}) {
            std::vector<std::string> arguments = {exe, command};
            for (const Unit& unit : units)
                arguments.insert(arguments.end(), {"--port", unit.port});
            if (std::string(command) == "download")
                arguments.push_back(profile);
            else
                arguments.insert(arguments.end(), {"-o", folder + "\\bench.sf"});
            std::vector<Figures> rounds;
            for (std::size_t round = 0; round < Rounds; ++round) {
                Figures f{RunProgram(arguments, 0, handles, [](DWORD) {})};
                std::tie(f.transfer, f.wire) = TransferAndWire(units);
                if (!f.run.ok || f.run.status != 0 || f.wire == 0) {
                    std::printf("%5zu  %-8s  failed (exit status %lu)\n", count, command, f.run.status);
                    ok = false;
                    break;
                }
                rounds.push_back(f);
            }
            if (rounds.size() < Rounds)
                continue;
            std::sort(rounds.begin(), rounds.end(),
                      [](const Figures& a, const Figures& b) { return a.transfer / a.wire < b.transfer / b.wire; });
            const Figures& m = rounds[Rounds / 2];
            std::printf("%5zu  %-8s  %7.3f  %10.3f  %6.3f  %5.3f  %10.3f  %5.3f\n", count, command, m.run.seconds,
                        m.transfer, m.wire, m.transfer / m.wire, m.run.seconds / m.wire, m.run.cpuSeconds);
        }
    }
    ::CloseHandle(nul);
    return ok ? 0 : 1;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(Utf8FromUtf16(argv[i]));
    if (args.size() >= 2 && args[0] == "interrupt")
        return Interrupt({args.begin() + 1, args.end()});
    if (args.size() >= 6 && args.size() % 2 == 0 && args[0] == "bench") {
        std::vector<Unit> units;
        for (std::size_t i = 4; i + 1 < args.size(); i += 2)
            units.push_back({args[i], args[i + 1]});
        return Bench(args[1], args[2], args[3], units);
    }
    std::fprintf(stderr, "usage: kv73ctl_driver interrupt EXE ARGUMENT...\n"
                         "       kv73ctl_driver bench EXE PROFILE FOLDER PORT LOG [PORT LOG]...\n");
    return 2;
}
