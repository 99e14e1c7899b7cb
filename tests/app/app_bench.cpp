// Prints three figures of the window: the time from launch to the window
// shown, the resident memory of the idle window, and the time the engine
// takes to work through one 256-byte chunk, per-byte event processing
// included. Run it on the display it is meant for (xvfb-run -a app_bench).
#include "frame.h"
#include "frm_mset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace kv73;

namespace {

constexpr int Launches = 5;
constexpr int Chunks = 2000;
constexpr int ChunkSize = 256;
constexpr int IdleMs = 1000;

// Takes the figure from the VmRSS line that Linux keeps for the process, in kB, or -1 when the
// file or the line cannot be read. In "VmRSS:   81234 kB" the first six characters are dropped,
// and trimming and splitting at the space leaves 81234.
long ResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

// The child: shows the window, says so on the first paint, idles, then
// reports its memory.
int ShowWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Tfrm_mset window;
    struct Watcher : QObject {
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint && !said) {
                said = true;
                std::printf("shown\n");
                // Output to a pipe is buffered, so without the flush the parent would see this
                // line late and time the launch too long.
                std::fflush(stdout);
            }
            // False lets the paint event go on to the window, which still has to draw itself.
            return false;
        }
        bool said = false;
    } watcher;
    window.installEventFilter(&watcher);
    window.show();
    QTimer::singleShot(IdleMs, [&] {
        std::printf("rss %ld\n", ResidentKiB());
        std::fflush(stdout);
        app.quit();
    });
    return app.exec();
}

// Sorts its own copy, so the caller's list keeps its order. Five values give the third; an even
// count gives the upper of the middle two. The list must not be empty.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Starts this same program with --show for each launch and reads its two lines, so the time
// includes starting the process and loading the libraries.
void MeasureLaunch(const QString& self)
{
    std::vector<double> shownMs;
    std::vector<double> rssMiB;
    for (int i = 0; i < Launches; ++i) {
        QProcess child;
        QElapsedTimer clock;
        clock.start();
        child.start(self, {QStringLiteral("--show")});
        // Ends when no new output comes for ten seconds or the child has gone, so a window that
        // fails to appear cannot hang the run.
        while (child.waitForReadyRead(10000)) {
            const QByteArray line = child.readLine().trimmed();
            if (line == "shown")
                shownMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
            else if (line.startsWith("rss "))
                rssMiB.push_back(line.mid(4).toDouble() / 1024.0);
            // The memory line is the last one the child prints: in launch 0 the loop is done once
            // the list holds one figure.
            if (rssMiB.size() > static_cast<std::size_t>(i))
                break;
        }
        child.waitForFinished();
    }
    // Median and min_element both need at least one value.
    if (shownMs.empty() || rssMiB.empty()) {
        std::printf("launch: the window did not come up\n");
        return;
    }
    std::printf("launch to window shown: median %.0f ms, best %.0f ms over %zu launches (target 500 ms)\n",
                Median(shownMs), *std::min_element(shownMs.begin(), shownMs.end()), shownMs.size());
    std::printf("resident memory, idle window: median %.1f MiB (target 80 MB)\n", Median(rssMiB));
}

// Read replies back to back, as an upload receives them, cut into chunks.
std::vector<QByteArray> ReplyChunks()
{
    QByteArray stream;
    std::vector<std::uint8_t> data(BlockSize, 0x41);
    // Frames are added until the stream holds at least 2000 * 256 = 512000 bytes, with the address
    // starting over at TransferEnd. The cuts below ignore where frames end, so a frame may be
    // split over two chunks, as serial input can be.
    for (int address = 0; stream.size() < Chunks * ChunkSize; address = (address + BlockSize) % TransferEnd) {
        const Bytes frame = EncodeFrame(RSP_READ_BLOCK, static_cast<std::uint16_t>(address), data);
        stream.append(reinterpret_cast<const char*>(frame.data()), static_cast<qsizetype>(frame.size()));
    }
    std::vector<QByteArray> chunks;
    for (int i = 0; i < Chunks; ++i)
        chunks.push_back(stream.mid(i * ChunkSize, ChunkSize));
    return chunks;
}

void MeasureChunk(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Tfrm_mset window;
    window.show();
    QElapsedTimer settle;
    settle.start();
    // Gives the new window 300 ms for its first layout and painting, which would otherwise fall
    // into the first figures.
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();

    auto* port = window.findChild<SerialPort*>(QStringLiteral("mycom"));
    std::vector<double> us;
    for (const QByteArray& chunk : ReplyChunks()) {
        QElapsedTimer clock;
        clock.start();
        // Emitting the port's own signal needs no device. Slots connected directly run before emit
        // returns, so the clock covers their work.
        emit port->ChunkReceived(chunk);
        us.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e3);
    }
    // Once sorted, the figures are read by position: of 2000, index 1000 is the median, 1980 the
    // 99th percentile and the last one the worst.
    std::sort(us.begin(), us.end());
    std::printf("one %d-byte chunk through the engine (%s): median %.0f us, 99th percentile %.0f us, "
                "worst %.0f us over %d chunks (target 2 ms)\n",
                ChunkSize, qPrintable(QGuiApplication::platformName()), us[us.size() / 2], us[us.size() * 99 / 100],
                us.back(), Chunks);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--show") == 0)
        return ShowWindow(argc, argv);
    // QProcess's blocking waits need no event loop, so this runs before any QApplication exists in
    // the parent.
    MeasureLaunch(QString::fromLocal8Bit(argv[0]));
    MeasureChunk(argc, argv);
    return 0;
}
