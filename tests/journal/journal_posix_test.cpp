// The journal on a POSIX system: the permission bits of its folders and
// files whatever the umask, a full disk and a read-only folder through the
// file calls, processes that record and prune at once, and the folder and
// settings file that the environment names.
#include "file_calls.h"
#include "journal.h"

#include "journal_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kv73;
using namespace journal_test;

namespace {

namespace fs = std::filesystem;

// The mask keeps the set-id and sticky bits beside the nine permission bits, so a comparison with
// 0700 also fails when one of those is set. stat follows a symbolic link, so a link would show its
// target's mode.
mode_t ModeOf(const fs::path& path)
{
    // Zeroed, so that a failed stat, which EXPECT_EQ reports without leaving the function, gives
    // mode 0 and not leftover bytes.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Makes every call but those `fails` picks, which fail with its errno. Notes
// the mode of every file and folder made, and the file each descriptor is.
class RefusingCalls : public FileCalls {
public:
    // Which call on which file fails, and how; 0 lets the call be made.
    std::function<int(const std::string& call, const std::string& file)> fails = [](auto&, auto&) { return 0; };
    // Bytes a write that fails with ENOSPC still writes first, as a disk that fills up part-way does.
    std::size_t writtenBeforeFull = 0;
    // The modes as the caller asked for them, before the umask takes bits away. Open adds one for
    // a successful call with O_CREAT, even where the file was there already; Mkdir adds one before
    // its call, whatever comes of it.
    std::vector<mode_t> madeModes;

    int Open(const char* path, int flags, mode_t mode) override
    {
        // O_CREAT splits this call into two names, so a test can refuse the making of files and
        // still let existing ones be opened without that flag.
        if (Refuse(flags & O_CREAT ? "create" : "open", path))
            return -1;
        const int fd = FileCalls::Open(path, flags, mode);
        if (fd >= 0 && (flags & O_CREAT))
            madeModes.push_back(mode);
        // The system hands out a closed descriptor's number again. Each successful open overwrites
        // the entry, so the name stays right without following the closes.
        if (fd >= 0)
            files_[fd] = fs::path(path).filename().string();
        return fd;
    }
    int Mkdir(const char* path, mode_t mode) override
    {
        if (Refuse("mkdir", path))
            return -1;
        madeModes.push_back(mode);
        return FileCalls::Mkdir(path, mode);
    }
    ssize_t Write(int fd, const void* data, std::size_t size) override
    {
        if (const int error = fails("write", files_[fd])) {
            // A write longer than the limit puts down just that part and returns the short count,
            // and the limit drops to 0, so the next write for the rest fails. With a limit of 100
            // and 250 bytes to write, the first call returns 100 and the second -1. A write no
            // longer than the limit fails at once.
            if (error == ENOSPC && writtenBeforeFull > 0 && size > writtenBeforeFull) {
                const std::size_t part = writtenBeforeFull;
                writtenBeforeFull = 0;
                return FileCalls::Write(fd, data, part);
            }
            errno = error;
            return -1;
        }
        return FileCalls::Write(fd, data, size);
    }
    int Fsync(int fd) override { return Refuse("fsync", files_[fd]) ? -1 : FileCalls::Fsync(fd); }
    int Rename(const char* from, const char* to) override
    {
        // Judged by the target's name: moving a temporary file onto the index is the call "rename"
        // on "index.tsv".
        return Refuse("rename", fs::path(to).filename().string()) ? -1 : FileCalls::Rename(from, to);
    }

private:
    bool Refuse(const std::string& call, const std::string& file)
    {
        const int error = fails(call, fs::path(file).filename().string());
        // The caller finds the reason for a -1 here, as after a real system call. When the call is
        // let through, this clears errno before the real one is made.
        errno = error;
        return error != 0;
    }

    // Write and Fsync are given no path, so they look up here which file they are asked about.
    std::map<int, std::string> files_;
};

bool IsRecordFile(const std::string& file)
{
    return IsRecordFileName(file);
}

class JournalOnPosix : public JournalTest {
protected:
    // What stands in the folder: every file's name and bytes.
    std::map<std::string, std::string> Contents() const
    {
        // Two of these maps compared show a file left over, gone or changed by a single byte. The
        // map also sorts the names, since a directory iterator promises no order.
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            files[entry.path().filename().string()] = FileBytes(entry.path());
        return files;
    }
};

TEST_F(JournalOnPosix, FoldersAre0700AndFiles0600WhateverTheUmask)
{
    // The last mask takes even the owner's write bit: 0700 & ~0277 is 0500, and 0600 & ~0277 is
    // 0400. The mode given when a file or folder is made is therefore not enough to reach the
    // modes expected below.
    for (const mode_t mask : {0000, 0022, 0077, 0277}) {
        SCOPED_TRACE(mask);
        // Folders made under the earlier mask would keep their modes, so each round starts without
        // them.
        fs::remove_all(scratch_.File("state"));
        const mode_t old = ::umask(mask);
        Journal journal(folder_);
        const Recorded recorded = journal.Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35));
        // The cutoff lies nine days after the first record, so Prune removes that record and has
        // to replace the index. The next record goes into the new index, and the mode check below
        // covers that one too.
        const Removal removal = journal.Prune(1, Moment() + days(10));
        ASSERT_EQ(
            journal.Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment() + days(20)))
                .failure,
            std::nullopt);
        ::umask(old);
        ASSERT_EQ(recorded.failure, std::nullopt);
        ASSERT_EQ(removal.failure, std::nullopt);
        EXPECT_EQ(removal.removed, 1u);

        EXPECT_EQ(ModeOf(scratch_.File("state")), 0700u);
        EXPECT_EQ(ModeOf(folder_), 0700u);
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            EXPECT_EQ(ModeOf(entry.path()), 0600u) << entry.path();
    }
}

