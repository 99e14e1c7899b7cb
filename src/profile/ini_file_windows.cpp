// The INI file layer on Windows: reads and saves through FileCalls, with the
// wide-character calls, so no name depends on the system's ANSI code page.
#include "ini_file_platform.h"

#include <cstdint>
#include <filesystem>
#include <new>
#include <string>

namespace kv73 {

namespace {

using platform::FileBytes;

constexpr const char* IsAFolder = "it is a folder";

// Closes the handle when the scope ends.
class Handle {
public:
    Handle(FileCalls& calls, HANDLE handle)
        : calls_(calls)
        , handle_(handle)
    {
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { Release(); }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // True when the handle closed, or there was none; only the first call closes.
    bool Release()
    {
        const bool closed = !Valid() || calls_.Close(handle_) != FALSE;
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    FileCalls& calls_;
    HANDLE handle_;
};

std::string LastReason()
{
    return SystemReason(::GetLastError());
}

bool Missing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

IniError ReadAll(FileCalls& calls, HANDLE file, std::string& bytes)
{
    try {
        char chunk[65536];
        for (;;) {
            DWORD n = 0;
            if (!calls.Read(file, chunk, sizeof chunk, &n))
                return LastReason();
            if (n == 0)
                return std::nullopt;
            bytes.append(chunk, n);
        }
    } catch (const std::bad_alloc&) {
        return SystemReason(ERROR_NOT_ENOUGH_MEMORY);
    }
}

IniError WriteAll(FileCalls& calls, HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        const auto size = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        DWORD n = 0;
        if (!calls.Write(file, bytes.data(), size, &n))
            return LastReason();
        bytes.remove_prefix(n);
    }
    return std::nullopt;
}

// A new file beside target, named independently of it so that a long file
// name cannot make the temporary one too long.
HANDLE CreateTemporary(FileCalls& calls, const std::wstring& target, std::wstring& tempName)
{
    std::filesystem::path folder = std::filesystem::path(target).parent_path();
    if (folder.empty())
        folder = L".";
    for (int attempt = 0;; ++attempt) {
        const std::wstring name = L".profile-" + std::to_wstring(::GetCurrentProcessId()) + L"-"
                                  + std::to_wstring(attempt) + L".tmp";
        tempName = (folder / name).wstring();
        const HANDLE file = calls.Create(tempName.c_str(), GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL);
        if (file != INVALID_HANDLE_VALUE || ::GetLastError() != ERROR_FILE_EXISTS || attempt == 99)
            return file;
    }
}

// Writes and flushes the new file, then puts it in target's place.
IniError WriteAndReplace(FileCalls& calls, const std::wstring& target, bool old, std::string_view bytes, Handle& temp,
                         const std::wstring& tempName)
{
    IniError error = WriteAll(calls, temp.Get(), bytes);
    if (!error && !calls.Flush(temp.Get()))
        error = LastReason();
    if (!temp.Release() && !error)
        error = LastReason();
    if (!error) {
        const BOOL replaced = old ? calls.Replace(target.c_str(), tempName.c_str())
                                  : calls.Move(tempName.c_str(), target.c_str(),
                                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (replaced)
            return std::nullopt;
        error = LastReason();
    }
    calls.Delete(tempName.c_str());
    return error;
}

} // namespace

// Only files on a disk are read: a name such as "COM1" opens a device, and
// opening a serial port changes its lines, so its type is seen before any read.
FileBytes platform::ReadWholeFile(FileCalls& calls, const std::string& fileName)
{
    const std::wstring name = Utf16FromUtf8(fileName);
    const DWORD attributes = calls.Attributes(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        return {{}, SystemReason(error), Missing(error)};
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return {{}, IsAFolder};
    Handle file(calls, calls.Create(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
    if (!file.Valid()) {
        const DWORD error = ::GetLastError();
        return {{}, SystemReason(error), Missing(error)};
    }
    if (calls.FileType(file.Get()) != FILE_TYPE_DISK)
        return {{}, "not a regular file"};
    FileBytes result;
    result.error = ReadAll(calls, file.Get(), result.bytes);
    return result;
}

// Windows programs rarely meet symbolic links; the name is saved as it stands.
IniError platform::SaveTarget(FileCalls&, const std::string& fileName, std::string& target)
{
    target = fileName;
    return std::nullopt;
}

IniError platform::SaveWholeFile(FileCalls& calls, const std::string& target, std::string_view bytes)
{
    const std::wstring name = Utf16FromUtf8(target);
    const DWORD attributes = calls.Attributes(name.c_str());
    const bool old = attributes != INVALID_FILE_ATTRIBUTES;
    if (!old && ::GetLastError() != ERROR_FILE_NOT_FOUND)
        return LastReason();
    if (old && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return IsAFolder;
    if (old && (attributes & FILE_ATTRIBUTE_READONLY))
        return SystemReason(ERROR_ACCESS_DENIED);

    std::wstring tempName;
    Handle temp(calls, CreateTemporary(calls, name, tempName));
    if (!temp.Valid())
        return LastReason();
    return WriteAndReplace(calls, name, old, bytes, temp, tempName);
}

HANDLE FileCalls::Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags)
{
    return ::CreateFileW(path, access, share, nullptr, disposition, flags, nullptr);
}

BOOL FileCalls::Close(HANDLE file)
{
    return ::CloseHandle(file);
}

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

BOOL FileCalls::Lock(HANDLE file, DWORD flags)
{
    OVERLAPPED whole{};
    return ::LockFileEx(file, flags, 0, MAXDWORD, MAXDWORD, &whole);
}

BOOL FileCalls::Unlock(HANDLE file)
{
    OVERLAPPED whole{};
    return ::UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
}

BOOL FileCalls::Size(HANDLE file, LONGLONG* size)
{
    LARGE_INTEGER value{};
    const BOOL done = ::GetFileSizeEx(file, &value);
    *size = value.QuadPart;
    return done;
}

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

BOOL FileCalls::SetEnd(HANDLE file)
{
    return ::SetEndOfFile(file);
}

HANDLE FileCalls::FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* found)
{
    return ::FindFirstFileW(pattern, found);
}

BOOL FileCalls::FindNext(HANDLE search, WIN32_FIND_DATAW* found)
{
    return ::FindNextFileW(search, found);
}

BOOL FileCalls::FindEnd(HANDLE search)
{
    return ::FindClose(search);
}

std::wstring Utf16FromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    std::wstring wide(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)),
                      L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string Utf8FromUtf16(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    std::string bytes(
        static_cast<std::size_t>(::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr)),
        '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                          nullptr);
    return bytes;
}

std::string SystemReason(DWORD error)
{
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view sentence(text, length);
    while (
        !sentence.empty()
        && (sentence.back() == L'\n' || sentence.back() == L'\r' || sentence.back() == L' ' || sentence.back() == L'.'))
        sentence.remove_suffix(1);
    std::string reason = sentence.empty() ? "error " + std::to_string(error) : Utf8FromUtf16(sentence);
    ::LocalFree(text);
    return reason;
}

} // namespace kv73
