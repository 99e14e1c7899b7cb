// What ships, read back from the built files as Windows reads them: the
// program stripped, its symbols beside it; its version record; and the
// icons of the installer and the uninstaller against the program's. The
// build passes the files' paths (Linux paths, which Wine shows under drive
// Z:); scripts/windows.sh names an installed uninstaller in KV73_UNINSTALLER.
#include "program_version.h"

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

// UTF-16 needs no more units than UTF-8 has bytes, so a buffer of the input's byte count is large
// enough, and the second resize cuts it to the count the call returns. "å" is two bytes and ends
// as one unit. Empty input makes the call return 0, which gives an empty string.
std::wstring Wide(const std::string& utf8)
{
    std::wstring text(utf8.size(), L'\0');
    text.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                               text.data(), static_cast<int>(text.size()))));
    return text;
}

// Turns an absolute Linux path into the name Wine gives it: /build/a.exe becomes Z:\build\a.exe. A
// path already in Windows form must go through Wide alone.
std::wstring BuiltFile(const char* path)
{
    std::wstring file = L"Z:" + Wide(path);
    std::replace(file.begin(), file.end(), L'/', L'\\');
    return file;
}

// A file that cannot be opened gives the same empty string as an empty file, so callers assert
// that the result is not empty before they search it.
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

// The reflected CRC-32 that .gnu_debuglink uses: it starts from all ones and is complemented at
// the end. Bytes are taken as unsigned char, since a sign-extended one would disturb the upper 24
// bits.
std::uint32_t Crc32(const std::string& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial
        // is applied only for a set bit, without a branch.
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
    // Backs the check above: the same search does find the section name in a file that has the
    // debug sections.
    EXPECT_NE(symbols.find(".debug_info"), std::string::npos);

    const std::string name = "kv73config.exe.debug";
    // The terminating zero is part of the search, so a longer name that merely starts the same
    // does not match.
    const std::size_t link = program.find(name + '\0');
    ASSERT_NE(link, std::string::npos) << "no .gnu_debuglink naming " << name;
    // Rounds the end of the name and its zero up to four bytes: a name found at 1000 ends at 1021,
    // and the CRC is read at 1024. Rounding the file offset works because PE sections start at
    // aligned offsets in the file.
    const std::size_t crcAt = (link + name.size() + 1 + 3) / 4 * 4;
    ASSERT_LE(crcAt + 4, program.size());
    std::uint32_t crc = 0;
    std::memcpy(&crc, program.data() + crcAt, 4);
    EXPECT_EQ(crc, Crc32(symbols));
}

// Holds a file's version block and looks values up in it. An empty block means there is no
// readable record, so Found is to be checked before the lookups. The pointers from Fixed and Query
// point into the block and are valid only as long as the object.
class VersionRecord {
public:
    explicit VersionRecord(const std::wstring& file)
    {
        DWORD ignored = 0;
        data_.resize(::GetFileVersionInfoSizeW(file.c_str(), &ignored));
        if (data_.empty() || !::GetFileVersionInfoW(file.c_str(), 0, static_cast<DWORD>(data_.size()), data_.data()))
            data_.clear();
    }

    bool Found() const { return !data_.empty(); }

    const VS_FIXEDFILEINFO* Fixed() const
    {
        const auto* value = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\"));
        return value && value->dwSignature == VS_FFI_SIGNATURE ? value : nullptr;
    }

    // The (language, code page) pairs.
    std::vector<std::pair<WORD, WORD>> Translations() const
    {
        std::vector<std::pair<WORD, WORD>> pairs;
        UINT size = 0;
        const auto* words = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", &size));
        // The size is in bytes: 4 bytes are two WORDs, hence one pair. The i + 1 bound drops an
        // odd word at the end.
        for (UINT i = 0; words && i + 1 < size / sizeof(WORD); i += 2)
            pairs.emplace_back(words[i], words[i + 1]);
        return pairs;
    }

    // The block is the language and code page as eight hex digits. An absent name gives nullopt,
    // which keeps it distinct from a name with empty text.
    std::optional<std::wstring> String(const std::wstring& block, const std::wstring& name) const
    {
        UINT size = 0;
        const auto* text = static_cast<const wchar_t*>(Query(L"\\StringFileInfo\\" + block + L"\\" + name, &size));
        if (!text)
            return std::nullopt;
        // The reported length may count the terminating zero, so the text is cut at the first zero
        // within it.
        return std::wstring(text, wcsnlen(text, size));
    }

private:
    const void* Query(const std::wstring& path, UINT* size = nullptr) const
    {
        void* value = nullptr;
        UINT length = 0;
        if (!::VerQueryValueW(data_.data(), path.c_str(), &value, &length))
            return nullptr;
        if (size)
            *size = length;
        return value;
    }

    std::vector<unsigned char> data_;
};

