// kv73ctl_bench: kv73ctl programming 1, 4 and 8 units at the same time, each
// a kv73sim paced at 38400 baud on a pseudo-terminal of its own.
//
// For each count it prints the median over several rounds of the whole run
// (kv73ctl started to kv73ctl ended: the beacon's first 200 ms, the connect
// and the transfer of every unit, and the program's own start and end), and
// of the transfer alone (the first connect reply's last byte to the last
// reply's last byte over all units, from the units' logs), each against the
// same figure for one unit.
#include "child_program.h"
#include "profile.h"
#include "sim_client.h"
#include "traffic.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace kv73;

namespace {

constexpr int Rounds = 5;
const int UnitCounts[] = {1, 4, 8};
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

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main()
{
    Bench bench;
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
    return 0;
}
