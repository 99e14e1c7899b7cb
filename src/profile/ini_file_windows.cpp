// The INI file layer on Windows: reads and saves through FileCalls, with the
// wide-character calls, so no name depends on the system's ANSI code page.
#include "ini_file_platform.h"

#include "win_text.h"

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>

namespace kv73 {

namespace {

using platform::FileBytes;
using Outcome = std::optional<Failure>;

// Reading, checking and saving all report a folder through this one failure, so the caller gets
// the same code and words from each.
Failure IsAFolder(const std::string& file)
{
    return {FailureCode::NotAFile, "it is a folder", file};
}

// The failure of the last call on `file`, from GetLastError.
Failure LastFailure(const std::string& file)
{
    // The last error belongs to the thread and any later system call may change it, so this has to
    // run straight after the call that failed.
    return WindowsFailure(::GetLastError(), file);
}

// For "a\b.ini", a missing b.ini gives the first error and a missing folder a gives the second. A
// read counts both as missing, while CheckWritable and SaveWholeFile go on only after the first,
// since no folder is made here.
bool Missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Appends until a read succeeds with zero bytes, which is how the end of a file shows. On failure,
// bytes keeps whatever was read before it.
Outcome ReadAll(FileCalls& calls, HANDLE file, std::string& bytes, const std::string& name)
{
    try {
        char chunk[65536];
        for (;;) {
            DWORD n = 0;
            if (!calls.Read(file, chunk, sizeof chunk, &n))
                return LastFailure(name);
            if (n == 0)
                return std::nullopt;
            bytes.append(chunk, n);
        }
    } catch (const std::bad_alloc&) {
        // Running out of memory while the text grows becomes an ordinary failure, so a huge file
        // doesn't end in an exception.
        return WindowsFailure(ERROR_NOT_ENOUGH_MEMORY, name);
    }
}

// A new file beside target, named independently of it so that a long file
// name cannot make the temporary one too long.
HANDLE CreateTemporary(FileCalls& calls, const std::wstring& target, std::wstring& tempName)
{
    // A bare name such as "a.ini" has no parent path; its folder is then the current one, written
    // as a dot.
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty())
        folder = L".";
    // Only a name already taken leads to another try. With process 1234 the names run from
    // .profile-1234-0.tmp to .profile-1234-99.tmp, and after the hundredth the last error stands
    // for the caller to read.
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = L".profile-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                  + std::to_wstring(attempt) + L".tmp";
        tempName = (folder / name).wstring();
        // CREATE_NEW refuses an existing file, so nobody's file is overwritten, and the zero share
        // mode keeps others from opening this one while it is written.
        const HANDLE file = calls.Create(tempName.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS || attempt == 99)
            return file;
    }
}

// Writes and flushes the new file, then puts it in target's place.
Outcome WriteAndReplace(FileCalls& calls, const std::string& name, bool old, std::string_view bytes, Handle& temp,
                        const std::wstring& tempName)
{
    const std::wstring target = Utf16FromUtf8(name);
    // From here each step runs only while there is no failure, so the first one is the one
    // reported. The flush comes before the replacement, so that target isn't swapped for content
    // still waiting in the cache.
    Outcome failure = WriteAll(calls, temp.Get(), bytes, name);
    if (!failure && !calls.Flush(temp.Get()))
        failure = LastFailure(name);
    // Closed even after a failure: the handle shares nothing, so the file could be neither renamed
    // nor deleted while it is open.
    if (!temp.Release() && !failure)
        failure = LastFailure(name);
    if (!failure) {
        // ReplaceFileW needs an existing target and carries its attributes and access list over to
        // the new file. A new name has nothing to carry, so a move serves, and it still succeeds
        // if a file of that name has appeared since the check.
        const BOOL replaced = old ? calls.Replace(target.c_str(), tempName.c_str())
                                  : calls.Move(tempName.c_str(), target.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (replaced)
            return std::nullopt;
        // Taken before the delete below, which could change the last error.
        failure = LastFailure(name);
    }
    calls.Delete(tempName.c_str());
    return failure;
}

} // namespace

// Only files on a disk are read: a name such as "COM1" opens a device, and
// opening a serial port changes its lines, so its type is seen before any read.
std::optional<Failure> WriteAll(FileCalls& calls, HANDLE file, std::string_view bytes, const std::string& name)
{
    while (!bytes.empty()) {
        // At most 1 MiB goes in one call, which also keeps the size within a DWORD: 2,500,000
        // bytes go as 1,048,576, 1,048,576 and 402,848 if each write takes all it is given.
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD n = 0;
        if (!calls.Write(file, bytes.data(), size, &n))
            return LastFailure(name);
        // A write that succeeds but takes nothing would leave the loop turning for ever, so it
        // counts as a full disk.
        if (n == 0)
            return WindowsFailure(ERROR_DISK_FULL, name);
        bytes.remove_prefix(n);
    }
    return std::nullopt;
}

