// The journal on Windows: a full disk and a folder that takes no new file
// through the file calls, a folder with Norwegian letters in its name, and
// the folder and settings file under the local application data folder.
#include "file_calls.h"
#include "journal.h"
#include "win_text.h"

#include "journal_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

using namespace kv73;
using namespace journal_test;

namespace {

namespace fs = std::filesystem;

// Makes every call but those named in `failures` by "<call> <file name>",
// where "record" stands for any record's file, which fail with the error
// code given there.
class RefusingCalls : public FileCalls {
public:
    // An empty map refuses nothing, and a key must match exactly, as in "write index.tsv". The
    // value becomes the thread's last error when the call is refused.
    std::map<std::string, DWORD> failures;

    HANDLE Create(const wchar_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags) override
    {
        // OPEN_ALWAYS counts as "create" even when the file already exists, so "create index.tsv"
        // also refuses an index that an earlier record made. Other dispositions count as "open",
        // which lets a test block new files and still allow reading.
        const bool makes = disposition == CREATE_NEW || disposition == OPEN_ALWAYS;
        if (Fails(makes ? "create" : "open", Name(path)))
            return INVALID_HANDLE_VALUE;
        const HANDLE file = FileCalls::Create(path, access, share, disposition, flags);
        // Write and Flush receive only a handle, so the name has to be kept here for their
        // lookups. A handle value that Windows reuses after a close gets its new name at the next
        // Create.
        files_[file] = Name(path);
        return file;
    }
    BOOL Write(HANDLE file, const void* data, DWORD size, DWORD* done) override
    {
        // A refused write stops before the real call, so no bytes reach the file.
        return Fails("write", files_[file]) ? FALSE : FileCalls::Write(file, data, size, done);
    }
    BOOL Flush(HANDLE file) override { return Fails("flush", files_[file]) ? FALSE : FileCalls::Flush(file); }
    BOOL Move(const wchar_t* from, const wchar_t* to, DWORD flags) override
    {
        // The target names the move: replacing the index with its temporary file is "move
        // index.tsv", not "move .index.tmp".
        return Fails("move", Name(to)) ? FALSE : FileCalls::Move(from, to, flags);
    }
    BOOL CreateFolder(const wchar_t* path) override
    {
        return Fails("mkdir", Name(path)) ? FALSE : FileCalls::CreateFolder(path);
    }

private:
    // Sets the last error only on a match, just before the caller returns its failure value, so
    // code that asks GetLastError finds the chosen error.
    bool Fails(const std::string& call, const std::string& file)
    {
        const auto found = failures.find(call + " " + file);
        if (found == failures.end())
            return false;
        ::SetLastError(found->second);
        return true;
    }

    // Only the last part of the path counts, and it is turned into UTF-8 to match the keys. The
    // record file named for Moment() and 0 keeps its own name, so a refusal of "record" hits the
    // later record of a test and spares the one made first at Moment().
    static std::string Name(const wchar_t* path)
    {
        const std::string name = Utf8FromUtf16(fs::path(path).filename().wstring());
        return IsRecordFileName(name) && name != RecordFileName(Moment(), 0) ? "record" : name;
    }

