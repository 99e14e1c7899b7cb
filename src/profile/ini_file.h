// INI files on disk, read and written through IniDocument. A failure is
// returned as the system's reason in plain English ("Permission denied");
// an empty result means success.
#pragma once

#include "ini_document.h"

#include <sys/types.h>

#include <cstddef>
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

// The document of a file. Only a regular file is read: any other, and a
// missing or unreadable one, gives an empty document and the reason.
LoadedIniFile LoadIniFile(const std::string& fileName);

// The system calls through which a save changes the disk, each with the
// system's contract (-1 and errno on failure). The defaults make the calls;
// tests override some to fail them or to see them made.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Ftruncate(int fd, off_t length);
    virtual int Fsync(int fd);
    virtual int Fchmod(int fd, mode_t mode);
    virtual int Fchown(int fd, uid_t owner, gid_t group);
    virtual int Rename(const char* from, const char* to);
};

FileCalls& SystemFileCalls();

// Runs edit on the file's document (empty when the file is missing) and, if
// the document changed, saves it. A symbolic link, or a chain of them, is
// followed: the file it ends at is saved, and the link stays.
//
// The new content goes to a new file beside the one saved, takes the old
// file's owner and group (where the system allows) and permission bits, is
// synced and renamed over the old file, and then the folder is synced. Where
// the folder takes no new file, or refuses the replacement (a sticky folder),
// but the old file may be written, the old file is overwritten in place
// instead: all of the new content, then cut to its length, then synced.
//
// A failure, or an error returned by edit, leaves the old file as it was,
// with two exceptions: a failure part-way through an in-place write leaves it
// damaged, and a failed sync of the folder comes when the new content has
// already replaced the old.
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
