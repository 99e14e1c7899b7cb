// kv73ctl_bench: kv73ctl programming 1, 4 and 8 units at the same time, each
// a kv73sim paced at 38400 baud on a pseudo-terminal of its own.
//
// For each count it prints the median over several rounds of the whole run
// (kv73ctl started to kv73ctl ended: the beacon's first 200 ms, the connect
// and the transfer of every unit, and the program's own start and end), and
// of the transfer alone (the first connect reply's last byte to the last
// reply's last byte over all units, from the units' logs), each against the
// same figure for one unit.
//
// Then 200 units at once, a download and an upload: the whole run, the
// processor time kv73ctl took, and how many units did not succeed, which
// must be none (the program ends with status 1 otherwise).
#include "child_program.h"
#include "profile.h"
#include "sim_client.h"
#include "traffic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace kv73;

namespace {

constexpr int Rounds = 5;
const int UnitCounts[] = {1, 4, 8};
constexpr int ManyUnits = 200;
constexpr double RatioTarget = 1.10;

struct Round {
    double wholeSeconds = 0;
    double transferSeconds = 0;
};

struct Bench {
    ScratchFolder folder;
    std::string profile = folder.File("profile.sf");
};

// The span from the first accepted connect reply to the last reply, over
// every unit's log, in seconds.
double TransferSeconds(const std::vector<std::string>& logs)
{
    long long first = 0;
    long long last = 0;
    for (const std::string& path : logs) {
        for (const LogLine& line : ReadLog(path)) {
            if (line.event != "tx")
                continue;
            if (line.Command() == RSP_CONNECT && (first == 0 || line.time < first))
                first = line.time;
            last = std::max(last, line.time);
        }
    }
    return static_cast<double>(last - first) / 1e6;
}

std::optional<Round> RunRound(const Bench& bench, int units)
{
    std::vector<std::unique_ptr<ScratchFolder>> folders;
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> logs;
    std::vector<std::string> arguments = {KV73CTL_PATH, "download"};
    for (int i = 0; i < units; ++i) {
        folders.push_back(std::make_unique<ScratchFolder>());
        logs.push_back(folders.back()->File("log"));
        sims.push_back(
            std::make_unique<SimProcess>(*folders.back(), std::vector<std::string>{"--paced", "--log=" + logs.back()}));
        arguments.insert(arguments.end(), {"--port", sims.back()->PrintedPath()});
    }
    arguments.push_back(bench.profile);
    const auto start = Clock::now();
    const ProgramResult run = RunProgram(arguments);
    const auto end = Clock::now();
    for (auto& sim : sims)
        sim->WaitForExit();
    if (run.exitStatus != 0) {
        std::fprintf(stderr, "kv73ctl_bench: kv73ctl failed (%d):\n%s%s", run.exitStatus, run.out.c_str(),
                     run.err.c_str());
        return std::nullopt;
    }
    return Round{std::chrono::duration<double>(end - start).count(), TransferSeconds(logs)};
}

struct ManyRound {
    double wholeSeconds = 0;
    double cpuSeconds = 0; // kv73ctl's, user and system
    int failed = 0;        // units that did not succeed
};

int Count(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

ManyRound RunMany(const Bench& bench, bool upload)
{
    ScratchFolder outputs;
    std::vector<std::unique_ptr<ScratchFolder>> folders;
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::string> arguments = {KV73CTL_PATH, upload ? "upload" : "download", "--json"};
    for (int i = 0; i < ManyUnits; ++i) {
        folders.push_back(std::make_unique<ScratchFolder>());
        // Each unit watching its clients would take an inotify instance, of
        // which a user has 128; kv73ctl flushes the port as it opens it.
        sims.push_back(
            std::make_unique<SimProcess>(*folders.back(), std::vector<std::string>{"--paced", "--keep-unread"}));
        arguments.insert(arguments.end(), {"--port", sims.back()->PrintedPath()});
    }
    if (upload)
        arguments.insert(arguments.end(), {"--image", outputs.File("unit.bin")});
    else
        arguments.push_back(bench.profile);
    const auto start = Clock::now();
    const ProgramResult run = RunProgram(arguments, std::chrono::minutes(10));
    const auto end = Clock::now();
    for (auto& sim : sims)
        sim->WaitForExit();
    const int succeeded = Count(run.out, "\"result\": \"success\"");
    if (succeeded != ManyUnits)
        std::fprintf(stderr, "kv73ctl_bench: %d of %d units failed (%d):\n%s", ManyUnits - succeeded, ManyUnits,
                     run.exitStatus, run.err.c_str());
    return {std::chrono::duration<double>(end - start).count(), run.cpuSeconds, ManyUnits - succeeded};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    Bench bench;
    // kv73ctl records each download: in the scratch folder, not the user's journal.
    ::setenv("XDG_STATE_HOME", bench.folder.File("state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", bench.folder.File("config").c_str(), 1);
    if (SaveProfile(bench.profile, ChangedForm())) {
        std::fprintf(stderr, "kv73ctl_bench: cannot write %s\n", bench.profile.c_str());
        return 1;
    }
    std::printf("kv73ctl_bench: kv73ctl download to N units at once, each kv73sim --paced=38400;\n"
                "median of %d rounds (seconds), ratio against one unit, target %.2fx for 8 units\n\n",
                Rounds, RatioTarget);
    std::printf("units     whole  ratio   transfer  ratio\n");
    double wholeOne = 0;
    double transferOne = 0;
    for (int units : UnitCounts) {
        std::vector<double> whole;
        std::vector<double> transfer;
        for (int r = 0; r < Rounds; ++r) {
            const std::optional<Round> round = RunRound(bench, units);
            if (!round)
                return 1;
            whole.push_back(round->wholeSeconds);
            transfer.push_back(round->transferSeconds);
        }
        const double w = Median(whole);
        const double t = Median(transfer);
        if (units == 1) {
            wholeOne = w;
            transferOne = t;
        }
        std::printf("%5d  %8.3f  %5.3f  %9.3f  %5.3f\n", units, w, w / wholeOne, t, t / transferOne);
    }

    std::printf("\n%d units at once, each kv73sim --paced=38400; kv73ctl's processor time, user and system:\n\n"
                "              whole   processor   units failed\n",
                ManyUnits);
    int failed = 0;
    for (const bool upload : {false, true}) {
        const ManyRound round = RunMany(bench, upload);
        std::printf("%-8s  %8.3f s  %8.3f s  %13d\n", upload ? "upload" : "download", round.wholeSeconds,
                    round.cpuSeconds, round.failed);
        failed += round.failed;
    }
    return failed == 0 ? 0 : 1;
}
