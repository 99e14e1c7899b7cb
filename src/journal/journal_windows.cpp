// The journal on Windows: the wide-character calls, so that no name depends
// on the system's ANSI code page, and LockFileEx for the lock. Files and
// folders are made without a security descriptor of their own, so they take
// the access rights of the folder above them: under the user's own profile
// folder, the user's alone.
#include "journal_platform.h"
#include "win_text.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <ctime>

namespace kv73 {

namespace {

using platform::Outcome;

// Opens that share this much do not shut each other out, so order among writers has to come from
// WithLock.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Must follow the failed call directly, since another Windows call in between may replace the
// error code.
Failure LastFailure(const std::string& subject)
{
    return WindowsFailure(::GetLastError(), subject);
}

// Windows tells a missing file from a missing folder on the way to it; both mean that nothing is
// there.
bool Missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// "C:\a\b" gives "C:\a", a bare name gives ".", and "C:\" gives "C:" without its separator, which
// MakePrivateFolder takes as the end of its climb.
std::string FolderOf(const std::string& file)
{
    const std::size_t separator = file.find_last_of("\\/");
    return separator == std::string::npos ? "." : file.substr(0, separator);
}

bool IsAbsolute(std::string_view path)
{
    // "C:name" is refused, because it depends on the current folder of that drive. A path with two
    // leading backslashes, such as a network share, is accepted.
    const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    return drive || path.starts_with("\\\\");
}

HANDLE CreateNew(FileCalls& calls, const std::string& file, DWORD access)
{
    // CREATE_NEW fails when the name is taken, so an existing file is never overwritten here.
    return calls.Create(Utf16FromUtf8(file).c_str(), access, ShareAll, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
}

// Writes, flushes and closes a file just made; a failure removes it.
Outcome FillNewFile(FileCalls& calls, HANDLE newFile, const std::string& file, std::string_view bytes)
{
    Handle handle(calls, newFile);
    Outcome failure = WriteAll(calls, handle.Get(), bytes, file);
    if (!failure && !calls.Flush(handle.Get()))
        failure = LastFailure(file);
    // Release runs even after a failed write, so the file is closed before it is deleted. The
    // first failure is the one reported.
    if (!handle.Release() && !failure)
        failure = LastFailure(file);
    if (failure)
        calls.Delete(Utf16FromUtf8(file).c_str());
    return failure;
}

// The local application data folder, from the variable where it holds an
// absolute path, else the one Windows knows.
std::optional<std::string> LocalAppData(const Environment& environment)
{
    // An empty or relative value is passed over, as it would make the folder depend on where the
    // program was started.
    if (std::optional<std::string> value = environment("LOCALAPPDATA"); value && IsAbsolute(*value))
        return value;
    // The shell allocates this text, and the caller must free it whether or not the call succeeds;
    // CoTaskMemFree accepts null.
    wchar_t* path = nullptr;
    std::optional<std::string> known;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path) == S_OK && path)
        known = Utf8FromUtf16(path);
    ::CoTaskMemFree(path);
    return known;
}

Place AppDataPlace(const Environment& environment, std::string_view tail)
{
    std::optional<std::string> base = LocalAppData(environment);
    if (!base)
        return {{},
                Failure{FailureCode::NotFound, "Windows names no local application data folder",
                        "The user's application data folder"}};
    // Stops at three characters so that a drive root such as "C:\" keeps its separator.
    while (base->size() > 3 && (base->ends_with('\\') || base->ends_with('/')))
        base->pop_back();
    return {platform::InFolder(*base, tail), std::nullopt};
}

} // namespace

std::string platform::InFolder(const std::string& folder, std::string_view name)
{
    // An empty folder gives the bare name; a separator in front would point to the root of the
    // current drive.
    if (folder.empty() || folder.ends_with('\\') || folder.ends_with('/'))
        return folder + std::string(name);
    return folder + "\\" + std::string(name);
}

