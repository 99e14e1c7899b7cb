// Files for the tests: a fresh folder per test, whole-file reads and writes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "failure.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

inline std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void PutFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::ptrdiff_t FilesIn(const std::filesystem::path& folder)
{
    using std::filesystem::directory_iterator;
    return std::distance(directory_iterator(folder), directory_iterator());
}

// What a failure says after the file's name, or nothing when there is none.
inline std::optional<std::string> ReasonOf(const std::optional<kv73::Failure>& failure)
{
    return failure ? std::optional<std::string>(kv73::FailureReason(*failure)) : std::nullopt;
}

inline std::filesystem::path Fixture(std::string_view name)
{
    return std::filesystem::path(PROFILE_FIXTURES) / name;
}

// A test with an empty folder of its own, removed afterwards.
class FolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch_.Path().empty()); }

    std::string Path(std::string_view name) const { return scratch_.File(std::string(name)); }

    ScratchFolder scratch_;
    const std::filesystem::path folder_{scratch_.Path()};
};
