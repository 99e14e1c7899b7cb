/*
 * Loads, edits and saves INI files by joining IniDocument to the platform's file calls. Saving and
 * editing first resolve the name to a save target and then work on that target, while plain
 * loading reads the name as given. Failures from the platform or from an edit pass through Naming,
 * so callers see their own file name and not the resolved one.
 */
#include "ini_file.h"

#include "ini_file_platform.h"

namespace kv73 {

namespace {

// The failure, naming the file as the caller named it.
std::optional<Failure> Naming(std::optional<Failure> failure, const std::string& fileName)
{
    if (failure)
        failure->subject = fileName;
    return failure;
}

} // namespace

FileCalls& SystemFileCalls()
{
    // Made on first use and shared by every call that passes no FileCalls of its own.
    static FileCalls calls;
    return calls;
}

LoadedIniFile LoadIniFile(const std::string& fileName, FileCalls& calls)
{
    platform::FileBytes file = platform::ReadWholeFile(calls, fileName);
    if (file.failure)
        return {IniDocument(), Naming(std::move(file.failure), fileName)};
    return {IniDocument(std::move(file.bytes)), std::nullopt};
}

std::optional<Failure> SaveFile(const std::string& fileName, std::string_view bytes, FileCalls& calls)
{
    const Result<std::string> target = platform::SaveTarget(calls, fileName);
    if (target.failure)
        return Naming(target.failure, fileName);
    return Naming(platform::SaveWholeFile(calls, target.value, bytes), fileName);
}

std::optional<Failure> EditIniFile(const std::string& fileName, const IniEdit& edit, FileCalls& calls)
{
    // Resolved before reading, so that the bytes edited come from the same file that the save
    // replaces.
    const Result<std::string> target = platform::SaveTarget(calls, fileName);
    if (target.failure)
        return Naming(target.failure, fileName);
    platform::FileBytes file = platform::ReadWholeFile(calls, target.value);
    // A missing file is no failure here: the edit starts from an empty document, and the save can
    // create the file.
    if (file.failure && !file.missing)
        return Naming(std::move(file.failure), fileName);
    IniDocument document(std::move(file.bytes));
    if (std::optional<Failure> failure = edit(document))
        return Naming(std::move(failure), fileName);
    // Without a change nothing is written, so an edit that changes nothing does not create a
    // missing file either.
    if (!document.Changed())
        return std::nullopt;
    return Naming(platform::SaveWholeFile(calls, target.value, document.Bytes()), fileName);
}

std::optional<Failure> CheckSaveTarget(const std::string& fileName, FileCalls& calls)
{
    const Result<std::string> target = platform::SaveTarget(calls, fileName);
    if (target.failure)
        return Naming(target.failure, fileName);
    return Naming(platform::CheckWritable(calls, target.value), fileName);
}

std::string ReadIniString(const std::string& fileName, std::string_view section, std::string_view key,
                          std::string_view defaultValue)
{
    // A failed load leaves an empty document, in which no key is found; the default then comes
    // back without its trailing blanks.
    return LoadIniFile(fileName).document.Read(section, key, defaultValue);
}

std::optional<Failure> WriteIniString(const std::string& fileName, std::string_view section, std::string_view key,
                                      std::string_view value)
{
    return EditIniFile(fileName, [&](IniDocument& document) -> std::optional<Failure> {
        // Write returns false before touching the document, and the failure returned below makes
        // EditIniFile leave without saving.
        if (document.Write(section, key, value))
            return std::nullopt;
        // The subject stays empty here because EditIniFile fills in the file name.
        return Failure{FailureCode::LineBreak, "the section, key or value cannot be written as one line", {}};
    });
}

} // namespace kv73