TEST_F(JournalOnPosix, AFolderOrIndexThatOthersMayReadIsNarrowed)
{
    // The folder and index are there before the journal is, and chmod sets their wide modes
    // exactly, whatever umask the test runs under.
    fs::create_directories(folder_);
    ::chmod(folder_.c_str(), 0755);
    PutFile(InJournal("index.tsv"), "");
    ::chmod(InJournal("index.tsv").c_str(), 0644);

    Journal journal(folder_);
    ASSERT_EQ(journal.Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35)).failure,
              std::nullopt);
    EXPECT_EQ(ModeOf(folder_), 0700u);
    EXPECT_EQ(ModeOf(InJournal("index.tsv")), 0600u);
}

// Not even for an instant: every file is made with 0600, every folder with
// 0700, none made wider and narrowed later.
TEST_F(JournalOnPosix, NothingIsMadeWithMoreThanTheUsersOwnAccess)
{
    // With `fails` left at its default, no call is refused and this object just notes the modes.
    RefusingCalls calls;
    Journal journal(folder_, calls);
    ASSERT_EQ(journal.Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35)).failure,
              std::nullopt);
    ASSERT_EQ(journal.PurgeAll().failure, std::nullopt);
    ASSERT_EQ(journal.Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28)).failure, std::nullopt);
    EXPECT_GE(calls.madeModes.size(), 6u) << "two folders, the lock, index, two records and a new index";
    // This looks at the mode asked for. A wide mode that the umask or a later chmod narrows still
    // fails here, while ModeOf would see nothing wrong afterwards.
    for (const mode_t mode : calls.madeModes)
        EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
}

// A full disk or a failing one, at each step of a record: a clear failure,
// no file of the record left, the index and the earlier record as they were,
// and the next record whole.
TEST_F(JournalOnPosix, ARecordThatCannotBeWrittenLeavesNothingHalfWritten)
{
    // Each case refuses one step and expects the failure code its errno stands for: ENOSPC gives
    // NoSpace, EIO System and EACCES AccessDenied. The cases with 100 and 40 bytes leave part of a
    // record file or of an index line on the disk first, which the journal then has to take back.
    const struct {
        std::string call;
        std::string file; // "record" for the record's profile file
        int error;
        std::size_t writtenBeforeFull;
        FailureCode code;
    } cases[] = {
        {"create", "record", ENOSPC, 0, FailureCode::NoSpace},
        {"write", "record", ENOSPC, 0, FailureCode::NoSpace},
        {"write", "record", ENOSPC, 100, FailureCode::NoSpace},
        {"fsync", "record", EIO, 0, FailureCode::System},
        {"write", "index.tsv", ENOSPC, 0, FailureCode::NoSpace},
        {"write", "index.tsv", ENOSPC, 40, FailureCode::NoSpace},
        {"fsync", "index.tsv", EIO, 0, FailureCode::System},
        {"open", "index.tsv", EACCES, 0, FailureCode::AccessDenied},
        {"open", ".lock", EACCES, 0, FailureCode::AccessDenied},
    };
    // The two times differ by an hour, so the two record files have different names and the
    // refusal below can spare the earlier one.
    const JournalRecord earlier = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment());
    const JournalRecord refused = SampleRecord(JournalDirection::Download, JournalResult::Partial, 17,
                                               Moment() + hours(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call + " " + c.file);
        fs::remove_all(folder_);
        ASSERT_EQ(Journal(folder_).Record(earlier).failure, std::nullopt);
        const std::map<std::string, std::string> before = Contents();

        RefusingCalls calls;
        // "record" picks a record file other than the earlier record's, which has the name for
        // Moment() with count 0. Any other name in the table has to match exactly.
        calls.fails = [&](const std::string& call, const std::string& file) {
            const bool named = c.file == "record" ? IsRecordFile(file) && file != RecordFileName(Moment(), 0)
                                                  : file == c.file;
            return call == c.call && named ? c.error : 0;
        };
        // Write sets the limit to 0 once it is used, so it is set anew for each case.
        calls.writtenBeforeFull = c.writtenBeforeFull;
        const Recorded recorded = Journal(folder_, calls).Record(refused);
        ASSERT_TRUE(recorded.failure);
        EXPECT_EQ(recorded.failure->code, c.code) << FailureText(*recorded.failure);
        EXPECT_TRUE(recorded.file.empty());
        // Holds for the index byte by byte, so a partly appended line must be cut off again, and a
        // partly written record file must be gone.
        EXPECT_EQ(Contents(), before);

        Journal journal(folder_);
        EXPECT_EQ(journal.List().entries.size(), 1u);
        // The same record goes in once the real calls are back: the failure left behind neither a
        // held lock nor a torn line, which would show up in `skipped`.
        ASSERT_EQ(journal.Record(refused).failure, std::nullopt);
        const JournalListing listing = journal.List();
        EXPECT_TRUE(listing.skipped.empty());
        EXPECT_EQ(listing.entries.size(), 2u);
    }
}

