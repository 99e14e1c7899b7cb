// INI files on disk, read and written through IniDocument. A failure is
// returned as the system's reason in plain English ("Permission denied");
// an empty result means success.
//
// File names are bytes as the host has them. On POSIX systems they go to the
// system unchanged. On Windows they are UTF-8 and are turned into UTF-16 for
// the wide-character calls, so "C:\Users\Bjørn\Bjørnstad.sf" works whatever
// the system's ANSI code page; a Windows host passes a name it got from a
// dialog or the command line as UTF-8 (kv73::Utf8FromUtf16 in file_calls.h),
// and the reasons come back in UTF-8 too, without a full stop.
//
// Every call that reaches the disk goes through a FileCalls object, declared
// in file_calls.h for each system: reads, checks and writes alike, so tests
// can refuse any one of them.
#pragma once

#include "file_calls.h"
#include "ini_document.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

using IniError = std::optional<std::string>;

struct LoadedIniFile {
    IniDocument document; // empty when the file could not be read
    IniError error;       // why not; a missing file is a reason too
};

FileCalls& SystemFileCalls();

// The document of a file. Only a regular file is read: any other, and a
// missing or unreadable one, gives an empty document and the reason.
LoadedIniFile LoadIniFile(const std::string& fileName, FileCalls& calls = SystemFileCalls());

// Runs edit on the file's document (empty when the file is missing) and, if
// the document changed, saves it: the new content goes to a new file beside
// the one saved, is flushed to the disk and replaces the old file in one
// step. What each system adds (links, owners, folders that take no new file)
// is told in its file_calls.h.
//
// A failure, or an error returned by edit, leaves the old file as it was,
// except where file_calls.h says otherwise.
IniError EditIniFile(const std::string& fileName, const std::function<IniError(IniDocument&)>& edit,
                     FileCalls& calls = SystemFileCalls());

// Replaces the whole content of a file (or creates it) the way EditIniFile
// saves a changed document.
IniError SaveFile(const std::string& fileName, std::string_view bytes, FileCalls& calls = SystemFileCalls());

// One key, as IniDocument::read; the default when the file cannot be read.
std::string ReadIniString(const std::string& fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue);
// One key, as IniDocument::write, through EditIniFile.
IniError WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value);

} // namespace kv73
