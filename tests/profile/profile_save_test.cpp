// How a profile save reaches the disk: the calls it makes, what it does when
// one of them fails, and saves through symbolic links and into folders that
// take no new file.
#include "profile.h"

#include "fake_form.h"
#include "file_calls.h"
#include "test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

using namespace kv73;

namespace {

namespace fs = std::filesystem;

// Makes every call and notes it as "<call> <file> <arguments>", the file
// relative to the test's folder and any temporary file as "<temp>". A call
// named in `failures` by "<call> <file>" fails with the errno given there
// instead of being made; a write given errno 0 takes nothing and says nothing.
class RecordingCalls : public FileCalls {
public:
    // Paths in the log are given relative to this folder, so the expected logs don't depend on
    // where it lies.
    explicit RecordingCalls(fs::path folder)
        : folder_(std::move(folder))
    {
    }

    std::vector<std::string> log;
    std::map<std::string, int> failures;

    // Remembers the name behind each descriptor, because the later calls get only the number. When
    // the system hands out a number again, the new name takes the place of the old one.
    int Open(const char* path, int flags, mode_t mode) override
    {
        if (Fails("open", Name(path)))
            return -1;
        const int fd = FileCalls::Open(path, flags, mode);
        if (fd >= 0)
            files_[fd] = Name(path);
        return fd;
    }
    // With errno 0 injected it returns 0, a write that took nothing, which a caller has to treat
    // differently from -1.
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        if (!Fails("write", files_[fd]))
            return FileCalls::Write(fd, data, size);
        return errno == 0 ? 0 : -1;
    }
    int Ftruncate(int fd, off_t length) override
    {
        return Fails("ftruncate", files_[fd], std::to_string(length)) ? -1 : FileCalls::Ftruncate(fd, length);
    }
    int Fsync(int fd) override { return Fails("fsync", files_[fd]) ? -1 : FileCalls::Fsync(fd); }
    int Fchmod(int fd, mode_t mode) override
    {
        // Octal, so that the log shows a mode as it is usually written, such as 640.
        std::ostringstream octal;
        octal << std::oct << mode;
        return Fails("fchmod", files_[fd], octal.str()) ? -1 : FileCalls::Fchmod(fd, mode);
    }
    int Fchown(int fd, uid_t owner, gid_t group) override
    {
        // The signed cast prints the owner value that means "leave as it is" as -1 instead of a
        // huge number.
        const std::string ids = std::to_string(static_cast<int>(owner)) + " " + std::to_string(group);
        return Fails("fchown", files_[fd], ids) ? -1 : FileCalls::Fchown(fd, owner, group);
    }
    // The log shows both names, but an injected failure is looked up by the source alone, as
    // "rename <temp>".
    int Rename(const char* from, const char* to) override
    {
        return Fails("rename", Name(from), Name(to)) ? -1 : FileCalls::Rename(from, to);
    }

private:
    // Notes the call before looking for a failure, so calls that fail are in the log too.
    // Arguments are logged but are not part of the lookup key. An entry isn't used up: it fails
    // every matching call.
    bool Fails(const std::string& call, const std::string& file, const std::string& arguments = "")
    {
        log.push_back(call + " " + file + (arguments.empty() ? "" : " " + arguments));
        const auto failure = failures.find(call + " " + file);
        if (failure == failures.end())
            return false;
        // Set last, just before returning, so that nothing in between can change it for the
        // caller.
        errno = failure->second;
        return true;
    }

    std::string Name(const fs::path& path) const
    {
        // Temporary files are known by the start of their name, and the part that varies is
        // dropped. One in locked/ becomes "locked/<temp>"; one in the folder itself is first
        // "./<temp>" and then normalized to "<temp>". The folder itself comes out as ".".
        if (path.filename().string().starts_with(".profile-"))
            return (path.parent_path().lexically_relative(folder_) / "<temp>").lexically_normal().string();
        return path.lexically_relative(folder_).string();
    }

