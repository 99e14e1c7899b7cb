// kv73bench: one full download and one full upload between the real window
// (offscreen, or on the display QT_QPA_PLATFORM names) and kv73sim paced at
// 38400 baud, timed from the unit's log.
//
// For each transfer it prints the time from the connect reply's last byte to
// the last reply's last byte; the wire-time limit, the time all bytes of the
// requests and replies in that span take on the line at ten bits a byte; their
// ratio; and the tool's turnaround, from a reply's last byte to the first byte
// of the request that follows it.
#include "desk.h"
#include "frm_mset.h"
#include "transfer_figures.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using namespace kv73;

namespace {

constexpr int Baud = 38400;
constexpr double RatioTarget = 1.10;
constexpr double MedianTargetMs = 0.3;
constexpr double P95TargetMs = 5;
const milliseconds TransferWait(30000);

void Print(const std::vector<TransferFigures>& transfers)
{
    std::printf("%-9s %8s %6s %9s %11s %6s   turnaround: %7s %7s %7s\n", "", "requests", "bytes", "total", "wire limit",
                "ratio", "median", "p95", "max");
    for (const TransferFigures& t : transfers) {
        std::printf("%-9s %8d %6lld %7.4f s %9.4f s %6.3f   %19.3f %7.3f %7.3f ms\n", t.name, t.requests, t.bytes,
                    t.TotalSeconds(), t.WireSeconds(), t.Ratio(), PercentileMs(t.turnarounds, 0.5),
                    PercentileMs(t.turnarounds, 0.95), PercentileMs(t.turnarounds, 1.0));
    }
    std::printf("\ntargets: ratio at most %.2f; turnaround median under %.1f ms, p95 under %.0f ms\n", RatioTarget,
                MedianTargetMs, P95TargetMs);
    for (const TransferFigures& t : transfers) {
        const bool met = t.Ratio() <= RatioTarget && PercentileMs(t.turnarounds, 0.5) < MedianTargetMs
                         && PercentileMs(t.turnarounds, 0.95) < P95TargetMs;
        std::printf("%s: %s\n", t.name, met ? "met" : "MISSED");
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The real window under a display (QT_QPA_PLATFORM=xcb, under xvfb-run)
    // when asked; offscreen otherwise.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Tfrm_mset window;
    window.show();

    SimulatedDesk desk({"--paced=" + std::to_string(Baud)});
    if (!desk.Ready()) {
        std::fprintf(stderr, "kv73bench: kv73sim did not start\n");
        return 1;
    }
    const std::pair<const char*, const char*> runs[] = {{"btn_down", MessageDownloadSuccess},
                                                        {"btn_load", MessageUploadSuccess}};
    for (const auto& [button, success] : runs) {
        const TransferEnding ending = desk.Run(window, button, TransferWait);
        if (ending.message != success) {
            std::fprintf(stderr, "kv73bench: %s ended with \"%s\"\n", button, ending.message.c_str());
            return 1;
        }
    }
    desk.StopUnit();

    std::printf("kv73bench: the window (%s) against kv73sim --paced=%d, a full download and a full upload\n\n",
                qPrintable(QGuiApplication::platformName()), Baud);
    Print(Measure(desk.Log()));
    return 0;
}
