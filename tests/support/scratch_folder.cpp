#include "scratch_folder.h"

#include <filesystem>
#include <random>
#include <system_error>

// create_directory makes the folder only where no such name stands, so a
// name taken by another run is passed over.
ScratchFolder::ScratchFolder()
{
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error)
        return;
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = temp / ("kv73-test-" + std::to_string(random() % 1000000000u));
        if (std::filesystem::create_directory(folder, error)) {
            path_ = folder.string();
            return;
        }
        if (error)
            return;
    }
}

ScratchFolder::~ScratchFolder()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}