    fs::path folder_;
    std::map<int, std::string> files_;
};

// Longer than what a save makes of it.
const std::string OldProfile = "; kept\r\n[SYS]\r\nmm=" + std::string(4000, '1') + "\r\n";

// Makes two reference results for each test: what the form gives over OldProfile and what it gives
// with no old file. They are kept apart because a save carries over content of the old file.
class ProfileSave : public FolderTest {
protected:
    void SetUp() override
    {
        // Creates the folder that the reference saves below need. The form must also be filled
        // before them, as they save it.
        FolderTest::SetUp();
        form_.SetText("edt_own", "+4712345678");
        savedOverOldProfile_ = ReferenceSave(OldProfile);
        savedIntoNewFile_ = ReferenceSave(std::nullopt);
    }

    // What a save of the form gives, made with the system's calls.
    std::string ReferenceSave(const std::optional<std::string>& old)
    {
        const std::string file = Path("reference.sf");
        if (old)
            PutFile(file, *old);
        EXPECT_EQ(SaveProfile(file, form_), std::nullopt);
        std::string bytes = FileBytes(file);
        // Leaves the folder empty, so that the file counts in the tests start from nothing.
        fs::remove(file);
        return bytes;
    }

    FakeForm form_ = FakeForm::FreshWindow();
    std::string savedOverOldProfile_;
    std::string savedIntoNewFile_;
};

TEST_F(ProfileSave, WritesANewFileSyncsItRenamesItAndSyncsTheFolder)
{
    const std::string file = Path("p.sf");
    PutFile(file, OldProfile);
    // Mode 640, which the new file must take over.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The superuser can give the file away; others keep their own.
    const uid_t owner = ::geteuid() == 0 ? 1234 : ::geteuid();
    const gid_t group = ::geteuid() == 0 ? 5678 : ::getegid();
    ASSERT_EQ(::chown(file.c_str(), owner, group), 0);

    RecordingCalls calls(folder_);
    ASSERT_EQ(SaveProfile(file, form_, calls), std::nullopt);

    // As the superuser the ids differ from the process's own, so an owner that was not carried
    // over would show in the log and in the file.
    const std::string ids = std::to_string(owner) + " " + std::to_string(group);
    // The order is what protects the data. Content, owner and mode are complete and synced under
    // the temporary name before the rename, so the name p.sf refers to the whole old file or the
    // whole new one. Syncing the folder afterwards makes the rename itself last. The owner is set
    // before the mode because changing the owner can clear mode bits.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open p.sf", "open <temp>", "write <temp>", "fchown <temp> " + ids,
                                                   "fchmod <temp> 640", "fsync <temp>", "rename <temp> p.sf", "open .",
                                                   "fsync ."}));
    struct stat saved {};
    ASSERT_EQ(::stat(file.c_str(), &saved), 0);
    EXPECT_EQ(saved.st_uid, owner);
    EXPECT_EQ(saved.st_gid, group);
    // The mask drops the file type and keeps the permission and special bits.
    EXPECT_EQ(saved.st_mode & 07777, 0640u);
    EXPECT_EQ(FileBytes(file), savedOverOldProfile_);
}

TEST_F(ProfileSave, NewFileTakesNoOwnerOrModeFromAnywhere)
{
    RecordingCalls calls(folder_);
    ASSERT_EQ(SaveProfile(Path("new.sf"), form_, calls), std::nullopt);
    // With no old file there is nothing to read and no owner or mode to copy, so the first open
    // and the calls fchown and fchmod are absent.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open <temp>", "write <temp>", "fsync <temp>",
                                                   "rename <temp> new.sf", "open .", "fsync ."}));
}

// What must stand at the name after the save: the bytes from before, the reference result, or
// nothing.
enum class After { OldContent, NewContent, NoFile };

