// Stand-in for the profile's file layer: whole-file reads and writes through
// std::filesystem, file names in UTF-8.
#include "ini_file.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kv73 {

namespace {

std::filesystem::path PathOf(const std::string& fileName)
{
    // A path built from char8_t is read as UTF-8; from plain char, Windows would read the name in
    // the ANSI code page.
    return std::filesystem::path(std::u8string(fileName.begin(), fileName.end()));
}

// Returns false, with `bytes` untouched, when the file cannot be opened. Binary mode keeps line
// ends as they are.
bool ReadAll(const std::string& fileName, std::string& bytes)
{
    std::ifstream in(PathOf(fileName), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return true;
}

} // namespace

LoadedIniFile LoadIniFile(const std::string& fileName)
{
    std::string bytes;
    // Whatever the cause of the failed opening, the caller gets the same text along with an empty
    // document.
    if (!ReadAll(fileName, bytes))
        return {IniDocument(), std::string("No such file or directory")};
    return {IniDocument(std::move(bytes)), std::nullopt};
}

int FileCalls::Open(const char*, int, mode_t)
{
    // Each of these calls reports failure; SaveFile below writes through std::ofstream and uses
    // none of them.
    return -1;
}
ssize_t FileCalls::Write(int, const void*, std::size_t)
{
    return -1;
}
int FileCalls::Ftruncate(int, off_t)
{
    return -1;
}
int FileCalls::Fsync(int)
{
    return -1;
}
int FileCalls::Fchmod(int, mode_t)
{
    return -1;
}
int FileCalls::Fchown(int, uid_t, gid_t)
{
    return -1;
}
int FileCalls::Rename(const char*, const char*)
{
    return -1;
}

FileCalls& SystemFileCalls()
{
    static FileCalls calls;
    return calls;
}

IniError SaveFile(const std::string& fileName, std::string_view bytes, FileCalls&)
{
    std::ofstream out(PathOf(fileName), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The flush pushes buffered bytes out before the check; without it a failed write might show
    // only in the destructor, where nobody sees it.
    out.flush();
    if (!out)
        return std::string("Access is denied");
    return std::nullopt;
}

IniError EditIniFile(const std::string& fileName, const std::function<IniError(IniDocument&)>& edit, FileCalls& calls)
{
    std::string bytes;
    // A file that cannot be opened leaves `bytes` empty, so the edit starts from an empty
    // document. Nothing is written when the edit fails or changes nothing.
    ReadAll(fileName, bytes);
    IniDocument document(std::move(bytes));
    if (IniError error = edit(document))
        return error;
    if (!document.Changed())
        return std::nullopt;
    return SaveFile(fileName, document.Bytes(), calls);
}

} // namespace kv73
