// INI and profile files on a POSIX system: files that are no regular file,
// links, inodes, permission bits and the system's refusals, some of them
// injected through the file calls.
#include "profile.h"

#include "fake_form.h"
#include "file_calls.h"
#include "ini_file.h"
#include "memory_map.h"
#include "test_files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kv73;

namespace {

// The two empty classes only split the results into a profile suite and an INI suite.
class ProfileOnPosix : public FolderTest {};
class IniFileOnPosix : public FolderTest {};

// Refuses every call of one kind on one file with EACCES, as permission bits
// do for every user but the superuser, and makes all others.
class RefusingCalls : public FileCalls {
public:
    // Which kind of call is refused; calls of the other kind go through even on the same file.
    enum class Call { OpenForReading, WriteAccess };
    RefusingCalls(Call call, std::string path)
        : call_(call)
        , path_(std::move(path))
    {
    }
    int Open(const char* path, int flags, mode_t mode) override
    {
        // The access mode is a field of its own within the flags, and O_RDONLY is usually 0, so it
        // has to be masked out and compared instead of tested as a bit. The path is compared as
        // text and must be spelled just as the code under test passes it.
        if (call_ == Call::OpenForReading && path == path_ && (flags & O_ACCMODE) == O_RDONLY)
            return Refuse();
        return FileCalls::Open(path, flags, mode);
    }
    int Access(const char* path, int mode) override
    {
        // Only a question about writing is refused; asking whether the file exists or can be read
        // goes to the system.
        if (call_ == Call::WriteAccess && path == path_ && (mode & W_OK))
            return Refuse();
        return FileCalls::Access(path, mode);
    }
    // Lets a test prove that the error it saw came from here, and how often the call was tried.
    int refused = 0;

private:
    // Fails the way a system call does, with -1 and errno set, so that the caller's own error
    // handling runs.
    int Refuse()
    {
        ++refused;
        errno = EACCES;
        return -1;
    }
    Call call_;
    std::string path_;
};

TEST_F(ProfileOnPosix, LoadingAMissingOrUnreadableFileGivesEveryDefault)
{
    // Opening a pipe for reading normally waits until somebody opens it for writing. Nobody does
    // here, so a load that waited would hang the test.
    ASSERT_EQ(::mkfifo(Path("fifo.sf").c_str(), 0600), 0);
    const std::string names[] = {Path("missing.sf"), Path("no-folder/p.sf"), folder_.string(), Path("fifo.sf")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        FakeForm form = FakeForm::FreshWindow();
        // Text that differs from the defaults, so that a load which left the form alone would be
        // noticed.
        form.SetText("edt_own", "+4799999999");
        form.SetText("edt_h1", "alarm");
        LoadProfile(name, form);
        for (const ProfileKey& row : ProfileKeys) {
            SCOPED_TRACE(row.control);
            const MapField* field = FindField(row.control);
            // A control without a field in the memory map gets 0 and falls through to the last
            // branches below.
            const int bound = field ? field->upperBound : 0;
            // The two controls with a default of their own are picked by name first; the rest go
            // by the upper bound of their field: 24 for an interval, 8 for an hour, 0 for a
            // minute, and empty text for whatever remains.
            const std::string_view expected = row.control == "cbox_com" ? "com1"
                                              : row.control == "edt_mm" ? "9517"
                                              : bound == IntervalBound  ? "24"
                                              : bound == HourBound      ? "8"
                                              : bound == MinuteBound    ? "0"
                                                                        : "";
            EXPECT_EQ(form.Text(row.control), expected);
        }
    }
}

TEST_F(ProfileOnPosix, ReadOfAFileThatCannotBeReadGivesTheReasonAndEveryDefault)
{
    PutFile(Path("empty.sf"), "");
    // A regular file, used below as if it were a folder, which the system answers with "Not a
    // directory".
    PutFile(Path("plain-file"), "[SYS]\r\nmm=1111\r\n");
    ASSERT_EQ(::mkfifo(Path("fifo.sf").c_str(), 0600), 0);

    const struct {
        std::string fileName;
        // Empty where the read must succeed: a file of no bytes is a valid profile with no keys.
        // The null device can be opened without trouble, so its reason has to come from a check of
        // the file type.
        std::optional<std::string> error;
    } cases[] = {
        {Path("empty.sf"), std::nullopt},
        {Path("missing.sf"), "No such file or directory"},
        {Path("plain-file/p.sf"), "Not a directory"},
        {folder_.string(), "Is a directory"},
        {Path("fifo.sf"), "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        const ProfileRead read = ReadProfile(c.fileName);
        EXPECT_EQ(ReasonOf(read.failure), c.error);
        // A successful read has no failure to look into.
        if (read.failure) {
            EXPECT_EQ(read.failure->subject, c.fileName);
        }
        // Even a failed read fills in a value for each key, in the order of ProfileKeys, and marks
        // it as not present.
        for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
            EXPECT_EQ(read.values[i].text, ProfileKeys[i].defaultValue);
            EXPECT_FALSE(read.values[i].present);
        }
    }
}

TEST_F(ProfileOnPosix, ReadOfAFileWithoutReadPermissionGivesTheReason)
{
    // The file does hold a key, so a read that got through would show it as present.
    PutFile(Path("locked.sf"), "[SYS]\r\nmm=1111\r\n");
    RefusingCalls calls(RefusingCalls::Call::OpenForReading, Path("locked.sf"));

    const ProfileRead read = ReadProfile(Path("locked.sf"), calls);
    // One refusal is final: the file is not opened for reading a second time.
    EXPECT_EQ(calls.refused, 1);
    EXPECT_EQ(ReasonOf(read.failure), "Permission denied");
    EXPECT_EQ(read.failure->code, FailureCode::AccessDenied);
    for (const ProfileValue& value : read.values)
        EXPECT_FALSE(value.present);
}

// A save that cannot be completed leaves whatever stood at the name as it was.
TEST_F(ProfileOnPosix, FailedSaveReportsTheReasonAndChangesNothing)
{
    const std::string oldProfile = "[SYS]\r\nmm=1111\r\n";
    PutFile(Path("plain-file"), oldProfile);
    std::filesystem::create_directory(Path("a-folder"));
    PutFile(Path("a-folder/inside.sf"), oldProfile);
    // A link to itself can never be resolved, so the system gives up with "Too many levels of
    // symbolic links".
    std::filesystem::create_symlink("loop.sf", Path("loop.sf"));
    ASSERT_EQ(::mkfifo(Path("fifo.sf").c_str(), 0600), 0);

    // Each name fails for a reason of its own, so a wrong text also shows that the save stopped at
    // the wrong place.
    const struct {
        std::string fileName;
        std::string reason;
    } cases[] = {
        {Path("missing-folder/p.sf"), "No such file or directory"},
        {Path("plain-file/p.sf"), "Not a directory"},
        {Path("a-folder"), "Is a directory"},
        {Path("loop.sf"), "Too many levels of symbolic links"},
        {Path("fifo.sf"), "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(ReasonOf(SaveProfile(c.fileName, FakeForm::FreshWindow())), c.reason);
    }
    // A save does not create the folders that its path lacks.
    EXPECT_FALSE(std::filesystem::exists(Path("missing-folder")));
    EXPECT_EQ(FileBytes(Path("plain-file")), oldProfile);
    EXPECT_EQ(FileBytes(Path("a-folder/inside.sf")), oldProfile);
    // Looks at the link itself; following it would fail on the loop.
    EXPECT_TRUE(std::filesystem::is_symlink(Path("loop.sf")));
    EXPECT_TRUE(std::filesystem::is_fifo(Path("fifo.sf")));
    // plain-file, a-folder, loop.sf and fifo.sf. A fifth entry would be a temporary file left
    // behind.
    EXPECT_EQ(FilesIn(folder_), 4);
}

// A pipe's reader, or whatever a device stands for, would lose what it
// waits for: a save never puts a file in their place.
TEST_F(ProfileOnPosix, SaveFileNeverReplacesWhatIsNoRegularFile)
{
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(Path("folder"));
    // A device of its own (the null device's numbers), where the system lets
    // this user make one.
    const bool device = ::mknod(Path("device").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        std::string name;
        std::filesystem::file_type type;
    };
    std::vector<Case> cases = {{Path("fifo"), std::filesystem::file_type::fifo},
                               {Path("folder"), std::filesystem::file_type::directory}};
    // Making a device usually takes the superuser, so this row is added only when mknod succeeded.
    // The count at the end allows for it.
    if (device)
        cases.push_back({Path("device"), std::filesystem::file_type::character});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Failure> failure = SaveFile(c.name, "3584 bytes of memory");
        // Stops here if the save went through, because the next lines read the failure.
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->code, FailureCode::NotAFile);
        EXPECT_EQ(failure->subject, c.name);
        // Takes the type of the name itself without following links, so a regular file or a link
        // put in its place would show.
        EXPECT_EQ(std::filesystem::symlink_status(c.name).type(), c.type);
    }
    EXPECT_EQ(FilesIn(folder_), device ? 3 : 2) << "temporary file left";
}

