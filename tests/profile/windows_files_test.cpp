// INI and profile files on Windows: the calls a save makes, what it does when
// one of them fails, refused reads, read-only files and names with Norwegian
// letters, which pass as UTF-8 and reach the disk as UTF-16.
#include "profile.h"

#include "fake_form.h"
#include "file_calls.h"
#include "ini_file.h"
#include "test_files.h"
#include "win_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

namespace fs = std::filesystem;

// Makes every call and notes it as "<call> <file name>", a temporary file as
// "<temp>". A call named in `failures` by "<call> <file name>" fails with the
// error code given there instead of being made; a write given error 0 takes
// nothing and says nothing.
class RecordingCalls : public FileCalls {
public:
    std::vector<std::string> log;
    // The key is compared with the start of the logged call, so "replace p.sf" is enough to stop
    // "replace p.sf <temp>".
    std::map<std::string, DWORD> failures;

    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        // Write access tells the two uses apart: reading the old profile is logged as "open",
        // making the new file as "create".
        const std::string call = access & GENERIC_WRITE ? "create" : "open";
        // Fails has already set the last error, so the caller sees what a refused CreateFileW
        // would leave: this handle value and a reason.
        if (Fails(call, Name(path)))
            return INVALID_HANDLE_VALUE;
        const HANDLE file = FileCalls::Create(path, access, share, disposition, flags);
        // Write and Flush get only a handle, so the name is kept here for their log lines. Windows
        // may hand out a closed handle's value again; the assignment then puts the new name over
        // the old one.
        files_[file] = Name(path);
        return file;
    }
    BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* done) override
    {
        if (!Fails("write", files_[file]))
            return FileCalls::Write(file, data, size, done);
        *done = 0;
        // Fails has just set the last error to the given code. With code 0 this returns TRUE with
        // zero bytes done, a write that succeeds without taking anything; with another code it
        // returns FALSE.
        return ::GetLastError() == 0;
    }
    BOOL Flush(HANDLE file) override { return Fails("flush", files_[file]) ? FALSE : FileCalls::Flush(file); }
    BOOL Replace(const wchar_t* replaced, const wchar_t* replacement) override
    {
        return Fails("replace", Name(replaced) + " " + Name(replacement)) ? FALSE
                                                                          : FileCalls::Replace(replaced, replacement);
    }
    BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) override
    {
        // Wrong flags put an extra line in the log, which makes the comparison of the whole log
        // fail.
        if (flags != (MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            log.push_back("move without write-through");
        return Fails("move", Name(from) + " " + Name(to)) ? FALSE : FileCalls::Move(from, to, flags);
    }

private:
    // The call is logged before the failure is looked up, so refused calls stand in the log too.
    bool Fails(const std::string& call, const std::string& file)
    {
        log.push_back(call + " " + file);
        for (const auto& [failing, error] : failures) {
            if ((call + " " + file).starts_with(failing)) {
                ::SetLastError(error);
                return true;
            }
        }
        return false;
    }

    // Drops the folder and gives each temporary file the same name, so the logs can be compared
    // with fixed texts.
    static std::string Name(const wchar_t* path)
    {
        const std::string name = Utf8FromUtf16(fs::path(path).filename().wstring());
        return name.starts_with(".profile-") ? "<temp>" : name;
    }

    std::map<HANDLE, std::string> files_;
};

// Differs from what a fresh window saves, so a save that touched the old file would show in its
// bytes.
const std::string OldProfile = "; kept\r\n[SYS]\r\nmm=1111\r\n";

class WindowsFiles : public FolderTest {};

TEST_F(WindowsFiles, SaveWritesANewFileFlushesItAndReplacesTheOldOneInOneStep)
{
    const std::string file = Path("p.sf");
    PutFile(file, OldProfile);
    RecordingCalls calls;
    ASSERT_EQ(SaveProfile(file, FakeForm::FreshWindow(), calls), std::nullopt);
    // The order is the point: the data must be flushed before the new file takes the old one's
    // place, or a crash between the two could leave a profile with missing content.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open p.sf", "create <temp>", "write <temp>", "flush <temp>",
                                                   "replace p.sf <temp>"}));

    RecordingCalls fresh;
    ASSERT_EQ(SaveProfile(Path("new.sf"), FakeForm::FreshWindow(), fresh), std::nullopt);
    // With no old file there is nothing to open, and the last step is a move, because ReplaceFileW
    // needs an existing file to replace.
    EXPECT_EQ(fresh.log,
              (std::vector<std::string>{"create <temp>", "write <temp>", "flush <temp>", "move <temp> new.sf"}));
    EXPECT_EQ(FileBytes(Path("new.sf")), FileBytes(Fixture("fresh_window.sf")));
    // Only p.sf and new.sf remain, so neither save left its temporary file behind.
    EXPECT_EQ(FilesIn(folder_), 2);
}

