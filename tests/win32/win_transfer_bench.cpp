// win_transfer_bench: downloads and uploads through the transfer engine and
// the Windows serial port under Wine, for each way the port can wait for
// received bytes, against two kv73sim units: one paced at 38400 baud, which
// sends a byte at a time, and one that sends each reply whole. Times come
// from each unit's log (TransferFigures). Prints, for each unit and way: the
// download's and the upload's time over their wire time (median of the
// rounds), the median and p95 turnaround from a reply's last byte to the
// next request's first, and the processor time this process took for the
// transfers and for a second of waiting on a silent open port; then the
// program's own way's median round in the unit's time. Fails only when the
// program's own way does. Not a test.
//
//   win_transfer_bench PACED_PORT PACED_LOG WHOLE_PORT WHOLE_LOG
//
// The logs are named as Windows paths (Z:\...).
#include "console_host.h"
#include "transfer_engine.h"
#include "transfer_figures.h"
#include "win_host_base.h"
#include "win_serial_port.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace kv73;

namespace {

constexpr int Rounds = 5;
constexpr std::chrono::seconds TransferBound(10);

struct Way {
    WinReadWait wait;
    const char* name;
};
constexpr Way Ways[] = {
    {WinReadWait::IdleGap, "1 ms idle gap"},
    {WinReadWait::FirstByte, "first byte"},
    {WinReadWait::CommEvent, "comm event"},
};

// Processor time of this process, user and kernel, in seconds.
double ProcessSeconds()
{
    FILETIME created, exited, kernel, user;
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto value = [](const FILETIME& t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return static_cast<double>(value(kernel) + value(user)) / 1e7;
}

// One transfer from the button to the port's close after the success box.
// One that has not ended after TransferBound (about ten times its wire
// time) is stopped and fails.
bool Transfer(ConsoleHost& host, void (TransferEngine::*start)(), const char* success)
{
    host.messages.clear();
    (host.Engine().*start)();
    if (!host.RunUntil([&] { return !host.messages.empty(); }, TransferBound)) {
        std::fprintf(stderr, "win_transfer_bench: no \"%s\" after %lld s (%s)\n", success,
                     static_cast<long long>(TransferBound.count()), host.status.c_str());
        host.Engine().btn_stopClick();
        return false;
    }
    if (host.messages.front() != success) {
        std::fprintf(stderr, "win_transfer_bench: \"%s\" expected, got \"%s\" (%s)\n", success,
                     host.messages.front().c_str(), host.status.c_str());
        return false;
    }
    return host.RunUntil([&] { return !host.PortOpen(); }, TransferBound);
}

struct WayFigures {
    std::vector<TransferFigures> downloads; // one a round
    std::vector<TransferFigures> uploads;
    double transferCpu = 0; // seconds, all rounds
    double idleCpu = 0;     // seconds in a second of silence
    bool ok = true;

    // The round of the median ratio.
    static TransferFigures Median(std::vector<TransferFigures> rounds)
    {
        std::sort(rounds.begin(), rounds.end(), [](const auto& a, const auto& b) { return a.Ratio() < b.Ratio(); });
        return rounds.empty() ? TransferFigures{} : rounds[rounds.size() / 2];
    }
    std::vector<long long> Turnarounds() const
    {
        std::vector<long long> all;
        for (const auto* rounds : {&downloads, &uploads}) {
            for (const TransferFigures& t : *rounds)
                all.insert(all.end(), t.turnarounds.begin(), t.turnarounds.end());
        }
        return all;
    }
};

WayFigures Measure(const Way& way, const std::string& port, const std::string& log)
{
    WayFigures figures;
    ConsoleHost host(way.wait);
    host.form.SetText("cbox_com", port);
    const double before = ProcessSeconds();
    for (int round = 0; round < Rounds && figures.ok; ++round) {
        figures.ok = Transfer(host, &TransferEngine::btn_downClick, MessageDownloadSuccess)
                     && Transfer(host, &TransferEngine::btn_loadClick, MessageUploadSuccess);
        const std::vector<TransferFigures> transfers = Measure(ReadLog(log));
        figures.ok = figures.ok && transfers.size() >= 2;
        if (figures.ok) {
            figures.downloads.push_back(transfers[transfers.size() - 2]);
            figures.uploads.push_back(transfers.back());
        }
    }
    figures.transferCpu = ProcessSeconds() - before;

    // The port open, the line silent: what a wait for the unit costs.
    if (!host.OpenComm(port)) {
        const double idleBefore = ProcessSeconds();
        host.RunUntil([] { return false; }, std::chrono::seconds(1));
        figures.idleCpu = ProcessSeconds() - idleBefore;
        host.CloseComm();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: win_transfer_bench PACED_PORT PACED_LOG WHOLE_PORT WHOLE_LOG\n");
        return 2;
    }
    const struct {
        const char* name;
        std::string port, log;
    } peers[] = {{"byte at a time", argv[1], argv[2]}, {"whole frames", argv[3], argv[4]}};

    std::printf("%d rounds of a download and an upload per way; ratio: time over wire time at 38400 baud, "
                "median round\n\n",
                Rounds);
    std::printf("%-15s %-14s %8s %8s   turnaround: %6s %6s   CPU s: %9s %6s\n", "unit", "way", "download", "upload",
                "median", "p95", "transfers", "idle/s");
    bool programsWayOk = true;
    TransferFigures programsDownload;
    TransferFigures programsUpload;
    for (const auto& peer : peers) {
        for (const Way& way : Ways) {
            const WayFigures f = Measure(way, peer.port, peer.log);
            const std::vector<long long> turnarounds = f.Turnarounds();
            if (f.ok) {
                std::printf("%-15s %-14s %8.3f %8.3f   %18.2f %6.2f ms %13.3f %6.3f\n", peer.name, way.name,
                            WayFigures::Median(f.downloads).Ratio(), WayFigures::Median(f.uploads).Ratio(),
                            PercentileMs(turnarounds, 0.5), PercentileMs(turnarounds, 0.95), f.transferCpu, f.idleCpu);
            } else {
                std::printf("%-15s %-14s %8s %8s   %18s %6s    %13.3f %6.3f  did not finish\n", peer.name, way.name,
                            "-", "-", "-", "-", f.transferCpu, f.idleCpu);
            }
            if (way.wait != WinSerialPort::DefaultReadWait)
                continue;
            programsWayOk = programsWayOk && f.ok;
            if (&peer == &peers[0]) {
                programsDownload = WayFigures::Median(f.downloads);
                programsUpload = WayFigures::Median(f.uploads);
            }
        }
    }

    std::printf("\nthe program's way, the unit paced at 38400 baud, median round:\n");
    for (const TransferFigures& t : {programsDownload, programsUpload}) {
        std::printf("%-9s %7.3f s, wire time %7.3f s, ratio %5.3f (target 1.05 or less)\n", t.name, t.TotalSeconds(),
                    t.WireSeconds(), t.Ratio());
    }
    return programsWayOk ? 0 : 1;
}