TEST_F(ProfileOnPosix, SaveThatRunsOutOfSpaceKeepsTheOldFile)
{
    const std::string file = Path("old.sf");
    const std::string oldProfile = "[SYS]\r\nmm=1111\r\n";
    PutFile(file, oldProfile);

    // A file size limit stops the writing part-way, as a full disk would.
    rlimit saved{};
    // The limit holds for the whole process, so the old one is kept and put back after the save.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Has to come before the limit. Passing the limit raises SIGXFSZ, which ends the process by
    // default; once it is ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, so an ordinary user can raise it again. 100 bytes leave room
    // for the start of the profile but not for all of it.
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is only kept here and checked once the limit is back, so that the test's own
    // output can't run into it.
    const auto result = SaveProfile(file, FakeForm::FreshWindow());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(ReasonOf(result), "File too large");
    EXPECT_EQ(result->subject, file);
    // The old 16 bytes are still there, so the part that was written went into another file.
    EXPECT_EQ(FileBytes(file), oldProfile);
    EXPECT_EQ(FilesIn(folder_), 1) << "temporary file left";
}

TEST_F(ProfileOnPosix, SaveIntoAReadOnlyFileKeepsIt)
{
    const std::string file = Path("read-only.sf");
    const std::string oldProfile = "[SYS]\r\nmm=1111\r\n";
    PutFile(file, oldProfile);
    // Renaming a new file over an old one needs write permission on the folder, not on the file.
    // What keeps a read-only file is therefore the question asked through Access, and that is the
    // call refused here.
    RefusingCalls calls(RefusingCalls::Call::WriteAccess, file);

    EXPECT_EQ(ReasonOf(SaveProfile(file, FakeForm::FreshWindow(), calls)), "Permission denied");
    // Shows that the save did ask, and that the failure above came from that answer.
    EXPECT_EQ(calls.refused, 1);
    EXPECT_EQ(FileBytes(file), oldProfile);
    EXPECT_EQ(FilesIn(folder_), 1) << "temporary file left";
}

