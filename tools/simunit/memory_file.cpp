/*
 * Loads the unit's memory from a file and saves it whole by way of a temporary file. Both
 * functions report trouble as a Failure, and a loaded memory counts only when no failure came with
 * it.
 */
#include "memory_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

using namespace kv73;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenFile(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

} // namespace

Result<UnitMemory> LoadMemory(const std::string& path)
{
    Result<UnitMemory> loaded;
    loaded.value.fill(0xFF);
    const File file = OpenFile(path, "rb");
    if (!file) {
        if (errno != ENOENT)
            loaded.failure = ErrnoFailure(errno, path);
        return loaded;
    }
    const std::size_t read = std::fread(loaded.value.data(), 1, loaded.value.size(), file.get());
    // Reading one more byte catches a file that is too long; a short one already fails the count.
    if (read != loaded.value.size() || std::fgetc(file.get()) != EOF)
        loaded.failure = Failure{FailureCode::Damaged,
                                 "not a memory file of " + std::to_string(loaded.value.size()) + " bytes", path};
    return loaded;
}

std::optional<Failure> SaveMemory(const std::string& path, const UnitMemory& memory)
{
    const std::string temporary = path + ".tmp";
    File file = OpenFile(temporary, "wb");
    if (!file)
        return ErrnoFailure(errno, temporary);
    const bool written = std::fwrite(memory.data(), 1, memory.size(), file.get()) == memory.size();
    // fclose comes first in the condition so that it runs even after a short write. It also
    // flushes the last buffered bytes, so a full disk may show only here. release() keeps the File
    // from closing the stream a second time.
    if (std::fclose(file.release()) != 0 || !written) {
        Failure failure = ErrnoFailure(errno, temporary);
        std::remove(temporary.c_str());
        return failure;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // The failure is made before remove, which may change errno.
        Failure failure = ErrnoFailure(errno, path);
        std::remove(temporary.c_str());
        return failure;
    }
    return std::nullopt;
}
