// The hooks through which the portable INI file code reaches a system's
// files; ini_file_posix.cpp and ini_file_windows.cpp each define them. A
// failure may name the file as the system was given it; ini_file.cpp names
// it as the caller did.
#pragma once

#include "file_calls.h"
#include "ini_file.h"

#include <string>
#include <string_view>

namespace kv73::platform {

struct FileBytes {
    std::string bytes;
    std::optional<Failure> failure;
    bool missing = false; // the file is not there, which a save may create
};

// The whole of a regular file; nothing else is opened.
FileBytes ReadWholeFile(FileCalls& calls, const std::string& fileName);

// The name a save replaces: where a system has symbolic links, the file at
// the end of their chain (which need not exist).
Result<std::string> SaveTarget(FileCalls& calls, const std::string& fileName);

// What would stop SaveWholeFile on target, as CheckSaveTarget tells.
std::optional<Failure> CheckWritable(FileCalls& calls, const std::string& target);

// Replaces target's content by bytes, as EditIniFile tells.
std::optional<Failure> SaveWholeFile(FileCalls& calls, const std::string& target, std::string_view bytes);

} // namespace kv73::platform
