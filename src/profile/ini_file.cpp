#include "ini_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>
#include <system_error>

namespace {

std::string Reason(int error)
{
    return std::generic_category().message(error);
}

struct FileBytes {
    std::string bytes;
    IniError error;
    bool missing = false;
};

// Closes the descriptor when the scope ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { release(); }
    int get() const { return fd_; }
    // The result of close(); only the first call closes.
    int release()
    {
        const int result = fd_ >= 0 ? ::close(fd_) : 0;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

IniError ReadAll(int fd, std::size_t sizeHint, std::string& bytes)
{
    try {
        bytes.reserve(sizeHint);
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n == 0)
                return std::nullopt;
            if (n < 0 && errno != EINTR)
                return Reason(errno);
            if (n > 0)
                bytes.append(chunk, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        return Reason(ENOMEM);
    }
}

IniError NoRegularFile(const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return Reason(EISDIR);
    if (!S_ISREG(info.st_mode))
        return "not a regular file";
    return std::nullopt;
}

// Only regular files are read, and nothing else is opened: a FIFO or a
// device could block or never end, and opening a serial port changes its
// lines.
FileBytes ReadWholeFile(const std::string& fileName)
{
    struct stat info {};
    if (::stat(fileName.c_str(), &info) != 0)
        return {{}, Reason(errno), errno == ENOENT};
    if (IniError error = NoRegularFile(info))
        return {{}, error};
    Descriptor fd(::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0)
        return {{}, Reason(errno), errno == ENOENT};
    if (IniError error = NoRegularFile(info))
        return {{}, error};
    FileBytes result;
    result.error = ReadAll(fd.get(), static_cast<std::size_t>(info.st_size), result.bytes);
    return result;
}

IniError WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno != EINTR)
            return Reason(errno);
        if (n > 0)
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return std::nullopt;
}

// A new file beside fileName, named independently of it so that a long file
// name cannot make the temporary one too long. -1 on failure, with errno set.
int CreateTemporary(const std::string& fileName, std::string& tempName)
{
    const std::filesystem::path folder = std::filesystem::path(fileName).parent_path();
    for (int attempt = 0;; ++attempt) {
        const std::string name =
            ".profile-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        tempName = (folder / name).string();
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST || attempt == 99)
            return fd;
    }
}

IniError ReplaceWholeFile(const std::string& fileName, std::string_view bytes)
{
    struct stat old {};
    const bool exists = ::stat(fileName.c_str(), &old) == 0;
    if (exists && ::access(fileName.c_str(), W_OK) != 0)
        return Reason(errno);

    std::string tempName;
    Descriptor fd(CreateTemporary(fileName, tempName));
    if (fd.get() < 0)
        return Reason(errno);
    IniError error = WriteAll(fd.get(), bytes);
    if (!error && exists && ::fchmod(fd.get(), old.st_mode & 07777) != 0)
        error = Reason(errno);
    if (!error && ::fsync(fd.get()) != 0)
        error = Reason(errno);
    if (fd.release() != 0 && !error)
        error = Reason(errno);
    if (!error && ::rename(tempName.c_str(), fileName.c_str()) != 0)
        error = Reason(errno);
    if (error)
        ::unlink(tempName.c_str());
    return error;
}

} // namespace

LoadedIniFile LoadIniFile(const std::string& fileName)
{
    FileBytes file = ReadWholeFile(fileName);
    if (file.error)
        return {IniDocument(), std::move(file.error)};
    return {IniDocument(std::move(file.bytes)), std::nullopt};
}

IniError EditIniFile(const std::string& fileName,
                     const std::function<IniError(IniDocument&)>& edit)
{
    FileBytes file = ReadWholeFile(fileName);
    if (file.error && !file.missing)
        return file.error;
    IniDocument document(std::move(file.bytes));
    if (IniError error = edit(document))
        return error;
    if (!document.changed())
        return std::nullopt;
    return ReplaceWholeFile(fileName, document.bytes());
}

std::string ReadIniString(const std::string& fileName, std::string_view section,
                          std::string_view key, std::string_view defaultValue)
{
    return LoadIniFile(fileName).document.read(section, key, defaultValue);
}

IniError WriteIniString(const std::string& fileName, std::string_view section,
                        std::string_view key, std::string_view value)
{
    return EditIniFile(fileName, [&](IniDocument& document) -> IniError {
        if (document.write(section, key, value))
            return std::nullopt;
        return "the section, key or value cannot be written as one line";
    });
}
