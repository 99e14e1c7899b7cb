// A folder of the fuzz run's own for the file layer, and file calls that skip
// the syncs: the run checks contents, which a sync does not change, and a
// sync per input would make it many times slower.
#pragma once

#include "blank.h"

#include "file_calls.h"
#include "ini_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace fuzz {

class NoSyncCalls : public kv73::FileCalls {
public:
    int Fsync(int) override { return 0; }
};

// Made at the first call, removed when the program ends.
inline const std::filesystem::path& Folder()
{
    struct Made {
        Made()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "kv73-fuzz-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr)
                std::abort();
            path = pattern;
        }
        ~Made()
        {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
        std::filesystem::path path;
    };
    static const Made made;
    return made.path;
}

inline std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void PutFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        std::abort();
}

// The rules by which a read gives a value: without the blanks at both ends,
// then without one pair of matching double or single quotes around it.
inline std::string AsRead(std::string_view value)
{
    value = kv73::TrimLineSpace(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

} // namespace fuzz