    std::map<HANDLE, std::string> files_;
};

class JournalOnWindows : public JournalTest {
protected:
    // Maps file names to their bytes, so comparing two results shows a file added, removed or
    // changed. The folder must exist, since the directory iterator throws otherwise.
    std::map<std::string, std::string> Contents() const
    {
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            files[entry.path().filename().string()] = FileBytes(entry.path());
        return files;
    }
};

TEST_F(JournalOnWindows, ARecordThatCannotBeWrittenLeavesNothingHalfWritten)
{
    // Both disk-full errors must come out as NoSpace, while a write fault comes out as the general
    // System code.
    const struct {
        std::string call;
        DWORD error;
        FailureCode code;
    } cases[] = {
        {"create record", ERROR_DISK_FULL, FailureCode::NoSpace},
        {"write record", ERROR_DISK_FULL, FailureCode::NoSpace},
        {"flush record", ERROR_WRITE_FAULT, FailureCode::System},
        {"write index.tsv", ERROR_HANDLE_DISK_FULL, FailureCode::NoSpace},
        {"flush index.tsv", ERROR_WRITE_FAULT, FailureCode::System},
        {"create index.tsv", ERROR_SHARING_VIOLATION, FailureCode::InUse},
        {"create .lock", ERROR_ACCESS_DENIED, FailureCode::AccessDenied},
    };
    // Dated exactly Moment(), which keeps its file outside the name "record"; the refused one is
    // an hour later and falls under it.
    const JournalRecord earlier = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment());
    const JournalRecord refused = SampleRecord(JournalDirection::Download, JournalResult::Partial, 17,
                                               Moment() + hours(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // Starts again from nothing, so what one case leaves behind cannot affect the next.
        fs::remove_all(folder_);
        ASSERT_EQ(Journal(folder_).Record(earlier).failure, std::nullopt);
        const std::map<std::string, std::string> before = Contents();

        RefusingCalls calls;
        calls.failures[c.call] = c.error;
        const Recorded recorded = Journal(folder_, calls).Record(refused);
        ASSERT_TRUE(recorded.failure);
        EXPECT_EQ(recorded.failure->code, c.code) << FailureText(*recorded.failure);
        // The refused record's file must be gone even when it was the index that failed, and the
        // index must hold its former bytes.
        EXPECT_EQ(Contents(), before);

        // A new journal on the real calls then takes the same record, and the empty skipped list
        // shows that no broken entry was left in between.
        Journal journal(folder_);
        EXPECT_EQ(journal.List().entries.size(), 1u);
        ASSERT_EQ(journal.Record(refused).failure, std::nullopt);
        EXPECT_TRUE(journal.List().skipped.empty());
        EXPECT_EQ(journal.List().entries.size(), 2u);
    }
}

TEST_F(JournalOnWindows, AFolderThatTakesNoNewFileIsAClearFailureAndTheJournalStillLists)
{
    ASSERT_EQ(Journal(folder_).Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28)).failure,
              std::nullopt);
    const std::map<std::string, std::string> before = Contents();
    RefusingCalls calls;
    // Only creating is refused here. Listing still finds the one record, while recording and
    // purging both fail.
    calls.failures = {{"create record", ERROR_ACCESS_DENIED},
                      {"create .lock", ERROR_ACCESS_DENIED},
                      {"create .index.tmp", ERROR_ACCESS_DENIED}};
    Journal journal(folder_, calls);
    const Recorded recorded = journal.Record(
        SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment() + hours(1)));
    ASSERT_TRUE(recorded.failure);
    EXPECT_EQ(recorded.failure->code, FailureCode::AccessDenied);
    EXPECT_EQ(journal.List().entries.size(), 1u);
    EXPECT_TRUE(journal.PurgeAll().failure);
    EXPECT_EQ(Contents(), before);

    RefusingCalls noFolder;
    noFolder.failures = {{"mkdir state", ERROR_WRITE_PROTECT}};
    const std::string elsewhere = scratch_.File("state");
    // With the folder gone, the journal has to make it again and so meets the refused "mkdir
    // state".
    fs::remove_all(elsewhere);
    const Recorded made =
        Journal(folder_, noFolder).Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28));
    ASSERT_TRUE(made.failure);
    EXPECT_EQ(made.failure->code, FailureCode::ReadOnly);
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST_F(JournalOnWindows, APurgeThatCannotReplaceTheIndexRemovesNothing)
{
    Journal journal(folder_);
    // The records lie 0, 100 and 200 days before Moment(), so a prune at 50 keeps the first and
    // removes the other two.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(
            journal
                .Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment() - days(100 * i)))
                .failure,
            std::nullopt);
    const std::map<std::string, std::string> before = Contents();
    // These are the steps that put a new index in place: write the temporary file, flush it, move
    // it over the old one. A failure at any of them must leave the records and also clear away the
    // temporary file.
    for (const std::string call : {"write .index.tmp", "flush .index.tmp", "move index.tsv"}) {
        SCOPED_TRACE(call);
        RefusingCalls calls;
        calls.failures[call] = ERROR_DISK_FULL;
        const Removal removal = Journal(folder_, calls).Prune(50, Moment());
        ASSERT_TRUE(removal.failure);
        EXPECT_EQ(removal.failure->code, FailureCode::NoSpace);
        EXPECT_EQ(Contents(), before);
    }
    // The same prune without refusals removes two, which shows that the failures above came from
    // the refused calls and not from having nothing to remove.
    EXPECT_EQ(journal.Prune(50, Moment()).removed, 2u);
}

TEST_F(JournalOnWindows, AFolderWithNorwegianLettersHoldsTheJournal)
{
    // The escapes are the UTF-8 bytes of "Bjørn ÆØÅ", so the test does not depend on the encoding
    // of this source file.
    const std::string folder = scratch_.File("Bj\xC3\xB8rn \xC3\x86\xC3\x98\xC3\x85") + "\\journal";
    Journal journal(folder);
    const JournalRecord record = SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28);
    const Recorded recorded = journal.Record(record);
    ASSERT_EQ(recorded.failure, std::nullopt) << FailureText(*recorded.failure);
    // A path built straight from the narrow string would be read in the system's code page, so the
    // UTF-8 name is converted first.
    EXPECT_TRUE(fs::exists(fs::path(Utf16FromUtf8(recorded.file))));
    const JournalListing listing = journal.List();
    ASSERT_EQ(listing.entries.size(), 1u);
    EXPECT_EQ(journal.ReadSettings(listing.entries[0]).settings, record.settings);
    EXPECT_EQ(journal.PurgeAll().removed, 1u);
}

TEST(JournalPlaces, TheLocalApplicationDataFolderHoldsTheJournalAndTheSettingsFile)
{
    const auto with = [](std::optional<std::string> localAppData) {
        return [localAppData](const char* name) {
            return std::string_view(name) == "LOCALAPPDATA" ? localAppData : std::nullopt;
        };
    };
    const std::string local = "C:\\Users\\Bj\xC3\xB8rn\\AppData\\Local";
    EXPECT_EQ(DefaultJournalFolder(with(local)).path, local + "\\KV73\\journal");
    EXPECT_EQ(DefaultSettingsFile(with(local)).path, local + "\\KV73\\kv73config.ini");
    // A trailing backslash in the variable must not be doubled in the result.
    EXPECT_EQ(DefaultJournalFolder(with(local + "\\")).path, local + "\\KV73\\journal");

    // Without the variable, or with no absolute path in it, Windows says where.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("AppData")}) {
        const Place folder = DefaultJournalFolder(with(value));
        ASSERT_EQ(folder.failure, std::nullopt);
        // The real folder differs between machines, so only its shape is checked: in "C:\Users"
        // the two characters after the drive letter are ":\".
        EXPECT_EQ(folder.path.substr(1, 2), ":\\") << folder.path;
        EXPECT_TRUE(folder.path.ends_with("\\KV73\\journal")) << folder.path;
    }
}

} // namespace