// A folder that takes no new file or folder: the failure says so, nothing
// is made, and what was recorded before still lists.
TEST_F(JournalOnPosix, AReadOnlyFolderIsAClearFailureAndTheJournalStillLists)
{
    const JournalRecord earlier = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28);
    ASSERT_EQ(Journal(folder_).Record(earlier).failure, std::nullopt);
    const std::map<std::string, std::string> before = Contents();
    for (const int error : {EROFS, EACCES}) {
        SCOPED_TRACE(error);
        RefusingCalls calls;
        // Refuses what would make something new. Opening, reading and locking files that exist
        // still work when done without O_CREAT, which is why List must succeed through these same
        // calls.
        calls.fails = [&](const std::string& call, const std::string&) {
            return call == "create" || call == "mkdir" ? error : 0;
        };
        Journal journal(folder_, calls);
        const Recorded recorded = journal.Record(
            SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment() + hours(1)));
        ASSERT_TRUE(recorded.failure);
        EXPECT_EQ(recorded.failure->code, error == EROFS ? FailureCode::ReadOnly : FailureCode::AccessDenied);
        EXPECT_EQ(Contents(), before);

        const JournalListing listing = journal.List();
        EXPECT_EQ(listing.failure, std::nullopt);
        EXPECT_EQ(listing.entries.size(), 1u);
        // A purge needs a new index file, so it has to fail here before it removes any record.
        EXPECT_TRUE(journal.PurgeAll().failure);
        EXPECT_EQ(Contents(), before);
    }

    // Neither "elsewhere" nor the journal folder in it exists. The failure names the first folder
    // that could not be made, "elsewhere", and not the journal folder that was asked for.
    RefusingCalls noFolder;
    noFolder.fails = [](const std::string& call, const std::string&) { return call == "mkdir" ? EROFS : 0; };
    const Recorded recorded = Journal(scratch_.File("elsewhere/journal"), noFolder).Record(earlier);
    ASSERT_TRUE(recorded.failure);
    EXPECT_EQ(recorded.failure->code, FailureCode::ReadOnly);
    EXPECT_EQ(recorded.failure->subject, scratch_.File("elsewhere"));
    EXPECT_FALSE(fs::exists(scratch_.File("elsewhere")));
}

TEST_F(JournalOnPosix, APurgeThatCannotWriteTheNewIndexRemovesNothing)
{
    Journal journal(folder_);
    // The records are 0, 100 and 200 days old, so a keep time of 50 days removes two of them.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            journal
                .Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment() - days(100 * i)))
                .failure,
            std::nullopt);
    const std::map<std::string, std::string> before = Contents();
    // The four steps of replacing the index, in the order they are taken: make .index.tmp, write
    // it, flush it, move it onto index.tsv.
    for (const std::string call : {"create", "write", "fsync", "rename"}) {
        SCOPED_TRACE(call);
        RefusingCalls calls;
        // The first three calls are seen with the temporary file's name, but a rename with its
        // target's, hence the second condition.
        calls.fails = [&](const std::string& made, const std::string& file) {
            return made == call && (file == ".index.tmp" || (call == "rename" && file == "index.tsv")) ? ENOSPC : 0;
        };
        const Removal removal = Journal(folder_, calls).Prune(50, Moment());
        ASSERT_TRUE(removal.failure);
        EXPECT_EQ(removal.failure->code, FailureCode::NoSpace);
        EXPECT_EQ(removal.removed, 0u);
        // No record file may go before the new index is in place, or the old index would name
        // files that are gone. The temporary file must not stay behind either.
        EXPECT_EQ(Contents(), before);
    }
    EXPECT_EQ(journal.Prune(50, Moment()).removed, 2u);
}

