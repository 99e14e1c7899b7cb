#include "ini_file.h"

#include "ini_file_platform.h"

namespace kv73 {

FileCalls& SystemFileCalls()
{
    static FileCalls calls;
    return calls;
}

LoadedIniFile LoadIniFile(const std::string& fileName, FileCalls& calls)
{
    platform::FileBytes file = platform::ReadWholeFile(calls, fileName);
    if (file.error)
        return {IniDocument(), std::move(file.error)};
    return {IniDocument(std::move(file.bytes)), std::nullopt};
}

IniError SaveFile(const std::string& fileName, std::string_view bytes, FileCalls& calls)
{
    std::string target;
    if (IniError error = platform::SaveTarget(calls, fileName, target))
        return error;
    return platform::SaveWholeFile(calls, target, bytes);
}

IniError EditIniFile(const std::string& fileName, const std::function<IniError(IniDocument&)>& edit, FileCalls& calls)
{
    std::string target;
    if (IniError error = platform::SaveTarget(calls, fileName, target))
        return error;
    platform::FileBytes file = platform::ReadWholeFile(calls, target);
    if (file.error && !file.missing)
        return file.error;
    IniDocument document(std::move(file.bytes));
    if (IniError error = edit(document))
        return error;
    if (!document.Changed())
        return std::nullopt;
    return platform::SaveWholeFile(calls, target, document.Bytes());
}

std::string ReadIniString(const std::string& fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    return LoadIniFile(fileName).document.Read(section, key, defaultValue);
}

IniError WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                        std::string_view value)
{
    return EditIniFile(fileName, [&](IniDocument& document) -> IniError {
        if (document.Write(section, key, value))
            return std::nullopt;
        return "the section, key or value cannot be written as one line";
    });
}

} // namespace kv73
