#include "memory_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace kv73;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File OpenFile(const std::string& path, const char* mode)
{
    return File(std::fopen(path.c_str(), mode), &std::fclose);
}

std::string Reason(const std::string& path)
{
    return path + ": " + std::strerror(errno);
}

} // namespace

bool LoadMemory(const std::string& path, UnitMemory& memory, std::string& error)
{
    const File file = OpenFile(path, "rb");
    if (!file) {
        if (errno == ENOENT)
            return true;
        error = Reason(path);
        return false;
    }
    UnitMemory loaded;
    const std::size_t read = std::fread(loaded.data(), 1, loaded.size(), file.get());
    if (read != loaded.size() || std::fgetc(file.get()) != EOF) {
        error = path + ": not a memory file of " + std::to_string(loaded.size()) + " bytes";
        return false;
    }
    memory = loaded;
    return true;
}

bool SaveMemory(const std::string& path, const UnitMemory& memory, std::string& error)
{
    const std::string temporary = path + ".tmp";
    File file = OpenFile(temporary, "wb");
    if (!file) {
        error = Reason(temporary);
        return false;
    }
    const bool written = std::fwrite(memory.data(), 1, memory.size(), file.get()) == memory.size();
    if (std::fclose(file.release()) != 0 || !written) {
        error = Reason(temporary);
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = Reason(path);
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}