TEST_F(IniFileOnPosix, ValueAlreadyHeldLeavesFileUntouched)
{
    const std::string file = Path("blanks.ini");
    std::filesystem::copy_file(Fixture("ini/blanks.ini"), file);
    // The inode number tells a file left alone from one replaced by an equal copy, which the bytes
    // can't.
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);

    // The text is just what stands after the "=" in the fixture, blanks included. Section and key
    // are found in another case, and that difference alone is no reason to write.
    EXPECT_EQ(WriteIniString(file, "sys", "MM", "   9517   "), std::nullopt);
    // An empty value for a key that is already empty is no change either.
    EXPECT_EQ(WriteIniString(file, "SYS", "gkh1", ""), std::nullopt);

    struct stat after {};
    ASSERT_EQ(::stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(FileBytes(file), FileBytes(Fixture("ini/blanks.ini")));
}

TEST_F(IniFileOnPosix, ReplacedFileKeepsPermissionBits)
{
    const std::string file = Path("p.ini");
    PutFile(file, "[A]\r\nk=1\r\n");
    // Tighter than what a new file gets under a common umask, so a replacement made with default
    // bits would show.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    ASSERT_EQ(WriteIniString(file, "A", "k", "2"), std::nullopt);

    EXPECT_EQ(std::filesystem::status(file).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Makes sure that the value was really written, as a write that did nothing would keep the
    // bits too.
    EXPECT_EQ(FileBytes(file), "[A]\r\nk=2\r\n");
}

} // namespace