// The window and kv73ctl are separate processes that each lock the journal.
TEST_F(JournalOnPosix, ProcessesThatRecordAndPruneAtOnceLoseNoLine)
{
    constexpr int children = 3;
    constexpr int each = 20;
    // A record past the keep time gives the pruning child something to remove, so the index is
    // replaced while the other children append to it.
    ASSERT_EQ(Journal(folder_)
                  .Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment() - days(400)))
                  .failure,
              std::nullopt);
    std::vector<pid_t> pids;
    for (int child = 0; child < children; ++child) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child makes its own Journal after the fork and leaves through _exit, so it runs
        // neither the rest of the tests nor the fixture's clean-up of the folder the others still
        // use.
        if (pid == 0) {
            Journal journal(folder_);
            int failed = 0;
            for (int i = 0; i < each; ++i) {
                JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35);
                r.port = std::to_string(child) + "-" + std::to_string(i);
                // The count becomes the exit status, which keeps just eight bits. Child 0 can
                // reach 40 failures, 20 records and 20 prunes, so the count cannot wrap round to
                // 0.
                failed += journal.Record(r).failure ? 1 : 0;
                if (child == 0)
                    failed += journal.Prune(180, Moment()).failure ? 1 : 0;
            }
            ::_exit(failed);
        }
        pids.push_back(pid);
    }
    for (const pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child ended by a signal has no exit status, so WIFEXITED is asked first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }

    const JournalListing listing = Journal(folder_).List();
    EXPECT_TRUE(listing.skipped.empty());
    std::set<std::string> ports;
    for (const JournalEntry& entry : listing.entries)
        ports.insert(entry.record.port);
    // 3 x 20 different ports show that no record was lost. The same number of entries shows that
    // none is there twice and that the 400-day-old one is gone.
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(children * each));
    EXPECT_EQ(listing.entries.size(), static_cast<std::size_t>(children * each));
}

TEST(JournalPlaces, TheEnvironmentNamesTheJournalFolderAndTheSettingsFile)
{
    // A variable that is empty or holds a relative path counts as not set, and the place under
    // HOME is used. The last case shows that a slash at the end is not doubled and that UTF-8
    // bytes pass through unchanged.
    const struct {
        std::map<std::string, std::string> variables;
        std::string folder, settings;
    } cases[] = {
        {{{"HOME", "/home/kari"}},
         "/home/kari/.local/state/kv73config/journal",
         "/home/kari/.config/kv73config/kv73config.ini"},
        {{{"HOME", "/home/kari"}, {"XDG_STATE_HOME", "/srv/state"}, {"XDG_CONFIG_HOME", "/srv/config"}},
         "/srv/state/kv73config/journal",
         "/srv/config/kv73config/kv73config.ini"},
        // Relative paths are ignored, as the XDG rules say.
        {{{"HOME", "/home/kari"}, {"XDG_STATE_HOME", "state"}, {"XDG_CONFIG_HOME", "./config"}},
         "/home/kari/.local/state/kv73config/journal",
         "/home/kari/.config/kv73config/kv73config.ini"},
        {{{"HOME", "/home/kari"}, {"XDG_STATE_HOME", ""}, {"XDG_CONFIG_HOME", ""}},
         "/home/kari/.local/state/kv73config/journal",
         "/home/kari/.config/kv73config/kv73config.ini"},
        {{{"HOME", "/home/Bj\xC3\xB8rn"}, {"XDG_STATE_HOME", "/home/Bj\xC3\xB8rn/st\xC3\xA5te/"}},
         "/home/Bj\xC3\xB8rn/st\xC3\xA5te/kv73config/journal",
         "/home/Bj\xC3\xB8rn/.config/kv73config/kv73config.ini"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        // Keeps a variable that is not set (nullopt) apart from one set to an empty text, so the
        // cases with "" test the second.
        const Environment environment = [&](const char* name) -> std::optional<std::string> {
            const auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        };
        const Place folder = DefaultJournalFolder(environment);
        EXPECT_EQ(folder.failure, std::nullopt);
        EXPECT_EQ(folder.path, c.folder);
        const Place settings = DefaultSettingsFile(environment);
        EXPECT_EQ(settings.failure, std::nullopt);
        EXPECT_EQ(settings.path, c.settings);
    }

    // Without HOME, the system's list of users gives the home folder.
    const Place fromUsers = DefaultJournalFolder([](const char*) { return std::optional<std::string>(); });
    // The user running the test may have no entry in that list, so a failure is accepted. The home
    // folder differs between machines, so just the start and the end of the path are checked.
    if (!fromUsers.failure) {
        EXPECT_TRUE(fromUsers.path.starts_with('/'));
        EXPECT_TRUE(fromUsers.path.ends_with("/.local/state/kv73config/journal"));
    }
}

} // namespace
