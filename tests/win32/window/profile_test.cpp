// A profile named on the command line, in a folder and file with Norwegian
// names: the window reads it through the wide-character file calls and
// holds no unsaved edits after it.
#include "window_fixture.h"

#include <string>

namespace {

std::wstring ScratchFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring folder = std::wstring(temp) + L"kv73 Bj\u00f8rn " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

void WriteFile(const std::wstring& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

TEST_F(WindowTest, ProfileWithANorwegianNameLoadsAtStart)
{
    const std::wstring folder = ScratchFolder();
    const std::wstring profile = folder + L"\\Bj\u00f8rnstad \u00c6\u00d8\u00c5.sf";
    WriteFile(profile, "[TEL]\r\nown=+4791234567\r\n[HFQ]\r\nh1=Brann i kj\xe6llar \x80\r\n[SYS]\r\ngkh1=30\r\n");

    Window().OpenStartProfile(profile);
    EXPECT_EQ(Window().Text("edt_own"), "+4791234567");
    EXPECT_EQ(WindowText(Control("edt_h1")), L"Brann i kj\u00e6llar \u20ac");
    EXPECT_EQ(Window().Text("edt_gkh1"), "24"); // clamped as it loads
    EXPECT_EQ(Window().Text("edt_gjh1"), "8");  // the default of a missing key
    EXPECT_EQ(Window().Text(kv73::PortControl), "com1");
    EXPECT_FALSE(Window().HasUnsavedEdits());

    DeleteFileW(profile.c_str());
    RemoveDirectoryW(folder.c_str());
}

} // namespace
