// Text at the edge of the Windows calls: UTF-8, which the program keeps,
// to and from UTF-16, which the wide-character calls take, and the system's
// own words for an error code. Error codes are GetLastError's DWORD (an
// unsigned long), so that this header needs no <windows.h>.
#pragma once

#include "failure.h"

#include <string>
#include <string_view>

namespace kv73 {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::wstring_view text);

// The system's own sentence for an error code, in UTF-8, without the full
// stop and line end FormatMessageW puts after it ("Access is denied"), as
// POSIX systems give theirs.
std::string SystemReason(unsigned long error);

// A failure of a call on the file or folder `subject`, with the system's
// words.
Failure WindowsFailure(unsigned long error, std::string subject);

} // namespace kv73