FileBytes platform::ReadWholeFile(FileCalls& calls, const std::string& fileName)
{
    const std::wstring name = Utf16FromUtf8(fileName);
    // Asked before the open, because opening a folder this way fails with a plain access error
    // that wouldn't tell what it is.
    const DWORD attributes = calls.Attributes(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return {{}, WindowsFailure(error, fileName), Missing(error)};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {{}, IsAFolder(fileName)};
    // Full sharing lets the read succeed while another program has the file open for writing, and
    // doesn't stop others from renaming or deleting it.
    Handle file(calls, calls.Create(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    // The file can vanish between the look at its attributes and the open, so missing is worked
    // out here again.
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        return {{}, WindowsFailure(error, fileName), Missing(error)};
    }
    if (calls.FileType(file.Get()) != FILE_TYPE_DISK)
        return {{}, Failure{FailureCode::NotAFile, {}, fileName}};
    FileBytes result;
    result.failure = ReadAll(calls, file.Get(), result.bytes, fileName);
    return result;
}

// Windows programs rarely meet symbolic links; the name is saved as it stands.
Result<std::string> platform::SaveTarget(FileCalls&, const std::string& fileName)
{
    return {fileName, std::nullopt};
}

// Looks without creating or opening anything. Access lists aren't consulted, so a save may still
// be refused after this finds nothing.
std::optional<Failure> platform::CheckWritable(FileCalls& calls, const std::string& target)
{
    const std::wstring name = Utf16FromUtf8(target);
    const DWORD attributes = calls.Attributes(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return IsAFolder(target);
        if (attributes & FILE_ATTRIBUTE_READONLY)
            return WindowsFailure(ERROR_ACCESS_DENIED, target);
        return std::nullopt;
    }
    // Only a missing file in an existing folder may be created; a missing folder is reported as it
    // is.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND)
        return LastFailure(target);
    std::filesystem::path folder = std::filesystem::path(name).parent_path();
    if (folder.empty())
        folder = L".";
    const DWORD folderAttributes = calls.Attributes(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES)
        return LastFailure(target);
    if (!(folderAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return WindowsFailure(ERROR_PATH_NOT_FOUND, target);
    return std::nullopt;
}

// The old content stays under its name until the new file is complete, flushed and closed. The
// checks repeat those of CheckWritable, as things may have changed since.
std::optional<Failure> platform::SaveWholeFile(FileCalls& calls, const std::string& target, std::string_view bytes)
{
    const std::wstring name = Utf16FromUtf8(target);
    const DWORD attributes = calls.Attributes(name.c_str());
    const bool old = attributes != INVALID_FILE_ATTRIBUTES;
    if (!old && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return LastFailure(target);
    if (old && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return IsAFolder(target);
    if (old && (attributes & FILE_ATTRIBUTE_READONLY))
        return WindowsFailure(ERROR_ACCESS_DENIED, target);

    std::wstring tempName;
    // It lies in target's own folder, so the replacement stays on one volume.
    Handle temp(calls, CreateTemporary(calls, name, tempName));
    if (!temp.Valid())
        return LastFailure(target);
    return WriteAndReplace(calls, target, old, bytes, temp, tempName);
}

HANDLE FileCalls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL FileCalls::Close(HANDLE file)
{
    return ::CloseHandle(file);
}

// At the end of the file this succeeds with *done at zero; ReadAll relies on that.
BOOL FileCalls::Read(HANDLE file, void* data, DWORD size, DWORD* done)
{
    return ::ReadFile(file, data, size, done, nullptr);
}

BOOL FileCalls::Write(HANDLE file, const void* data, DWORD size, DWORD* done)
{
    return ::WriteFile(file, data, size, done, nullptr);
}

BOOL FileCalls::Flush(HANDLE file)
{
    return ::FlushFileBuffers(file);
}

DWORD FileCalls::FileType(HANDLE file)
{
    return ::GetFileType(file);
}

DWORD FileCalls::Attributes(const wchar_t* path)
{
    return ::GetFileAttributesW(path);
}

// No backup name is given, so no copy of the old file is kept. The flag lets the replacement go on
// when attributes or access lists can't be merged.
BOOL FileCalls::Replace(const wchar_t* replaced, const wchar_t* replacement)
{
    return ::ReplaceFileW(replaced, replacement, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}

BOOL FileCalls::Move(const wchar_t* from, const wchar_t* to, DWORD flags)
{
    return ::MoveFileExW(from, to, flags);
}

BOOL FileCalls::Delete(const wchar_t* path)
{
    return ::DeleteFileW(path);
}

BOOL FileCalls::CreateFolder(const wchar_t* path)
{
    return ::CreateDirectoryW(path, nullptr);
}

// The two MAXDWORD halves make a range from offset zero over any possible length. Unless flags ask
// to fail at once, the call waits for the lock.
BOOL FileCalls::Lock(HANDLE file, DWORD flags)
{
    OVERLAPPED whole{};
    return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole);
}

// The range has to be exactly the one Lock took, or the system refuses.
BOOL FileCalls::Unlock(HANDLE file)
{
    OVERLAPPED whole{};
    return ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
}

// *size is written even on failure, so only the result tells whether it means anything.
BOOL FileCalls::Size(HANDLE file, LONGLONG* size)
{
    LARGE_INTEGER value{};
    const BOOL done = ::GetFileSizeEx(file, &value);
    *size = value.QuadPart;
    return done;
}

// position may be null when the caller doesn't need the new offset.
BOOL FileCalls::Seek(HANDLE file, LONGLONG offset, DWORD method, LONGLONG* position)
{
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER reached{};
    const BOOL done = ::SetFilePointerEx(file, distance, &reached, method);
    if (position)
        *position = reached.QuadPart;
    return done;
}

// Cuts or extends the file at its current position, so a Seek to the wanted length comes first.
BOOL FileCalls::SetEnd(HANDLE file)
{
    return ::SetEndOfFile(file);
}

// Failure is INVALID_HANDLE_VALUE, not null. The handle is a search handle and is ended by
// FindEnd, not Close.
HANDLE FileCalls::FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* found)
{
    return ::FindFirstFileW(pattern, found);
}

// False also at the end of the list, where the last error is ERROR_NO_MORE_FILES.
BOOL FileCalls::FindNext(HANDLE search, WIN32_FIND_DATAW* found)
{
    return ::FindNextFileW(search, found);
}

BOOL FileCalls::FindEnd(HANDLE search)
{
    return ::FindClose(search);
}

} // namespace kv73
