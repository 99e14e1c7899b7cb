/*
 * Carries SIGINT, SIGTERM and SIGHUP into the Qt event loop: the handler writes the signal's
 * number to a pipe, and a notifier reads it and emits Interrupted.
 */
#include "interrupt_watch.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Shared by the whole process because a handler receives no object, so only one InterruptWatch may
// exist at a time.
int wakeRead = -1;
int wakeWrite = -1;
constexpr int Watched[] = {SIGINT, SIGTERM, SIGHUP};

void OnSignal(int signal)
{
    // A second signal of the same kind then ends the process at once.
    std::signal(signal, SIG_DFL);
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
}

} // namespace

InterruptWatch::InterruptWatch(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    // Non-blocking, so the read loop below ends when the pipe is empty.
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        int first = 0;
        for (ssize_t n = 0; (n = ::read(wakeRead, bytes, sizeof bytes)) > 0;) {
            if (first == 0)
                first = bytes[0];
        }
        if (first != 0)
            emit Interrupted(first);
    });
    for (const int signal : Watched)
        std::signal(signal, OnSignal);
}

InterruptWatch::~InterruptWatch()
{
    // The handlers go first, so none writes to a closed pipe.
    for (const int signal : Watched)
        std::signal(signal, SIG_DFL);
    notifier_.reset();
    if (wakeRead >= 0) {
        ::close(wakeRead);
        ::close(wakeWrite);
    }
    wakeRead = wakeWrite = -1;
}
