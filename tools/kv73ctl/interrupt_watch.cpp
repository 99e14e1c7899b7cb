#include "interrupt_watch.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int wakeRead = -1;
int wakeWrite = -1;

void OnSignal(int signal)
{
    std::signal(signal, SIG_DFL);
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
}

} // namespace

InterruptWatch::InterruptWatch(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(wakeRead, bytes, sizeof bytes) > 0) {
        }
        emit Interrupted();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}

InterruptWatch::~InterruptWatch()
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    notifier_.reset();
    if (wakeRead >= 0) {
        ::close(wakeRead);
        ::close(wakeWrite);
    }
    wakeRead = wakeWrite = -1;
}
