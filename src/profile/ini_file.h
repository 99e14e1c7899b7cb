// INI files on disk, read and written through IniDocument. A failure is
// returned as the system's reason in plain English ("Permission denied");
// an empty result means success.
#pragma once

#include "ini_document.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

using IniError = std::optional<std::string>;

struct LoadedIniFile {
    IniDocument document;  // empty when the file could not be read
    IniError error;        // why not; a missing file is a reason too
};

// The document of a file. Only a regular file is read: any other, and a
// missing or unreadable one, gives an empty document and the reason.
LoadedIniFile LoadIniFile(const std::string& fileName);

// Runs edit on the file's document (empty when the file is missing) and, if
// the document changed, writes it to a new file in the same folder that is
// then renamed over the old one with the old one's permission bits. Any
// failure, or an error returned by edit, leaves the old file as it was: also
// one that cannot be read or is read-only.
IniError EditIniFile(const std::string& fileName,
                     const std::function<IniError(IniDocument&)>& edit);

// One key, as IniDocument::read; the default when the file cannot be read.
std::string ReadIniString(const std::string& fileName, std::string_view section,
                          std::string_view key, std::string_view defaultValue);
// One key, as IniDocument::write, through EditIniFile.
IniError WriteIniString(const std::string& fileName, std::string_view section,
                        std::string_view key, std::string_view value);
