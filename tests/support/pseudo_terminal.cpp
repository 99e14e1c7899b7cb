/*
 * Opens a pseudo-terminal pair and works its master side without blocking, while the slave is
 * reached through its path.
 */
#include "pseudo_terminal.h"

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kv73;

namespace {

// Without raw mode the terminal layer would echo bytes, translate line ends and act on control
// characters, which would garble binary frames.
void MakeRaw(int fd)
{
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
}

} // namespace

PseudoTerminal::PseudoTerminal(bool holdSlave)
{
    char name[256] = {};
    // On failure path_ stays empty, which is what Ok() tests.
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        return;
    MakeRaw(master_);
    MakeRaw(slave_);
    if (!holdSlave) {
        ::close(slave_);
        slave_ = -1;
    }
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = name;
}

PseudoTerminal::~PseudoTerminal()
{
    CloseMaster();
    if (slave_ >= 0)
        ::close(slave_);
}

void PseudoTerminal::CloseMaster()
{
    if (master_ >= 0)
        ::close(master_);
    // The -1 makes a second call harmless, such as the destructor's after a test has closed the
    // master.
    master_ = -1;
}

void PseudoTerminal::Send(std::span<const std::uint8_t> bytes, const std::function<void()>& wait)
{
    while (!bytes.empty()) {
        // A write may take only part of the bytes; the rest goes in the next round. An error other
        // than EAGAIN gives up silently.
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0)
            bytes = bytes.subspan(static_cast<std::size_t>(n));
        else if (errno == EAGAIN)
            wait();
        else
            return;
    }
}

Bytes PseudoTerminal::TakeAvailable()
{
    Bytes bytes;
    std::uint8_t buffer[4096];
    ssize_t n;
    // Ends when nothing is waiting, which needs the master's O_NONBLOCK; a blocking read would
    // hang here.
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}
