// What ships, read back from the built files as Windows reads them: the
// program stripped, its symbols beside it. The build passes the files'
// paths (Linux paths, which Wine shows under drive Z:).
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::wstring Wide(const std::string& utf8)
{
    std::wstring text(utf8.size(), L'\0');
    text.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                               text.data(), static_cast<int>(text.size()))));
    return text;
}

std::wstring BuiltFile(const char* path)
{
    std::wstring file = L"Z:" + Wide(path);
    std::replace(file.begin(), file.end(), L'/', L'\\');
    return file;
}

std::string FileBytes(const std::wstring& file)
{
    std::string bytes;
    if (FILE* in = _wfopen(file.c_str(), L"rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
            bytes.append(buffer, n);
        std::fclose(in);
    }
    return bytes;
}

std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The program ships without debug sections, and names the file beside it
// that holds them (.gnu_debuglink: the name, padded to four bytes, then
// the file's CRC-32), as a debugger looks them up for a crash report.
TEST(ShippedProgram, HoldsNoDebugSectionsAndNamesItsSymbolsFile)
{
    const std::string program = FileBytes(BuiltFile(KV73_SHIPPED_PROGRAM));
    const std::string symbols = FileBytes(BuiltFile(KV73_SHIPPED_PROGRAM ".debug"));
    ASSERT_FALSE(program.empty()) << KV73_SHIPPED_PROGRAM;
    ASSERT_FALSE(symbols.empty()) << KV73_SHIPPED_PROGRAM ".debug";
    EXPECT_EQ(program.find(".debug_info"), std::string::npos);
    EXPECT_NE(symbols.find(".debug_info"), std::string::npos);

    const std::string name = "kv73config.exe.debug";
    const std::size_t link = program.find(name + '\0');
    ASSERT_NE(link, std::string::npos) << "no .gnu_debuglink naming " << name;
    const std::size_t crcAt = (link + name.size() + 1 + 3) / 4 * 4;
    ASSERT_LE(crcAt + 4, program.size());
    std::uint32_t crc = 0;
    std::memcpy(&crc, program.data() + crcAt, 4);
    EXPECT_EQ(crc, Crc32(symbols));
}

} // namespace