// One injected failure, whether an old file is there, and the outcome.
struct FailureCase {
    std::string call; // "<call> <file>"
    int error;
    bool oldFile;
    // Empty where the save must succeed in spite of the failed call.
    std::optional<std::string> result;
    After after;
};

TEST_F(ProfileSave, ReportsAFailedCallAndKeepsTheOldFileUntilTheRename)
{
    // The rename is the dividing line. A reported failure up to and including it leaves the old
    // content. One after it, on opening or syncing the folder, is still reported, although the new
    // content already stands at the name. The same call can end either way depending on errno:
    // fchown fails the save with EIO but not with EPERM.
    const FailureCase cases[] = {
        {"open <temp>", ENOSPC, true, "No space left on device", After::OldContent},
        {"write <temp>", EIO, true, "Input/output error", After::OldContent},
        // A disk that takes nothing is full, not a reason to try for ever.
        {"write <temp>", 0, true, "No space left on device", After::OldContent},
        {"fchmod <temp>", EIO, true, "Input/output error", After::OldContent},
        {"fchown <temp>", EIO, true, "Input/output error", After::OldContent},
        {"fsync <temp>", EIO, true, "Input/output error", After::OldContent},
        {"rename <temp>", EXDEV, true, "Invalid cross-device link", After::OldContent},
        {"fsync <temp>", EIO, false, "Input/output error", After::NoFile},
        {"open .", EACCES, true, "Permission denied", After::NewContent},
        {"fsync .", EIO, true, "Input/output error", After::NewContent},
        {"fsync .", EIO, false, "Input/output error", After::NewContent},
        // Refusals that do not fail a save: another owner, a folder that cannot be synced.
        {"fchown <temp>", EPERM, true, std::nullopt, After::NewContent},
        {"fsync .", EINVAL, true, std::nullopt, After::NewContent},
        // No new file in the folder, or no replacing the old one: written in place
        // where there is one.
        {"open <temp>", EACCES, true, std::nullopt, After::NewContent},
        {"open <temp>", EPERM, true, std::nullopt, After::NewContent},
        {"open <temp>", EACCES, false, "Permission denied", After::NoFile},
        {"rename <temp>", EPERM, true, std::nullopt, After::NewContent},
        {"rename <temp>", EPERM, false, "Operation not permitted", After::NoFile},
    };
    const std::string file = Path("p.sf");
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.call + " " + std::to_string(c.error) + (c.oldFile ? " over an old file" : ""));
        // Every row starts from the same state, whatever the row before left.
        fs::remove(file);
        if (c.oldFile)
            PutFile(file, OldProfile);
        RecordingCalls calls(folder_);
        // A new recorder for each row, so only this one call fails.
        calls.failures[c.call] = c.error;

        EXPECT_EQ(ReasonOf(SaveProfile(file, form_, calls)), c.result);

        // Checked apart from the content, as a failed save without an old file must not leave a
        // partial one.
        EXPECT_EQ(fs::exists(file), c.after != After::NoFile);
        if (c.after == After::OldContent) {
            EXPECT_EQ(FileBytes(file), OldProfile);
        } else if (c.after == After::NewContent) {
            // The reference depends on whether there was an old file to carry content over from. A
            // save in place must give the same bytes as one through a rename.
            EXPECT_EQ(FileBytes(file), c.oldFile ? savedOverOldProfile_ : savedIntoNewFile_);
        }
        // p.sf alone, or nothing. This also holds for the rows where the temporary file was
        // already written when the call failed.
        EXPECT_EQ(FilesIn(folder_), c.after == After::NoFile ? 0 : 1) << "temporary file left";
    }
}