// "1.0.0" as the four numbers of a version record: 1, 0, 0, 0.
std::vector<unsigned> VersionNumbers(const std::string& dotted)
{
    std::vector<unsigned> numbers;
    // The <= lets the last number through, as no dot follows it. For "1.0.0" the starts are 0, 2
    // and 4; then the dot is clamped to 5 and the next start, 6, ends the loop. An empty part
    // makes stoul throw.
    for (std::size_t from = 0; from <= dotted.size();) {
        const std::size_t dot = std::min(dotted.find('.', from), dotted.size());
        numbers.push_back(static_cast<unsigned>(std::stoul(dotted.substr(from, dot - from))));
        from = dot + 1;
    }
    numbers.resize(4, 0);
    return numbers;
}

// Each DWORD packs two numbers, the high word first: 0x00010001 gives 1, 1.
std::vector<unsigned> FixedNumbers(DWORD most, DWORD least)
{
    return {HIWORD(most), LOWORD(most), HIWORD(least), LOWORD(least)};
}

TEST(ShippedProgram, VersionRecordHoldsTheTwoVersionsInUsEnglishAndNothingElse)
{
    const VersionRecord record(BuiltFile(KV73_SHIPPED_PROGRAM));
    ASSERT_TRUE(record.Found()) << KV73_SHIPPED_PROGRAM;
    const VS_FIXEDFILEINFO* fixed = record.Fixed();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(FixedNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS), (std::vector<unsigned>{1, 1, 1, 1}));
    EXPECT_EQ(FixedNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS), VersionNumbers(ProgramVersion));

    // US English, code page 1252, and no other language.
    EXPECT_EQ(record.Translations(), (std::vector<std::pair<WORD, WORD>>{{0x0409, 1252}}));
    // 0409 is US English and 04E4 is 1252 in hex.
    EXPECT_EQ(record.String(L"040904E4", L"FileVersion"), std::wstring(L"1.1.1.1"));
    // The added ".0" makes four parts only while ProgramVersion has three.
    EXPECT_EQ(record.String(L"040904E4", L"ProductVersion"), Wide(ProgramVersion) + L".0");
    EXPECT_FALSE(record.String(L"040904B0", L"FileVersion")) << "a Unicode string block besides the 1252 one";

    const wchar_t* absent[] = {L"CompanyName",      L"FileDescription", L"ProductName", L"InternalName",
                               L"OriginalFilename", L"LegalCopyright",  L"Comments",    L"LegalTrademarks",
                               L"PrivateBuild",     L"SpecialBuild"};
    for (const wchar_t* name : absent)
        EXPECT_FALSE(record.String(L"040904E4", name)) << "the record names " << name;
}

// The images of a file's icons (RT_ICON), each as its size and a 64-bit
// FNV-1a hash of its bytes, sorted.
std::vector<std::string> IconImages(const std::wstring& file)
{
    std::vector<std::string> images;
    // Mapped as data, the file's code does not run.
    const HMODULE module = ::LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!module)
        return images;
    ::EnumResourceNamesW(
        module, RT_ICON,
        [](HMODULE from, LPCWSTR type, LPWSTR name, LONG_PTR found) -> BOOL {
            const HRSRC resource = ::FindResourceW(from, name, type);
            const HGLOBAL loaded = resource ? ::LoadResource(from, resource) : nullptr;
            const auto* bytes = static_cast<const unsigned char*>(loaded ? ::LockResource(loaded) : nullptr);
            if (!bytes)
                return TRUE;
            const DWORD size = ::SizeofResource(from, resource);
            std::uint64_t hash = 14695981039346656037u;
            for (DWORD i = 0; i < size; ++i)
                hash = (hash ^ bytes[i]) * 1099511628211u;
            char text[48];
            std::snprintf(text, sizeof text, "%lu bytes #%016llx", static_cast<unsigned long>(size),
                          static_cast<unsigned long long>(hash));
            // A lambda passed as a Windows callback cannot capture, so the vector arrives through
            // the LONG_PTR parameter.
            reinterpret_cast<std::vector<std::string>*>(found)->push_back(text);
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&images));
    ::FreeLibrary(module);
    // Sorting makes the comparison independent of the order in which each file lists its icons.
    std::sort(images.begin(), images.end());
    return images;
}

#ifdef KV73_SETUP
TEST(Installer, ShowsTheProgramsIcon)
{
    const std::vector<std::string> program = IconImages(BuiltFile(KV73_SHIPPED_PROGRAM));
    // A file that fails to load also gives an empty list; without this check two failures would
    // compare as equal.
    ASSERT_FALSE(program.empty()) << KV73_SHIPPED_PROGRAM;
    EXPECT_EQ(IconImages(BuiltFile(KV73_SETUP)), program);
}
#endif

TEST(Installer, UninstallerShowsTheProgramsIcon)
{
    const char* uninstaller = std::getenv("KV73_UNINSTALLER");
    if (!uninstaller)
        GTEST_SKIP() << "KV73_UNINSTALLER names no installed uninstaller: scripts/windows.sh sets it";
    const std::vector<std::string> program = IconImages(BuiltFile(KV73_SHIPPED_PROGRAM));
    ASSERT_FALSE(program.empty());
    // The variable's path is used as it stands, without the Z: mapping of the build's paths.
    EXPECT_EQ(IconImages(Wide(uninstaller)), program) << uninstaller;
}

} // namespace
