// INI files on disk, read and written through IniDocument. Failures come
// as failure.h has them, each naming the file by the name it was given, with
// the system's words (UTF-8, without a full stop).
//
// File names are bytes as the host has them. On POSIX systems they go to the
// system unchanged. On Windows they are UTF-8 and are turned into UTF-16 for
// the wide-character calls, so "C:\Users\Bjørn\Bjørnstad.sf" works whatever
// the system's ANSI code page; a Windows host passes a name it got from a
// dialog or the command line as UTF-8 (kv73::Utf8FromUtf16 in win_text.h).
//
// Every call that reaches the disk goes through a FileCalls object, declared
// in file_calls.h for each system: reads, checks and writes alike, so tests
// can refuse any one of them. This header needs only its name.
#pragma once

#include "failure.h"
#include "ini_document.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

class FileCalls;

struct LoadedIniFile {
    IniDocument document;           // empty when the file could not be read
    std::optional<Failure> failure; // why not; a missing file is a failure too
};

FileCalls& SystemFileCalls();

// The document of a file. Only a regular file is read: any other, and a
// missing or unreadable one, gives an empty document and the reason.
LoadedIniFile LoadIniFile(const std::string& fileName, FileCalls& calls = SystemFileCalls());

// A change to a document; a failure leaves the file unsaved.
using IniEdit = std::function<std::optional<Failure>(IniDocument&)>;

// Runs edit on the file's document (empty when the file is missing) and, if
// the document changed, saves it: the new content goes to a new file beside
// the one saved, is flushed to the disk and replaces the old file in one
// step. Only a regular file is replaced: a folder, device or pipe at the
// name is refused (FailureCode::NotAFile). What each system adds (links,
// owners, folders that take no new file) is told in its file_calls.h.
//
// A failure, or one returned by edit, leaves the old file as it was, except
// where file_calls.h says otherwise.
std::optional<Failure> EditIniFile(const std::string& fileName, const IniEdit& edit,
                                   FileCalls& calls = SystemFileCalls());

// Replaces the whole content of a file (or creates it) the way EditIniFile
// saves a changed document.
std::optional<Failure> SaveFile(const std::string& fileName, std::string_view bytes,
                                FileCalls& calls = SystemFileCalls());

// What would stop SaveFile or EditIniFile on the file, seen without writing
// anything: what stands at its name is no regular file or may not be
// written, or its folder is missing or takes no new file. A save may still
// fail for what only writing finds, such as a full disk.
std::optional<Failure> CheckSaveTarget(const std::string& fileName, FileCalls& calls = SystemFileCalls());

// One key, as IniDocument::read; the default when the file cannot be read.
std::string ReadIniString(const std::string& fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue);
// One key, as IniDocument::write, through EditIniFile; a text that cannot
// be written as one line is FailureCode::LineBreak.
std::optional<Failure> WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                                      std::string_view value);

} // namespace kv73