// Climbs from the folder to the first ancestor that exists, then makes the missing ones from the
// top down. If only "C:\a" exists, "C:\a\b\c" collects "C:\a\b\c" and "C:\a\b", and the loop in
// reverse makes "C:\a\b" first.
Outcome platform::MakePrivateFolder(FileCalls& calls, const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 3 && (path.ends_with('\\') || path.ends_with('/')))
        path.pop_back();
    std::vector<std::string> missing;
    for (std::string at = path;;) {
        const DWORD attributes = calls.Attributes(Utf16FromUtf8(at).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES) {
            // A file standing where a folder is needed ends the climb with a failure, before
            // anything is made.
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
                return WindowsFailure(ERROR_DIRECTORY, at);
            break;
        }
        const DWORD error = ::GetLastError();
        if (!Missing(error))
            return WindowsFailure(error, at);
        missing.push_back(at);
        const std::string parent = FolderOf(at);
        // Nothing above a drive, a bare name or an unchanging path can be made, so the climb ends
        // there.
        if (parent == at || parent == "." || parent.size() <= 2)
            break;
        at = parent;
    }
    for (auto made = missing.rbegin(); made != missing.rend(); ++made) {
        // Another process may have made the folder since it was looked for, which is as good as
        // making it.
        if (!calls.CreateFolder(Utf16FromUtf8(*made).c_str()) && ::GetLastError() != ERROR_ALREADY_EXISTS)
            return LastFailure(*made);
    }
    return std::nullopt;
}

Outcome platform::WithLock(FileCalls& calls, const std::string& lockFile, bool exclusive,
                           const std::function<Outcome()>& work)
{
    const std::wstring name = Utf16FromUtf8(lockFile);
    HANDLE file = calls.Create(name.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL);
    // A reader of a journal on a read-only disk locks the file it finds.
    if (file == INVALID_HANDLE_VALUE && !exclusive)
        file = calls.Create(name.c_str(), GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    Handle lock(calls, file);
    // Without the lock file open and locked, work is not run at all.
    if (!lock.Valid())
        return LastFailure(lockFile);
    if (!calls.Lock(lock.Get(), exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0))
        return LastFailure(lockFile);
    // The lock is held for the whole of work, and its outcome is handed on unchanged, failure or
    // not.
    Outcome outcome = work();
    calls.Unlock(lock.Get());
    return outcome;
}

platform::FileRead platform::ReadRegularFile(FileCalls& calls, const std::string& file)
{
    FileRead read;
    const std::wstring name = Utf16FromUtf8(file);
    // Asked first, because opening a folder like a file fails with a mere denial of access, which
    // would hide the reason.
    const DWORD attributes = calls.Attributes(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        read.failure = Failure{FailureCode::NotAFile, "it is a folder", file};
        return read;
    }
    // Its type is seen before any read: a name such as "COM1" opens a device.
    Handle handle(calls, calls.Create(name.c_str(), GENERIC_READ, ShareAll, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!handle.Valid()) {
        const DWORD error = ::GetLastError();
        // A missing file sets both missing and failure, so a caller that can do without the file
        // has to look at missing first.
        read.missing = Missing(error);
        read.failure = WindowsFailure(error, file);
        return read;
    }
    if (calls.FileType(handle.Get()) != FILE_TYPE_DISK) {
        read.failure = Failure{FailureCode::NotAFile, {}, file};
        return read;
    }
    char chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!calls.Read(handle.Get(), chunk, sizeof chunk, &n)) {
            read.failure = LastFailure(file);
            // Bytes read before the failure are dropped, so that a part is not taken for the whole
            // file.
            read.bytes.clear();
            return read;
        }
        // A successful read of zero bytes marks the end of the file.
        if (n == 0)
            return read;
        read.bytes.append(chunk, n);
    }
}

Outcome platform::CreateNewFile(FileCalls& calls, const std::string& file, std::string_view bytes, bool& exists)
{
    exists = false;
    const HANDLE made = CreateNew(calls, file, GENERIC_WRITE);
    if (made == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A taken name is no failure: the outcome is empty and exists is true. Callers must look
        // at exists before they count the bytes as written.
        exists = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return exists ? Outcome() : WindowsFailure(error, file);
    }
    return FillNewFile(calls, made, file, bytes);
}

Outcome platform::AppendLine(FileCalls& calls, const std::string& file, std::string_view line)
{
    Handle handle(calls, calls.Create(Utf16FromUtf8(file).c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL));
    // Taken once and used three times: to find the last byte, to place the new line and to cut the
    // file back after a failure. Appends to the same file must therefore not overlap.
    LONGLONG size = 0;
    if (!handle.Valid() || !calls.Size(handle.Get(), &size))
        return LastFailure(file);
    if (calls.FileType(handle.Get()) != FILE_TYPE_DISK)
        return Failure{FailureCode::NotAFile, {}, file};

    std::string bytes;
    if (size > 0) {
        char last = '\n';
        DWORD n = 0;
        if (!calls.Seek(handle.Get(), size - 1, FILE_BEGIN, nullptr) || !calls.Read(handle.Get(), &last, 1, &n))
            return LastFailure(file);
        // A file that ends without a line feed holds an unfinished line; the added one keeps the
        // new line from being joined to it.
        if (n == 1 && last != '\n')
            bytes = "\n";
    }
    bytes += line;
    // Reading the last byte moved the file position, so it is set again.
    if (!calls.Seek(handle.Get(), size, FILE_BEGIN, nullptr))
        return LastFailure(file);
    Outcome failure = WriteAll(calls, handle.Get(), bytes, file);
    if (!failure && !calls.Flush(handle.Get()))
        failure = LastFailure(file);
    // Cuts the file back to its old size, so that a failed append leaves no partial line behind.
    if (failure && calls.Seek(handle.Get(), size, FILE_BEGIN, nullptr))
        calls.SetEnd(handle.Get());
    return failure;
}

