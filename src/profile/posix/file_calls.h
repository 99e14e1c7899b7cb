// The system calls through which the INI file layer reaches the disk on a
// POSIX system, each with the system's contract (-1 and errno on failure).
// The defaults make the calls; tests override some to fail them or to see
// them made.
//
// What a save does here, beyond ini_file.h: a symbolic link, or a chain of
// them, is followed: the file it ends at is saved, and the link stays. The
// new file takes the old file's owner and group (where the system allows)
// and permission bits, is synced and renamed over the old file, and then the
// folder is synced. Where the folder takes no new file, or refuses the
// replacement (a sticky folder), but the old file may be written, the old
// file is overwritten in place instead: all of the new content, then cut to
// its length, then synced. A failure part-way through an in-place write
// leaves the old file damaged, and a failed sync of the folder comes when
// the new content has already replaced the old.
#pragma once

#include "failure.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t Read(int fd, void* data, std::size_t size);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fsync(int fd);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    virtual int Stat(const char* path, struct stat* info);
    virtual int Lstat(const char* path, struct stat* info);
    virtual int Fstat(int fd, struct stat* info);
    virtual int Access(const char* path, int mode);
    virtual ssize_t ReadLink(const char* path, char* target, std::size_t size);
    virtual ssize_t Pread(int fd, void* data, std::size_t size, off_t offset);
    virtual int Mkdir(const char* path, mode_t mode);
    virtual int Chmod(const char* path, mode_t mode);
    virtual int Flock(int fd, int operation);
    virtual DIR* OpenDir(const char* path);
    // readdir: nullptr at the end, and on failure with errno set.
    virtual struct dirent* ReadDir(DIR* folder);
    virtual int CloseDir(DIR* folder);
};

// Closes the descriptor when the scope ends.
class Descriptor {
public:
    Descriptor(FileCalls& calls, int fd)
        : calls_(calls)
        , fd_(fd)
    {
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Release(); }
    int Get() const { return fd_; }
    // The result of close(); only the first call closes.
    int Release()
    {
        const int result = fd_ >= 0 ? calls_.Close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    FileCalls& calls_;
    int fd_;
};

// Writes every byte, going on after a write that took part of them or was
// interrupted. A write that takes nothing and names no reason is a full
// disk: a loop that waited for it to take more would never end.
std::optional<Failure> WriteAll(FileCalls& calls, int fd, std::string_view bytes, const std::string& file);

} // namespace kv73