TEST_F(WindowsFiles, FailedSaveGivesTheSystemsReasonAndKeepsTheOldFileWhole)
{
    // Each row stops one step of a save. The move is made only when no old file stands, so its row
    // has oldFile = false and expects an empty folder afterwards.
    const struct {
        std::string call;
        DWORD error;
        bool oldFile;
    } cases[] = {
        {"create <temp>", ERROR_DISK_FULL, true},
        {"write <temp>", ERROR_DISK_FULL, true},
        {"flush <temp>", ERROR_WRITE_FAULT, true},
        {"replace p.sf", ERROR_SHARING_VIOLATION, true},
        {"move <temp>", ERROR_ACCESS_DENIED, false},
        {"open p.sf", ERROR_SHARING_VIOLATION, true},
        // A disk that takes nothing is full, not a reason to try for ever.
        {"write <temp>", 0, true},
    };
    const std::string file = Path("p.sf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call + (c.oldFile ? " over an old file" : ""));
        fs::remove(file);
        if (c.oldFile)
            PutFile(file, OldProfile);
        RecordingCalls calls;
        calls.failures[c.call] = c.error;

        const auto result = SaveProfile(file, FakeForm::FreshWindow(), calls);

        // For the write that takes nothing the system gives no reason, so the save itself must
        // report a full disk.
        const DWORD error = c.error == 0 ? ERROR_DISK_FULL : c.error;
        EXPECT_EQ(ReasonOf(result), SystemReason(error));
        // The comparison above would also hold if both sides fell back to a bare number such as
        // "error 112"; this one demands real words.
        EXPECT_NE(ReasonOf(result).value_or(""), "error " + std::to_string(error)) << "no sentence from the system";
        EXPECT_EQ(fs::exists(file), c.oldFile);
        if (c.oldFile) {
            EXPECT_EQ(FileBytes(file), OldProfile);
        }
        EXPECT_EQ(FilesIn(folder_), c.oldFile ? 1 : 0) << "temporary file left";
    }
}

TEST_F(WindowsFiles, ReadOnlyFileIsNotSavedAndRefusedReadGivesTheReason)
{
    const std::string file = Path("read-only.sf");
    PutFile(file, OldProfile);
    // The attribute is set on the real file, so the refusal comes from Windows and not from
    // RecordingCalls. It is taken off after the save, since Windows refuses to delete a read-only
    // file and the folder has to be removed at the end.
    ASSERT_TRUE(::SetFileAttributesW(Utf16FromUtf8(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(ReasonOf(SaveProfile(file, FakeForm::FreshWindow())), SystemReason(ERROR_ACCESS_DENIED));
    ::SetFileAttributesW(Utf16FromUtf8(file).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FileBytes(file), OldProfile);
    EXPECT_EQ(FilesIn(folder_), 1);

    RecordingCalls calls;
    calls.failures["open read-only.sf"] = ERROR_ACCESS_DENIED;
    const ProfileRead read = ReadProfile(file, calls);
    EXPECT_EQ(ReasonOf(read.failure), SystemReason(ERROR_ACCESS_DENIED));
    // A failed read still fills the list of values, but must not mark one as found in the file.
    for (const ProfileValue& value : read.values)
        EXPECT_FALSE(value.present);
}

TEST_F(WindowsFiles, NamesThatAreNoFileGiveTheReasonAndEveryDefault)
{
    const struct {
        std::string fileName;
        std::optional<std::string> reason;
    } cases[] = {
        {Path("missing.sf"), SystemReason(ERROR_FILE_NOT_FOUND)},
        {Path("no-folder/p.sf"), SystemReason(ERROR_PATH_NOT_FOUND)},
        {folder_.string(), "it is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const ProfileRead read = ReadProfile(c.fileName);
        EXPECT_EQ(ReasonOf(read.failure), c.reason);
        // Whatever the reason, the caller can use the values without looking at the failure first:
        // each one holds its default.
        for (std::size_t i = 0; i < ProfileKeys.size(); ++i)
            EXPECT_EQ(read.values[i].text, ProfileKeys[i].defaultValue);
    }
    EXPECT_EQ(ReasonOf(SaveProfile(Path("no-folder/p.sf"), FakeForm::FreshWindow())),
              SystemReason(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(ReasonOf(SaveProfile(folder_.string(), FakeForm::FreshWindow())), "it is a folder");
    // A refused save makes neither the missing folder nor a temporary file.
    EXPECT_EQ(FilesIn(folder_), 0);
}

TEST_F(WindowsFiles, NorwegianLettersInFolderAndFileNameSaveAndLoad)
{
    // "Bjørn" and "Bjørnstad.sf" in UTF-8, as a Windows host passes them.
    const std::string folder = Path("Bj\xC3\xB8rn");
    const std::string file = folder + "\\Bj\xC3\xB8rnstad.sf";
    ASSERT_TRUE(fs::create_directory(folder_ / L"Bj\u00F8rn"));
    FakeForm saved = FakeForm::FreshWindow();
    saved.SetText("edt_own", "+4791234567");

    ASSERT_EQ(SaveProfile(file, saved), std::nullopt);
    // The second save must find the file the first one made under the same name, which takes the
    // path through the reading side as well.
    ASSERT_EQ(SaveProfile(file, saved), std::nullopt);

    // Looking the file up by its wide name shows what is really on the disk. Had the UTF-8 bytes
    // C3 B8 been taken for Windows-1252, the name would hold two characters in place of one.
    const fs::path wide = folder_ / L"Bj\u00F8rn" / L"Bj\u00F8rnstad.sf";
    ASSERT_TRUE(fs::exists(wide));
    // One entry means that both saves used the same spelling and left no temporary file.
    EXPECT_EQ(FilesIn(folder_ / L"Bj\u00F8rn"), 1);
    const ProfileRead read = ReadProfile(file);
    EXPECT_EQ(read.failure, std::nullopt);
    FakeForm loaded;
    LoadProfile(read, loaded);
    EXPECT_EQ(loaded.Text("edt_own"), "+4791234567");
}

} // namespace
