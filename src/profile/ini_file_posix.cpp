// The INI file layer on a POSIX system: reads and saves through FileCalls.
#include "ini_file_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>

namespace kv73 {

namespace {

using platform::FileBytes;
using Outcome = std::optional<Failure>;

// The failure of a call on `file`, from errno.
Failure Failed(int error, const std::string& file)
{
    return ErrnoFailure(error, file);
}

Outcome ReadAll(FileCalls& calls, int fd, std::size_t sizeHint, std::string& bytes, const std::string& file)
{
    try {
        bytes.reserve(sizeHint);
        char chunk[65536];
        for (;;) {
            const ssize_t n = calls.Read(fd, chunk, sizeof chunk);
            if (n == 0)
                return std::nullopt;
            if (n < 0 && errno != EINTR)
                return Failed(errno, file);
            if (n > 0)
                bytes.append(chunk, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return Failed(ENOMEM, file);
    }
}

Outcome NoRegularFile(const struct stat& info, const std::string& file)
{
    if (S_ISDIR(info.st_mode))
        return Failed(EISDIR, file);
    if (!S_ISREG(info.st_mode))
        return Failure{FailureCode::NotAFile, {}, file};
    return std::nullopt;
}

FileBytes Unread(int error, const std::string& file)
{
    return {{}, Failed(error, file), error == ENOENT};
}

std::filesystem::path FolderOf(const std::string& fileName)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    return folder.empty() ? "." : folder;
}

// The system's no to a file's creation or replacement in a folder.
bool Refused(int error)
{
    return error == EACCES || error == EPERM;
}

// A new file beside fileName, named independently of it so that a long file
// name cannot make the temporary one too long. -1 on failure, with errno set.
int CreateTemporary(FileCalls& calls, const std::string& fileName, std::string& tempName)
{
    const std::filesystem::path folder = FolderOf(fileName);
    for (int attempt = 0;; ++attempt) {
        const std::string name = ".profile-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        tempName = (folder / name).string();
        const int fd = calls.Open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 99)
            return fd;
    }
}

// The owner goes first: giving a file away clears its set-user-ID and
// set-group-ID bits. Where the system refuses the owner, the group alone may
// still be allowed; a refusal of both leaves the saver's own.
Outcome KeepOwnerAndMode(FileCalls& calls, int fd, const struct stat& old, const std::string& file)
{
    const auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if (calls.Fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (!refused())
            return Failed(errno, file);
        if (calls.Fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && !refused())
            return Failed(errno, file);
    }
    if (calls.Fchmod(fd, old.st_mode & 07777) != 0)
        return Failed(errno, file);
    return std::nullopt;
}

// Makes a rename in the folder survive a power cut. A file system that
// offers no sync of a folder (EINVAL) is left to keep the rename as it will.
Outcome SyncFolder(FileCalls& calls, const std::string& fileName)
{
    Descriptor fd(calls, calls.Open(FolderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (fd.Get() < 0 || (calls.Fsync(fd.Get()) != 0 && errno != EINVAL))
        return Failed(errno, fileName);
    return std::nullopt;
}

// Overwrites the file where it stands. A failure part-way leaves it damaged,
// so this serves only where no new file can be made beside it.
Outcome WriteInPlace(FileCalls& calls, const std::string& fileName, std::string_view bytes)
{
    Descriptor fd(calls, calls.Open(fileName.c_str(), O_WRONLY | O_CLOEXEC, 0));
    if (fd.Get() < 0)
        return Failed(errno, fileName);
    Outcome failure = WriteAll(calls, fd.Get(), bytes, fileName);
    if (!failure && calls.Ftruncate(fd.Get(), static_cast<off_t>(bytes.size())) != 0)
        failure = Failed(errno, fileName);
    if (!failure && calls.Fsync(fd.Get()) != 0)
        failure = Failed(errno, fileName);
    if (fd.Release() != 0 && !failure)
        failure = Failed(errno, fileName);
    return failure;
}

// old is empty for a new file.
Outcome ReplaceByRename(FileCalls& calls, const std::string& fileName, std::string_view bytes,
                        const std::optional<struct stat>& old, Descriptor& temp, const std::string& tempName)
{
    Outcome failure = WriteAll(calls, temp.Get(), bytes, fileName);
    if (!failure && old)
        failure = KeepOwnerAndMode(calls, temp.Get(), *old, fileName);
    if (!failure && calls.Fsync(temp.Get()) != 0)
        failure = Failed(errno, fileName);
    if (temp.Release() != 0 && !failure)
        failure = Failed(errno, fileName);
    if (!failure && calls.Rename(tempName.c_str(), fileName.c_str()) == 0)
        return SyncFolder(calls, fileName);
    const int refusal = errno;
    calls.Unlink(tempName.c_str());
    if (failure)
        return failure;
    // In a sticky folder only a file's owner may replace it, though others may write it.
    if (old && Refused(refusal))
        return WriteInPlace(calls, fileName, bytes);
    return Failed(refusal, fileName);
}

} // namespace

// Only regular files are read, and nothing else is opened: a FIFO or a
// device could block or never end, and opening a serial port changes its
// lines.
std::optional<Failure> WriteAll(FileCalls& calls, int fd, std::string_view bytes, const std::string& file)
{
    while (!bytes.empty()) {
        const ssize_t n = calls.Write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno != EINTR)
            return Failed(errno, file);
        if (n == 0)
            return Failed(ENOSPC, file);
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

FileBytes platform::ReadWholeFile(FileCalls& calls, const std::string& fileName)
{
    struct stat info {};
    if (calls.Stat(fileName.c_str(), &info) != 0)
        return Unread(errno, fileName);
    if (Outcome failure = NoRegularFile(info, fileName))
        return {{}, failure};
    Descriptor fd(calls, calls.Open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    if (fd.Get() < 0 || calls.Fstat(fd.Get(), &info) != 0)
        return Unread(errno, fileName);
    if (Outcome failure = NoRegularFile(info, fileName))
        return {{}, failure};
    FileBytes result;
    result.failure = ReadAll(calls, fd.Get(), static_cast<std::size_t>(info.st_size), result.bytes, fileName);
    return result;
}

Result<std::string> platform::SaveTarget(FileCalls& calls, const std::string& fileName)
{
    constexpr int maxLinks = 40;
    std::string target = fileName;
    for (int hop = 0; hop <= maxLinks; ++hop) {
        struct stat info {};
        if (calls.Lstat(target.c_str(), &info) != 0) {
            if (errno == ENOENT)
                return {target, std::nullopt};
            return {{}, Failed(errno, target)};
        }
        if (!S_ISLNK(info.st_mode))
            return {target, std::nullopt};
        // Some file systems give a link no size.
        std::string link(info.st_size > 0 ? static_cast<std::size_t>(info.st_size) + 1 : 4096, '\0');
        const ssize_t n = calls.ReadLink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return {{}, Failed(errno, target)};
        if (static_cast<std::size_t>(n) == link.size())
            return {{}, Failed(ENAMETOOLONG, target)};
        link.resize(static_cast<std::size_t>(n));
        target = (std::filesystem::path(target).parent_path() / link).string();
    }
    return {{}, Failed(ELOOP, fileName)};
}

// An old file is written in place where its folder takes no new file, so
// only a missing one needs the folder's leave.
std::optional<Failure> platform::CheckWritable(FileCalls& calls, const std::string& target)
{
    struct stat info {};
    if (calls.Stat(target.c_str(), &info) == 0) {
        if (Outcome failure = NoRegularFile(info, target))
            return failure;
        if (calls.Access(target.c_str(), W_OK) != 0)
            return Failed(errno, target);
        return std::nullopt;
    }
    if (errno != ENOENT)
        return Failed(errno, target);
    const std::string folder = FolderOf(target).string();
    if (calls.Access(folder.c_str(), W_OK | X_OK) != 0) {
        Failure failure = Failed(errno, target);
        failure.words += " (the folder " + folder + ")";
        return failure;
    }
    return std::nullopt;
}

// target is no symbolic link. A device or a pipe is never replaced by a
// file: whatever reads or lives there would lose it.
std::optional<Failure> platform::SaveWholeFile(FileCalls& calls, const std::string& target, std::string_view bytes)
{
    std::optional<struct stat> old;
    if (struct stat info{}; calls.Stat(target.c_str(), &info) == 0)
        old = info;
    if (old) {
        if (Outcome failure = NoRegularFile(*old, target))
            return failure;
        if (calls.Access(target.c_str(), W_OK) != 0)
            return Failed(errno, target);
    }

    std::string tempName;
    Descriptor temp(calls, CreateTemporary(calls, target, tempName));
    if (temp.Get() >= 0)
        return ReplaceByRename(calls, target, bytes, old, temp, tempName);
    if (old && Refused(errno))
        return WriteInPlace(calls, target, bytes);
    return Failed(errno, target);
}

int FileCalls::Open(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}

int FileCalls::Close(int fd)
{
    return ::close(fd);
}

ssize_t FileCalls::Read(int fd, void* data, std::size_t size)
{
    return ::read(fd, data, size);
}

ssize_t FileCalls::Write(int fd, const void* data, std::size_t size)
{
    return ::write(fd, data, size);
}

int FileCalls::Ftruncate(int fd, off_t length)
{
    return ::ftruncate(fd, length);
}

int FileCalls::Fsync(int fd)
{
    return ::fsync(fd);
}

int FileCalls::Fchmod(int fd, mode_t mode)
{
    return ::fchmod(fd, mode);
}

int FileCalls::Fchown(int fd, uid_t owner, gid_t group)
{
    return ::fchown(fd, owner, group);
}

int FileCalls::Rename(const char* from, const char* to)
{
    return ::rename(from, to);
}

int FileCalls::Unlink(const char* path)
{
    return ::unlink(path);
}

int FileCalls::Stat(const char* path, struct stat* info)
{
    return ::stat(path, info);
}

int FileCalls::Lstat(const char* path, struct stat* info)
{
    return ::lstat(path, info);
}

int FileCalls::Fstat(int fd, struct stat* info)
{
    return ::fstat(fd, info);
}

int FileCalls::Access(const char* path, int mode)
{
    return ::access(path, mode);
}

ssize_t FileCalls::ReadLink(const char* path, char* target, std::size_t size)
{
    return ::readlink(path, target, size);
}

ssize_t FileCalls::Pread(int fd, void* data, std::size_t size, off_t offset)
{
    return ::pread(fd, data, size, offset);
}

int FileCalls::Mkdir(const char* path, mode_t mode)
{
    return ::mkdir(path, mode);
}

int FileCalls::Chmod(const char* path, mode_t mode)
{
    return ::chmod(path, mode);
}

int FileCalls::Flock(int fd, int operation)
{
    return ::flock(fd, operation);
}

DIR* FileCalls::OpenDir(const char* path)
{
    return ::opendir(path);
}

struct dirent* FileCalls::ReadDir(DIR* folder)
{
    return ::readdir(folder);
}

int FileCalls::CloseDir(DIR* folder)
{
    return ::closedir(folder);
}

} // namespace kv73
