// The journal on a POSIX system. Files are made 0600 and folders 0700, and
// set so at once, so that a umask can neither widen nor narrow them; the lock
// is flock's, which holds between processes and between descriptors of one.
#include "journal_platform.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace kv73 {

namespace {

using platform::Outcome;

constexpr mode_t PrivateFile = 0600;
constexpr mode_t PrivateFolder = 0700;

// Reads errno, so it must come straight after the call that failed; a Close or Unlink in between
// could change the reason.
Failure Refused(const std::string& subject)
{
    return ErrnoFailure(errno, subject);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". The path must not end in a slash,
// or the result would be the same folder and not its parent.
std::string FolderOf(const std::string& file)
{
    const std::size_t slash = file.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// Makes the folder's new or renamed entries survive a power cut. A file
// system that offers no sync of a folder (EINVAL) keeps them as it will.
Outcome SyncFolder(FileCalls& calls, const std::string& folder)
{
    Descriptor fd(calls, calls.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (fd.Get() < 0 || (calls.Fsync(fd.Get()) != 0 && errno != EINVAL))
        return Refused(folder);
    return std::nullopt;
}

// A file made here (open's flags beside O_CREAT | O_EXCL), set to 0600
// whatever the umask took away.
int CreatePrivate(FileCalls& calls, const std::string& file, int flags = O_WRONLY)
{
    // O_EXCL makes the test for the name and the making one step, so of two processes only one
    // gets the file. The caller finds EEXIST in errno if the name is taken.
    const int fd = calls.Open(file.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFile);
    if (fd >= 0 && calls.Fchmod(fd, PrivateFile) != 0) {
        // Close and Unlink may set errno themselves, and callers read it to learn why no file was
        // made.
        const int error = errno;
        calls.Close(fd);
        calls.Unlink(file.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

// Writes, flushes and closes a file just made; a failure removes it.
Outcome FillNewFile(FileCalls& calls, int newFd, const std::string& file, std::string_view bytes)
{
    Descriptor fd(calls, newFd);
    Outcome failure = WriteAll(calls, fd.Get(), bytes, file);
    if (!failure && calls.Fsync(fd.Get()) != 0)
        failure = Refused(file);
    // Closing can be the first to report a failed write, so its result counts too, unless an
    // earlier failure is already held.
    if (fd.Release() != 0 && !failure)
        failure = Refused(file);
    if (failure)
        calls.Unlink(file.c_str());
    return failure;
}

// A variable that is empty or holds a relative path is treated as if it were not set.
std::optional<std::string> AbsoluteVariable(const Environment& environment, const char* name)
{
    std::optional<std::string> value = environment(name);
    if (value && value->starts_with('/'))
        return value;
    return std::nullopt;
}

// HOME where it holds an absolute path, else the user's entry in the system's
// list of users.
std::optional<std::string> Home(const Environment& environment)
{
    if (std::optional<std::string> home = AbsoluteVariable(environment, "HOME"))
        return home;
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The entry's strings, pw_dir among them, lie in this buffer, so the path is copied into a
    // string before the buffer goes.
    std::string buffer(16384, '\0');
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir
        && found->pw_dir[0] == '/')
        return std::string(found->pw_dir);
    return std::nullopt;
}

// $variable/tail where the variable holds an absolute path, else ~/fallback/tail.
Place UserPlace(const Environment& environment, const char* variable, const char* fallback, const char* tail)
{
    if (std::optional<std::string> base = AbsoluteVariable(environment, variable)) {
        // "/var/state//" becomes "/var/state". A lone "/" is left, and InFolder adds no second
        // slash to it.
        while (base->size() > 1 && base->ends_with('/'))
            base->pop_back();
        return {platform::InFolder(*base, tail), std::nullopt};
    }
    if (std::optional<std::string> home = Home(environment))
        return {*home + "/" + fallback + "/" + tail, std::nullopt};
    return {{},
            Failure{FailureCode::NotFound, std::string("neither ") + variable + " nor HOME names a folder",
                    "The user's home folder"}};
}

// The folders of the path that do not exist yet, the outermost last.
Outcome MissingFolders(FileCalls& calls, std::string path, std::vector<std::string>& missing)
{
    // For "/a/b/c" where only "/a" exists, `missing` becomes "/a/b/c", "/a/b". The climb ends at
    // the first folder that exists, or at "/" or ".", which are taken to be there.
    for (;;) {
        struct stat info {};
        // Something that exists but is no folder ends the search at once, as nothing can be made
        // below it.
        if (calls.Stat(path.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) ? Outcome() : ErrnoFailure(ENOTDIR, path);
        if (errno != ENOENT)
            return Refused(path);
        missing.push_back(path);
        const std::string parent = FolderOf(path);
        if (parent == path || parent == "." || parent == "/")
            return std::nullopt;
        path = parent;
    }
}

} // namespace

std::string platform::InFolder(const std::string& folder, std::string_view name)
{
    // An empty folder gives the bare name, which is then relative to the working directory.
    if (folder.empty() || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + "/" + std::string(name);
}

Outcome platform::MakePrivateFolder(FileCalls& calls, const std::string& folder)
{
    // Trailing slashes would mislead FolderOf, and the path must equal its entry in `missing` for
    // the comparison further down.
    std::string path = folder;
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    std::vector<std::string> missing;
    if (Outcome failure = MissingFolders(calls, path, missing))
        return failure;
    // Runs backwards because each parent must exist before its child. EEXIST is accepted, since
    // another process may have made the folder after the search.
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        if (calls.Mkdir(made->c_str(), PrivateFolder) != 0 && errno != EEXIST)
            return Refused(*made);
    }
    struct stat info {};
    // Looks again even if the folder was just made: another process may have been first, so owner
    // and mode are read from what stands there now.
    if (calls.Stat(path.c_str(), &info) != 0)
        return Refused(path);
    if (!S_ISDIR(info.st_mode))
        return ErrnoFailure(ENOTDIR, path);
    if (info.st_uid != ::geteuid())
        return Failure{FailureCode::AccessDenied, "it belongs to another user", path};
    // The umask is taken off the mode given to mkdir: 0300 would turn 0700 into 0400. The folders
    // made on the way are set here, the last one below; folders that stood before are left as they
    // are.
    for (const std::string& made : missing) {
        if (made != path && calls.Chmod(made.c_str(), PrivateFolder) != 0)
            return Refused(made);
    }
    // The mask takes in the set-id and sticky bits as well, so a folder of 0755 or 2700 is set to
    // plain 0700. This comes after the owner check, so another user's folder is not changed.
    if ((info.st_mode & 07777) != PrivateFolder && calls.Chmod(path.c_str(), PrivateFolder) != 0)
        return Refused(path);
    return std::nullopt;
}

Outcome platform::WithLock(FileCalls& calls, const std::string& lockFile, bool exclusive,
                           const std::function<Outcome()>& work)
{
    // Opens first and makes the file only on ENOENT, because CreatePrivate refuses one that
    // exists. The lock file is never removed here, so all holders lock the same file.
    int fd = calls.Open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    if (fd < 0 && errno == ENOENT)
        fd = CreatePrivate(calls, lockFile, O_RDWR);
    // Made by another process meanwhile.
    if (fd < 0 && errno == EEXIST)
        fd = calls.Open(lockFile.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0);
    // A reader of a journal on a read-only disk locks the file it finds.
    if (fd < 0 && !exclusive && (errno == EROFS || errno == EACCES))
        fd = calls.Open(lockFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
    Descriptor lock(calls, fd);
    if (lock.Get() < 0)
        return Refused(lockFile);
    // Waits until the lock is free; a signal that interrupts the wait starts it again. `work` must
    // not take the exclusive lock on the same file, since the second descriptor would wait for the
    // first without end.
    while (calls.Flock(lock.Get(), exclusive ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR)
            return Refused(lockFile);
    }
    // The outcome of `work` is passed on unchanged, so a caller that must tell it from a lock
    // failure has to arrange that itself, as Journal::List does.
    Outcome outcome = work();
    calls.Flock(lock.Get(), LOCK_UN);
    return outcome;
}

platform::FileRead platform::ReadRegularFile(FileCalls& calls, const std::string& file)
{
    FileRead read;
    // Not blocking, so that a FIFO in the file's place cannot hold the program.
    Descriptor fd(calls, calls.Open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0));
    struct stat info {};
    // errno is still that of the failed Open or Fstat. A missing file sets both `missing` and
    // `failure`, so callers that accept it must test `missing` first.
    if (fd.Get() < 0 || calls.Fstat(fd.Get(), &info) != 0) {
        read.missing = errno == ENOENT;
        read.failure = Refused(file);
        return read;
    }
    if (!S_ISREG(info.st_mode)) {
        read.failure = S_ISDIR(info.st_mode) ? ErrnoFailure(EISDIR, file) : Failure{FailureCode::NotAFile, {}, file};
        return read;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t n = calls.Read(fd.Get(), chunk, sizeof chunk);
        if (n == 0)
            return read;
        // An interrupted read falls through both tests and is tried again.
        if (n < 0 && errno != EINTR) {
            read.failure = Refused(file);
            // What was read before the error is dropped, so half a file cannot be taken for the
            // whole.
            read.bytes.clear();
            return read;
        }
        if (n > 0)
            read.bytes.append(chunk, static_cast<std::size_t>(n));
    }
}

Outcome platform::CreateNewFile(FileCalls& calls, const std::string& file, std::string_view bytes, bool& exists)
{
    exists = false;
    const int fd = CreatePrivate(calls, file);
    if (fd < 0) {
        // A taken name is told through `exists` and not as a failure, which lets Journal::Record
        // go on to the next number.
        exists = errno == EEXIST;
        return exists ? Outcome() : Refused(file);
    }
    // FillNewFile takes over the descriptor and removes the file if it fails, so there is nothing
    // to undo here.
    if (Outcome failure = FillNewFile(calls, fd, file, bytes))
        return failure;
    // The file's name must last before an index line names it.
    if (Outcome failure = SyncFolder(calls, FolderOf(file))) {
        calls.Unlink(file.c_str());
        return failure;
    }
    return std::nullopt;
}

Outcome platform::AppendLine(FileCalls& calls, const std::string& file, std::string_view line)
{
    // Reading is needed as well as writing, for the look at the last byte below.
    constexpr int appending = O_RDWR | O_APPEND;
    int opened = calls.Open(file.c_str(), appending | O_NOFOLLOW | O_CLOEXEC, 0);
    bool made = false;
    if (opened < 0 && errno == ENOENT) {
        opened = CreatePrivate(calls, file, appending);
        made = opened >= 0;
    }
    Descriptor fd(calls, opened);
    struct stat info {};
    if (fd.Get() < 0 || calls.Fstat(fd.Get(), &info) != 0)
        return Refused(file);
    if (!S_ISREG(info.st_mode))
        return Failure{FailureCode::NotAFile, {}, file};
    if ((info.st_mode & 07777) != PrivateFile && calls.Fchmod(fd.Get(), PrivateFile) != 0)
        return Refused(file);
    // A new index needs its name flushed too, or a power cut could lose the file along with the
    // line in it.
    if (made) {
        if (Outcome failure = SyncFolder(calls, FolderOf(file)))
            return failure;
    }

    std::string bytes;
    // After a torn end such as "abc", the new line is written as "\n" and then its text. The torn
    // part becomes a line of its own that can be skipped, and does not spoil the new record.
    if (info.st_size > 0) {
        char last = '\n';
        if (calls.Pread(fd.Get(), &last, 1, info.st_size - 1) != 1)
            return Refused(file);
        if (last != '\n')
            bytes = "\n";
    }
    bytes += line;
    Outcome failure = WriteAll(calls, fd.Get(), bytes, file);
    if (!failure && calls.Fsync(fd.Get()) != 0)
        failure = Refused(file);
    // Cuts off whatever part of the line was written. The size was taken before the write, so this
    // relies on the caller's exclusive lock: a line appended by another process meanwhile would be
    // cut off too.
    if (failure)
        calls.Ftruncate(fd.Get(), info.st_size);
    return failure;
}

Outcome platform::ReplaceWholeFile(FileCalls& calls, const std::string& file, const std::string& tempFile,
                                   std::string_view bytes)
{
    // A leftover must go first, because CreatePrivate does not open a file that exists.
    if (calls.Unlink(tempFile.c_str()) != 0 && errno != ENOENT)
        return Refused(tempFile);
    const int fd = CreatePrivate(calls, tempFile);
    if (fd < 0)
        return Refused(tempFile);
    if (Outcome failure = FillNewFile(calls, fd, tempFile, bytes))
        return failure;
    // The rename swaps the name in one step, so a reader that opens the file gets the old index or
    // the new one, not a mixture. Both names must be on one file system, which holds as they share
    // the journal's folder.
    if (calls.Rename(tempFile.c_str(), file.c_str()) != 0) {
        // Taken before the Unlink, which may change errno.
        const Failure failure = Refused(file);
        calls.Unlink(tempFile.c_str());
        return failure;
    }
    return SyncFolder(calls, FolderOf(file));
}

Outcome platform::RemoveFile(FileCalls& calls, const std::string& file)
{
    if (calls.Unlink(file.c_str()) != 0 && errno != ENOENT)
        return Refused(file);
    return std::nullopt;
}

Outcome platform::ListFolder(FileCalls& calls, const std::string& folder, std::vector<std::string>& names)
{
    DIR* listing = calls.OpenDir(folder.c_str());
    if (!listing)
        return Refused(folder);
    Outcome failure;
    for (;;) {
        // ReadDir returns null both at the end and on an error. Only errno tells them apart, so it
        // is cleared before each call.
        errno = 0;
        const struct dirent* entry = calls.ReadDir(listing);
        if (!entry) {
            if (errno != 0)
                failure = Refused(folder);
            break;
        }
        // The view points into the entry, which the next ReadDir may overwrite; emplace_back makes
        // the copy that lasts.
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    calls.CloseDir(listing);
    return failure;
}

std::chrono::minutes platform::LocalOffset(JournalInstant time)
{
    // Rounds down and not towards zero, so an instant 1 ms before 1970 belongs to second -1.
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(time).time_since_epoch().count();
    std::tm local{};
    if (!::localtime_r(&seconds, &local))
        return std::chrono::minutes(0);
    // tm_gmtoff counts seconds east of UTC, with summer time included: 7200 gives 120 minutes. An
    // instant that cannot be converted is given as UTC.
    return std::chrono::minutes(local.tm_gmtoff / 60);
}

std::optional<std::string> platform::Variable(const char* name)
{
    // The pointer leads into the environment itself, so the value is copied. A variable set to
    // nothing gives an empty string, not an empty optional.
    const char* value = std::getenv(name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

Place platform::JournalFolderFrom(const Environment& environment)
{
    return UserPlace(environment, "XDG_STATE_HOME", ".local/state", "kv73config/journal");
}

Place platform::SettingsFileFrom(const Environment& environment)
{
    return UserPlace(environment, "XDG_CONFIG_HOME", ".config", "kv73config/kv73config.ini");
}

} // namespace kv73
