// kv73ctl on Linux: the Qt event loop, which the engine's Qt host (HostBase)
// runs on, and the POSIX signals and descriptors.
#include "platform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

int wakeRead = -1;
int wakeWrite = -1;

struct WatchedSignal {
    int signal;
    StopCause cause;
};
constexpr WatchedSignal Watched[] = {
    {SIGINT, StopCause::Interrupt},
    {SIGTERM, StopCause::Terminate},
    {SIGHUP, StopCause::HangUp},
};

// The next signal of the same kind ends the program as it would without
// the handler.
void OnSignal(int signal)
{
    std::signal(signal, SIG_DFL);
    const auto byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite, &byte, 1);
}

StopCause CauseOf(int signal)
{
    for (const WatchedSignal& w : Watched) {
        if (w.signal == signal)
            return w.cause;
    }
    return StopCause::Interrupt;
}

// Writes all of bytes to the descriptor; errno on failure.
bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

int Descriptor(Stream stream)
{
    return stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO;
}

} // namespace

struct Platform::Parts {
    Parts(int count, char* values[])
        : argc(count)
        , app(argc, values)
    {
    }
    int argc; // QCoreApplication keeps a reference to it
    QCoreApplication app;
};

Platform::Platform(int argc, char* argv[])
    : parts_(std::make_unique<Parts>(argc, argv))
{
    // The bytes as given: file names need not be UTF-8 on Linux.
    arguments_.assign(argv, argv + argc);
}

Platform::~Platform() = default;

struct LoopTimer::Parts {
    QTimer timer;
};

LoopTimer::LoopTimer(std::function<void()> fired)
    : parts_(std::make_unique<Parts>())
{
    // Precise: a coarse timer may fire a few per cent late.
    parts_->timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&parts_->timer, &QTimer::timeout, std::move(fired));
}

LoopTimer::~LoopTimer() = default;

void LoopTimer::Start(int ms, bool repeat)
{
    parts_->timer.setSingleShot(!repeat);
    parts_->timer.start(ms);
}

void LoopTimer::Stop()
{
    parts_->timer.stop();
}

struct EventLoop::Parts {
    QEventLoop loop;
    std::unique_ptr<QSocketNotifier> notifier;
};

EventLoop::EventLoop(std::function<void(StopCause)> interrupted)
    : parts_(std::make_unique<Parts>())
{
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    wakeRead = fds[0];
    wakeWrite = fds[1];
    parts_->notifier = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    QObject::connect(parts_->notifier.get(), &QSocketNotifier::activated, [interrupted = std::move(interrupted)] {
        char bytes[16];
        int first = 0;
        for (ssize_t n = 0; (n = ::read(wakeRead, bytes, sizeof bytes)) > 0;) {
            if (first == 0)
                first = bytes[0];
        }
        if (first != 0)
            interrupted(CauseOf(first));
    });
    for (const WatchedSignal& w : Watched)
        std::signal(w.signal, OnSignal);
}

EventLoop::~EventLoop()
{
    for (const WatchedSignal& w : Watched)
        std::signal(w.signal, SIG_DFL);
    parts_->notifier.reset();
    if (wakeRead >= 0) {
        ::close(wakeRead);
        ::close(wakeWrite);
    }
    wakeRead = wakeWrite = -1;
}

void EventLoop::Run()
{
    parts_->loop.exec();
}

void EventLoop::Quit()
{
    parts_->loop.quit();
}

std::optional<kv73::Failure> WriteStream(Stream stream, std::string_view utf8, const std::string& subject)
{
    if (WriteAll(Descriptor(stream), utf8))
        return std::nullopt;
    return kv73::ErrnoFailure(errno, subject);
}

bool IsTerminal(Stream stream)
{
    return ::isatty(Descriptor(stream)) != 0;
}

std::size_t TerminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0)
        return 80;
    return size.ws_col;
}

// A closed standard input gets /dev/null opened for writing and closed
// standard output or error /dev/null opened for reading: each then refuses
// its stream's use with EBADF, as the closed stream did.
void KeepStandardStreams()
{
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        const int standIn = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
        if (standIn >= 0 && standIn != fd) {
            ::dup2(standIn, fd);
            ::close(standIn);
        }
    }
}
