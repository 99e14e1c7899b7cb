// The system calls through which the INI file layer reaches the disk on
// Windows, each with the system's contract (INVALID_HANDLE_VALUE or FALSE on
// failure, the reason in GetLastError). The defaults make the calls; tests
// override some to fail them or to see them made. Paths are UTF-16.
//
// What a save does here, beyond ini_file.h: the new file is written beside
// the old one, flushed (FlushFileBuffers) and put in the old one's place by
// ReplaceFileW, which keeps the old file's attributes and security; a new
// name is made by MoveFileExW with write-through. A read-only file is not
// saved ("Access is denied."). No failure leaves the old file damaged.
#pragma once

#include "failure.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
namespace kv73 {

class FileCalls {
public:
    virtual ~FileCalls() = default;
    // CreateFileW with no security attributes and no template.
    virtual HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags);
    virtual BOOL Close(HANDLE file);
    virtual BOOL Read(HANDLE file, void* data, DWORD size, DWORD* done);
    virtual BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* done);
    virtual BOOL Flush(HANDLE file);
    virtual DWORD FileType(HANDLE file);
    virtual DWORD Attributes(const wchar_t* path);
    // ReplaceFileW without a backup, ignoring merge errors.
    virtual BOOL Replace(const wchar_t* replaced, const wchar_t* replacement);
    virtual BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags);
    virtual BOOL Delete(const wchar_t* path);
    // CreateDirectoryW with no security attributes: the folder takes its parent's.
    virtual BOOL CreateFolder(const wchar_t* path);
    // LockFileEx and UnlockFileEx over the whole file; Lock waits for it.
    virtual BOOL Lock(HANDLE file, DWORD flags);
    virtual BOOL Unlock(HANDLE file);
    virtual BOOL Size(HANDLE file, LONGLONG* size);
    // SetFilePointerEx; position may be null.
    virtual BOOL Seek(HANDLE file, LONGLONG offset, DWORD method, LONGLONG* position);
    virtual BOOL SetEnd(HANDLE file);
    // FindFirstFileW, FindNextFileW and FindClose.
    virtual HANDLE FindFirst(const wchar_t* pattern, WIN32_FIND_DATAW* found);
    virtual BOOL FindNext(HANDLE search, WIN32_FIND_DATAW* found);
    virtual BOOL FindEnd(HANDLE search);
};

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

// Writes every byte, going on after a write that took part of them. A write
// that takes nothing and names no reason is a full disk: a loop that waited
// for it to take more would never end.
std::optional<Failure> WriteAll(FileCalls& calls, HANDLE file, std::string_view bytes, const std::string& name);

} // namespace kv73
