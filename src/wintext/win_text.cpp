/*
 * Converts text between UTF-8 and UTF-16 for the Windows calls and turns system error codes into
 * failures. Each conversion calls the system twice, first for the length and then to fill a string
 * of that size. WindowsFailure picks the category itself and takes the words from SystemReason,
 * which passes the system's UTF-16 sentence through Utf8FromUtf16.
 */
#include "win_text.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <type_traits>

namespace kv73 {

// The header spells the error type without <windows.h>; the build stops here if the two types ever
// differ.
static_assert(std::is_same_v<DWORD, unsigned long>);

std::wstring Utf16FromUtf8(std::string_view text)
{
    // The system call reports an error for a length of zero, so empty text is answered before it.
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

std::string SystemReason(unsigned long error)
{
    wchar_t* text = nullptr;
    // The system allocates the buffer and stores its address in text, hence the cast. Inserts such
    // as %1 stay as they are, since no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring_view sentence(text, length);
    while (
        !sentence.empty()
        && (sentence.back() == L'\n' || sentence.back() == L'\r' || sentence.back() == L' ' || sentence.back() == L'.'))
        sentence.remove_suffix(1);
    // A code without a sentence gives "error " and its number. The words are copied before
    // LocalFree, because sentence only points into that buffer.
    std::string reason = sentence.empty() ? "error " + std::to_string(error) : Utf8FromUtf16(sentence);
    ::LocalFree(text);
    return reason;
}

Failure WindowsFailure(unsigned long error, std::string subject)
{
    FailureCode code = FailureCode::System;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
        code = FailureCode::NotFound;
        break;
    case ERROR_ACCESS_DENIED:
        code = FailureCode::AccessDenied;
        break;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        code = FailureCode::InUse;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        code = FailureCode::NoSpace;
        break;
    case ERROR_WRITE_PROTECT:
        code = FailureCode::ReadOnly;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        code = FailureCode::NameTooLong;
        break;
    default:
        break;
    }
    return {code, SystemReason(error), std::move(subject)};
}

} // namespace kv73