// The new content is complete and flushed under the temporary name before it takes the place of
// the old file. Both names must be on the same volume, as the move is not allowed to copy.
Outcome platform::ReplaceWholeFile(FileCalls& calls, const std::string& file, const std::string& tempFile,
                                   std::string_view bytes)
{
    const std::wstring temp = Utf16FromUtf8(tempFile);
    // A temporary file left from an earlier run would make CreateNew fail.
    if (!calls.Delete(temp.c_str()) && !Missing(::GetLastError()))
        return LastFailure(tempFile);
    const HANDLE made = CreateNew(calls, tempFile, GENERIC_WRITE);
    if (made == INVALID_HANDLE_VALUE)
        return LastFailure(tempFile);
    if (Outcome failure = FillNewFile(calls, made, tempFile, bytes))
        return failure;
    if (!calls.Move(temp.c_str(), Utf16FromUtf8(file).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // Kept before the deletion, which could replace the error code.
        const Failure failure = LastFailure(file);
        calls.Delete(temp.c_str());
        return failure;
    }
    return std::nullopt;
}

Outcome platform::RemoveFile(FileCalls& calls, const std::string& file)
{
    // A file that is already gone counts as removed.
    if (!calls.Delete(Utf16FromUtf8(file).c_str()) && !Missing(::GetLastError()))
        return LastFailure(file);
    return std::nullopt;
}

// Adds to names without clearing it first, and lists subfolders as well as files. After a failure
// names may hold part of the folder.
Outcome platform::ListFolder(FileCalls& calls, const std::string& folder, std::vector<std::string>& names)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = calls.FindFirst(Utf16FromUtf8(InFolder(folder, "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return LastFailure(folder);
    Outcome failure;
    do {
        const std::string name = Utf8FromUtf16(found.cFileName);
        if (name != "." && name != "..")
            names.push_back(name);
    } while (calls.FindNext(search, &found));
    // FindNext returns false at the end as well as on an error; only the code tells them apart,
    // and it must be read before FindEnd.
    if (::GetLastError() != ERROR_NO_MORE_FILES)
        failure = LastFailure(folder);
    calls.FindEnd(search);
    return failure;
}

std::chrono::minutes platform::LocalOffset(JournalInstant time)
{
    using namespace std::chrono;
    const sys_seconds utc = floor<seconds>(time);
    const std::time_t t = utc.time_since_epoch().count();
    std::tm local{};
    // A time that the C library cannot convert is shown as UTC.
    if (::localtime_s(&local, &t) != 0)
        return minutes(0);
    // Reads the local calendar fields as if they were UTC, so that the difference is the offset:
    // 15:28:49 UTC shown as 16:28:49 gives 60 minutes. tm_year counts from 1900 and tm_mon from 0.
    const sys_seconds shown = sys_days(year(local.tm_year + 1900) / (local.tm_mon + 1) / local.tm_mday)
                              + hours(local.tm_hour) + minutes(local.tm_min) + seconds(local.tm_sec);
    return floor<minutes>(shown - utc);
}

std::optional<std::string> platform::Variable(const char* name)
{
    const std::wstring wide = Utf16FromUtf8(name);
    // This call counts the terminating null, the second one does not, so resize trims the text to
    // its true length.
    const DWORD size = ::GetEnvironmentVariableW(wide.c_str(), nullptr, 0);
    if (size == 0)
        return ::GetLastError() == ERROR_ENVVAR_NOT_FOUND ? std::nullopt : std::optional<std::string>("");
    std::wstring value(size, L'\0');
    const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), size);
    value.resize(length);
    return Utf8FromUtf16(value);
}

Place platform::JournalFolderFrom(const Environment& environment)
{
    // Only works out the path; no folder is made here.
    return AppDataPlace(environment, "KV73\\journal");
}

Place platform::SettingsFileFrom(const Environment& environment)
{
    return AppDataPlace(environment, "KV73\\kv73config.ini");
}

} // namespace kv73