TEST_F(ProfileSave, InPlaceWriteCutsTheOldFileToTheNewLengthAndSyncsIt)
{
    const std::string file = Path("p.sf");
    PutFile(file, OldProfile);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    RecordingCalls calls(folder_);
    // Refusing the temporary file is what sends the save down the path that writes into the old
    // file.
    calls.failures["open <temp>"] = EACCES;

    ASSERT_EQ(SaveProfile(file, form_, calls), std::nullopt);

    // The old file is opened twice, first before the temporary file is tried and then to be
    // written. The cut comes after the write and uses the new length. There is no rename and no
    // folder sync, since no name in the folder changes.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"open p.sf", "open <temp>", "open p.sf", "write p.sf",
                                                   "ftruncate p.sf " + std::to_string(savedOverOldProfile_.size()),
                                                   "fsync p.sf"}));
    // Makes sure that the case means something: only when the new content is shorter would a
    // missing cut leave a tail of the old value.
    ASSERT_LT(savedOverOldProfile_.size(), OldProfile.size());
    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    // The same inode shows that the file was written into and not replaced.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FileBytes(file), savedOverOldProfile_);
}

TEST_F(ProfileSave, IntoAFolderThatTakesNoNewFileWritesInPlace)
{
    fs::create_directory(Path("locked"));
    const std::string file = Path("locked/p.sf");
    PutFile(file, OldProfile);
    // What a folder without write permission answers every user but the superuser.
    RecordingCalls calls(folder_);
    // The entry stays in force for both saves below, the one over an old file and the one to a new
    // name.
    calls.failures["open locked/<temp>"] = EACCES;

    const auto result = SaveProfile(file, form_, calls);
    // There is no file here to write into, so the refusal has to come out as the result.
    const auto missing = SaveProfile(Path("locked/new.sf"), form_, calls);

    EXPECT_EQ(result, std::nullopt);
    EXPECT_EQ(FileBytes(file), savedOverOldProfile_);
    EXPECT_EQ(ReasonOf(missing), "Permission denied");
    // Only p.sf: the failed save left neither a new file nor a temporary one.
    EXPECT_EQ(FilesIn(Path("locked")), 1);
}

TEST_F(ProfileSave, ThroughSymbolicLinksSavesTheTargetAndKeepsTheLinks)
{
    fs::create_directory(Path("real"));
    PutFile(Path("real/p.sf"), OldProfile);
    fs::create_symlink("real/p.sf", Path("first.sf"));
    // A link to a link, with an absolute path where the first one is relative, so both forms have
    // to be followed.
    fs::create_symlink(Path("first.sf"), Path("second.sf"));
    // The target counts from the link's own folder, so a save through it must create
    // real/missing.sf.
    fs::create_symlink("missing.sf", Path("real/dangling.sf"));

    const struct {
        std::string link, target, expected;
    } cases[] = {
        {Path("first.sf"), Path("real/p.sf"), savedOverOldProfile_},
        {Path("second.sf"), Path("real/p.sf"), savedOverOldProfile_},
        {Path("real/dangling.sf"), Path("real/missing.sf"), savedIntoNewFile_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        // An earlier row may have saved over the file, and the reference result holds only for
        // OldProfile as the start.
        PutFile(Path("real/p.sf"), OldProfile);
        RecordingCalls calls(folder_);
        ASSERT_EQ(SaveProfile(c.link, form_, calls), std::nullopt);

        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(FileBytes(c.target), c.expected);
        // The temporary file must be made beside the target, not beside the link: a rename works
        // only within one file system, and the folder to sync is the one whose entry changed.
        EXPECT_NE(std::ranges::find(calls.log, "rename real/<temp> " + fs::relative(c.target, folder_).string()),
                  calls.log.end());
        EXPECT_NE(std::ranges::find(calls.log, "fsync real"), calls.log.end());
    }
    EXPECT_TRUE(fs::is_symlink(Path("first.sf")) && fs::is_symlink(Path("second.sf")));
    // The folder real and the two links.
    EXPECT_EQ(FilesIn(folder_), 3);
    // p.sf, dangling.sf and missing.sf, the last one created through the dangling link.
    EXPECT_EQ(FilesIn(Path("real")), 3);
}

} // namespace
