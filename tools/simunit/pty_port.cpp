/*
 * Opens a pseudo-terminal, puts a symbolic link to its slave side at a given path and undoes both
 * at the end. Open may fail at several steps and leaves what it has so far in the members, from
 * which the destructor cleans up. DropUnreadBytes is for the caller to run when ClientWatch()
 * becomes readable.
 */
#include "pty_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

kv73::Failure Failed(const std::string& what)
{
    return kv73::ErrnoFailure(errno, what);
}

bool MakeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    // Without raw mode the terminal could echo the unit's replies back to it and alter control
    // characters. The speed set below does not pace the bytes, as a pseudo-terminal has no line to
    // keep time on.
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

std::string ReadLink(const std::string& path)
{
    char target[256];
    const ssize_t n = readlink(path.c_str(), target, sizeof target);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

bool IsSymlink(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

PtyPort::~PtyPort()
{
    if (!linkPath_.empty() && ReadLink(linkPath_) == slaveName_)
        unlink(linkPath_.c_str());
    if (watch_ >= 0)
        close(watch_);
    if (slave_ >= 0)
        close(slave_);
    if (master_ >= 0)
        close(master_);
}

std::optional<kv73::Failure> PtyPort::Open(const std::string& linkPath, bool watchClients)
{
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
        return Failed("pseudo-terminal");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0)
        return Failed("pseudo-terminal");
    slaveName_ = name;
    slave_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0 || !MakeRaw(slave_))
        return Failed(slaveName_);

    // The watch starts after the port has opened its own slave descriptor, so that this does not
    // count as a client.
    if (watchClients) {
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0 || inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0)
            return Failed("watching " + slaveName_);
    }

    if (IsSymlink(linkPath))
        unlink(linkPath.c_str());
    if (symlink(name, linkPath.c_str()) != 0)
        return Failed(linkPath);
    linkPath_ = linkPath;
    return std::nullopt;
}

void PtyPort::DropUnreadBytes()
{
    alignas(inotify_event) char events[4096];
    // The watch does not block, so the loop ends once its events are used up; events left in it
    // would keep it readable.
    while (read(watch_, events, sizeof events) > 0) {
    }
    tcflush(slave_, TCIFLUSH);
}
