// The hooks through which the journal reaches a system's files, clock and
// environment; journal_posix.cpp and journal_windows.cpp each define them,
// every file call through FileCalls. File names are UTF-8 bytes, as in
// ini_file.h. Each failure names the file or folder concerned.
#pragma once

#include "failure.h"
#include "file_calls.h"
#include "journal.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv73::platform {

using Outcome = std::optional<Failure>;

// `name` within `folder`.
std::string InFolder(const std::string& folder, std::string_view name);

// The folder and any missing folder above it. A folder made here, and the
// last one in any case, is left readable by the user alone; a last one that
// belongs to another user is refused.
Outcome MakePrivateFolder(FileCalls& calls, const std::string& folder);

// Runs work while this process holds the lock on lockFile (made where it is
// missing), shared or alone; other holders wait. A failure to take the lock
// is returned without running work.
Outcome WithLock(FileCalls& calls, const std::string& lockFile, bool exclusive, const std::function<Outcome()>& work);

struct FileRead {
    std::string bytes;
    Outcome failure;
    bool missing = false; // the file is not there
};

// The whole of a regular file; nothing else is opened.
FileRead ReadRegularFile(FileCalls& calls, const std::string& file);

// Makes file, readable by the user alone, with bytes, flushed to the disk.
// Where the name is taken, exists becomes true and nothing is written. A
// failure leaves no file.
Outcome CreateNewFile(FileCalls& calls, const std::string& file, std::string_view bytes, bool& exists);

// Appends line to file (made where it is missing, readable by the user alone)
// with one write, flushed to the disk; where the file does not end in a line
// feed, one goes before the line. A failure leaves the file as it was, where
// the system allows.
Outcome AppendLine(FileCalls& calls, const std::string& file, std::string_view line);

// Replaces the whole of file by bytes in one step: they go to tempFile
// (replacing a leftover of an earlier run), readable by the user alone, are
// flushed, and the temporary file is renamed over file. A failure leaves
// file as it was.
Outcome ReplaceWholeFile(FileCalls& calls, const std::string& file, const std::string& tempFile,
                         std::string_view bytes);

// A missing file is no failure.
Outcome RemoveFile(FileCalls& calls, const std::string& file);

// The names of the folder's entries, "." and ".." left out.
Outcome ListFolder(FileCalls& calls, const std::string& folder, std::vector<std::string>& names);

// How far the local clock is ahead of UTC at that instant.
std::chrono::minutes LocalOffset(JournalInstant time);

// The variable's value in UTF-8; empty when it is not set.
std::optional<std::string> Variable(const char* name);

// The journal's folder and the settings file from the environment.
Place JournalFolderFrom(const Environment& environment);
Place SettingsFileFrom(const Environment& environment);

} // namespace kv73::platform
