/*
 * Puts a window and a simulated unit together and runs one transfer for each call of Run. The
 * constructor writes the memory file, if any, then starts the process that reads it. Run arms a
 * watch for the message box, clicks, and turns the event loop until the watch has filled the
 * shared ending. Memory and Log read files that the process writes.
 */
#include "desk.h"

#include "frm_mset.h"
#include "window_fixture.h"

#include <QMessageBox>
#include <QPushButton>

#include <fstream>
#include <iterator>

using namespace kv73;

namespace {

constexpr int ModalPollMs = 10; // as WhenModal polls
constexpr int CloseWaitMs = 1000;

} // namespace

SimulatedDesk::SimulatedDesk(std::vector<std::string> options, const Bytes& memory)
    : link_(folder_.File("port"))
{
    if (!memory.empty()) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the process starts.
        std::ofstream(folder_.File("memory"), std::ios::binary)
            .write(reinterpret_cast<const char*>(memory.data()), std::ssize(memory));
    }
    options.push_back("--link=" + link_);
    options.push_back("--memory=" + folder_.File("memory"));
    options.push_back("--log=" + folder_.File("log"));
    unit_ = std::make_unique<SimProcess>(folder_, std::move(options));
}

bool SimulatedDesk::Ready() const
{
    return unit_->PrintedPath() == link_;
}

TransferEnding SimulatedDesk::Run(Tfrm_mset& window, const char* button, milliseconds timeout,
                                  std::function<void()> whileBoxShows)
{
    // Shared with the watch, which may outlive this call when no box comes.
    const auto ending = std::make_shared<TransferEnding>();
    // Armed before the click so that an early box is caught; 5000 ms at 10 ms a poll gives 500
    // polls.
    WhenModal<QMessageBox>(
        [ending, whileBoxShows](QMessageBox* box) {
            ending->shownAt = Clock::now();
            if (whileBoxShows)
                whileBoxShows();
            // Read before OK is pressed; a non-empty message is what ends the wait below.
            ending->message = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
        },
        static_cast<int>(timeout.count() / ModalPollMs));

    window.Model().SetText("cbox_com", link_);
    window.findChild<QPushButton*>(QLatin1String(button))->click();
    const auto* port = window.findChild<SerialPort*>(QStringLiteral("mycom"));
    if (WaitUntil([&] { return !ending->message.empty(); }, static_cast<int>(timeout.count())))
        WaitUntil([&] { return !port->IsOpen(); }, CloseWaitMs);
    return *ending;
}

void SimulatedDesk::SwitchOn() const
{
    unit_->Signal(SIGUSR1);
}

void SimulatedDesk::StopUnit()
{
    unit_->WaitForExit(SIGTERM);
}

Bytes SimulatedDesk::Memory() const
{
    std::ifstream file(folder_.File("memory"), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), {});
}

std::vector<LogLine> SimulatedDesk::Log() const
{
    return ReadLog(folder_.File("log"));
}

long long LogTime(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}
