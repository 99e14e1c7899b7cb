// The journal in a folder, on any system: records written and listed back
// whole, a torn or damaged index line, records of one millisecond and of
// several writers at once, retention and purge, and the keep time setting.
#include "journal.h"

#include "journal_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kv73;
using namespace journal_test;

namespace {

namespace fs = std::filesystem;

// Keeps the listing's order, so a comparison with the expected records tests the order as well.
std::vector<JournalRecord> Records(const JournalListing& listing)
{
    std::vector<JournalRecord> records;
    for (const JournalEntry& entry : listing.entries)
        records.push_back(entry.record);
    return records;
}

// The names of the record files in the folder, sorted.
std::vector<std::string> RecordFiles(const std::string& folder)
{
    // Leaves out the index, the lock and any other file. A directory iterator promises no order,
    // so the names are sorted, which also puts them in time order.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (IsRecordFileName(name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(JournalTest, ARecordOfEachKindIsListedBackWithEveryFieldAndItsSettings)
{
    // Each record is a second later than the one before, so the listing, which is in time order,
    // has to match this order index by index.
    std::vector<JournalRecord> records = {
        SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment()),
        SampleRecord(JournalDirection::Download, JournalResult::Partial, 12, Moment() + seconds(1)),
        SampleRecord(JournalDirection::Download, JournalResult::Stopped, 3, Moment() + seconds(2)),
        SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment() + seconds(3)),
        SampleRecord(JournalDirection::Upload, JournalResult::Partial, 9, Moment() + seconds(4)),
        SampleRecord(JournalDirection::Verify, JournalResult::Success, 28, Moment() + seconds(5)),
        SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28, Moment() + seconds(6)),
    };
    // Ports, names and labels a line format could trip over.
    for (std::size_t i = 0; i < AwkwardTexts().size(); ++i) {
        // Starts a minute after the first record, past the seven above, so these follow them in
        // the listing too.
        JournalRecord r = SampleRecord(JournalDirection::Verify, JournalResult::Differs, 28, Moment() + minutes(1 + i));
        r.port = r.profileName = AwkwardTexts()[i];
        // The device takes the next text in the list, so a port and a device that changed places
        // would show.
        r.device = AwkwardTexts()[(i + 1) % AwkwardTexts().size()];
        r.differing = {"Passord", AwkwardTexts()[i] + "!"};
        r.settings += AwkwardTexts()[i];
        records.push_back(r);
    }

    Journal journal(folder_);
    std::vector<std::string> files;
    for (const JournalRecord& record : records) {
        const Recorded recorded = journal.Record(record);
        // The message after << is built just when the check fails, so the failure is there to be
        // read.
        ASSERT_EQ(recorded.failure, std::nullopt) << FailureText(*recorded.failure);
        EXPECT_EQ(FileBytes(recorded.file), record.settings);
        files.push_back(fs::path(recorded.file).filename().string());
    }

    const JournalListing listing = journal.List();
    EXPECT_EQ(listing.failure, std::nullopt);
    EXPECT_TRUE(listing.skipped.empty());
    ASSERT_EQ(listing.entries.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(records[i]));
        const JournalEntry& entry = listing.entries[i];
        EXPECT_EQ(entry.record, WithoutSettings(records[i]));
        // Record returns the file's whole path, while the index keeps the bare name; RecordFile
        // puts the folder back in front.
        EXPECT_EQ(entry.file, files[i]);
        EXPECT_EQ(FileBytes(journal.RecordFile(entry)), records[i].settings);
        EXPECT_EQ(entry.digest, SettingsDigest(records[i].settings));
        // ReadSettings checks the bytes against the entry's digest before it hands them out, so
        // this covers more than the plain read above.
        const SettingsRead settings = journal.ReadSettings(entry);
        EXPECT_EQ(settings.failure, std::nullopt);
        EXPECT_EQ(settings.settings, records[i].settings);
    }
}

// "Laste inn profil" on a record's file brings back the window's settings.
TEST_F(JournalTest, ARecordsFileLoadsAsTheProfileItWasMadeFrom)
{
    FakeForm form = FakeForm::FreshWindow();
    form.SetText("edt_own", "+4740000000");
    // The escapes are single-byte codes of Norwegian letters and not UTF-8, so the bytes must pass
    // through the record's file unchanged.
    form.SetText("edt_r1", "SOS fra Bj\xF8rg p\xE5 Sk\xE6rs\xF8y");
    form.SetText("edt_wdt1", "Ingen bevegelse");
    JournalRecord record = SampleRecord(JournalDirection::Download, JournalResult::Success, 35);
    // The record's settings are the bytes a profile is made of, and Record writes them to the file
    // as they are. That is why LoadProfile can read a record's file directly.
    record.settings = ProfileBytes(form).value;

    Journal journal(folder_);
    const Recorded recorded = journal.Record(record);
    ASSERT_EQ(recorded.failure, std::nullopt);
    // Starts without the texts set above, so what is compared below has come from the file.
    FakeForm loaded;
    LoadProfile(recorded.file, loaded);
    // Goes through the table of keys, so a key added to the profile is covered without a change
    // here.
    for (const ProfileKey& key : ProfileKeys)
        EXPECT_EQ(loaded.Text(key.control), form.Text(key.control)) << key.control;
}

TEST_F(JournalTest, ListingIsInTimeOrderAndRecordsOfOneMillisecondKeepTheirOwnFiles)
{
    Journal journal(folder_);
    // Out of order on purpose: unit0 is the latest, unit4 the earliest, and unit1 to unit3 share
    // one millisecond.
    const JournalInstant times[] = {Moment() + hours(2), Moment(), Moment(), Moment(), Moment() - hours(5)};
    std::vector<JournalRecord> recorded;
    for (std::size_t i = 0; i < std::size(times); ++i) {
        JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35, times[i]);
        r.port = "unit" + std::to_string(i);
        r.settings += std::to_string(i);
        ASSERT_EQ(journal.Record(r).failure, std::nullopt);
        recorded.push_back(r);
    }

    const JournalListing listing = journal.List();
    const std::vector<std::string> ports = [&] {
        std::vector<std::string> p;
        for (const JournalEntry& entry : listing.entries)
            p.push_back(entry.record.port);
        return p;
    }();
    // Equal times keep the order in which they were recorded, so unit1, unit2 and unit3 stand in
    // that order between the earliest and the latest.
    EXPECT_EQ(ports, (std::vector<std::string>{"unit4", "unit1", "unit2", "unit3", "unit0"}));
    // The count in the name starts at 0 for each time and rises when the name is taken, here to 2
    // for the third record of Moment().
    EXPECT_EQ(RecordFiles(folder_), (std::vector<std::string>{RecordFileName(times[4], 0), RecordFileName(Moment(), 0),
                                                              RecordFileName(Moment(), 1), RecordFileName(Moment(), 2),
                                                              RecordFileName(times[0], 0)}));
    // The port's last digit is the index into `recorded`, which works for up to ten records. Each
    // entry must lead to its own settings, also where three files differ just in their count.
    for (const JournalEntry& entry : listing.entries)
        EXPECT_EQ(journal.ReadSettings(entry).settings, recorded[entry.record.port.back() - '0'].settings);
}

TEST_F(JournalTest, NoFolderIsAnEmptyJournalAndNothingIsMadeByReadingOrPurging)
{
    Journal journal(folder_);
    const JournalListing listing = journal.List();
    EXPECT_EQ(listing.failure, std::nullopt);
    EXPECT_TRUE(listing.entries.empty());
    EXPECT_TRUE(listing.skipped.empty());

    const Removal removal = journal.PurgeAll();
    EXPECT_EQ(removal.failure, std::nullopt);
    EXPECT_EQ(removal.removed, 0u);
    EXPECT_EQ(journal.Prune(180, Moment()).failure, std::nullopt);
    // Not even the folder for a lock file may appear when there is nothing to read or remove.
    EXPECT_FALSE(fs::exists(folder_));
}

// A crash while the last line was appended leaves it without its line feed.
TEST_F(JournalTest, ATornLastLineIsSkippedAndReportedAndTheNextRecordStartsAFreshLine)
{
    Journal journal(folder_);
    const JournalRecord first = SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment());
    const JournalRecord second = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28,
                                              Moment() + hours(1));
    ASSERT_EQ(journal.Record(first).failure, std::nullopt);
    ASSERT_EQ(journal.Record(second).failure, std::nullopt);
    const std::string torn = FormatIndexLine(SampleRecord(JournalDirection::Download, JournalResult::Partial, 20),
                                             RecordFileName(Moment() + hours(2), 0), "cbf29ce484222325");
    AppendFile(journal.IndexFile(), torn.substr(0, torn.size() / 2));

    JournalListing listing = journal.List();
    EXPECT_EQ(listing.failure, std::nullopt);
    EXPECT_EQ(Records(listing), (std::vector<JournalRecord>{WithoutSettings(first), WithoutSettings(second)}));
    ASSERT_EQ(listing.skipped.size(), 1u);
    EXPECT_EQ(listing.skipped[0].line, 3u);
    EXPECT_EQ(listing.skipped[0].failure.code, FailureCode::Damaged);
    EXPECT_EQ(listing.skipped[0].failure.subject, "Line 3 of " + journal.IndexFile());
    EXPECT_EQ(FailureText(listing.skipped[0].failure, FailureLayout::WordsAfter),
              "Line 3 of " + journal.IndexFile()
                  + " is damaged (it has no line end: its writing was cut short); it is left out and the rest is "
                    "kept.");

    // Record has to end the torn line with a line feed before it adds its own. Without that the
    // two would run together as one damaged line, and the new record would be lost with the torn
    // one.
    const JournalRecord third = SampleRecord(JournalDirection::Verify, JournalResult::Success, 28, Moment() + hours(3));
    ASSERT_EQ(journal.Record(third).failure, std::nullopt);
    listing = journal.List();
    EXPECT_EQ(Records(listing),
              (std::vector<JournalRecord>{WithoutSettings(first), WithoutSettings(second), WithoutSettings(third)}));
    ASSERT_EQ(listing.skipped.size(), 1u);
    EXPECT_EQ(listing.skipped[0].line, 3u);
}

// Only the line feed lost: the check shows the line whole once the next
// record's line ends it, and nothing of it is lost.
TEST_F(JournalTest, ALineThatLostOnlyItsLineFeedComesBackWholeWithTheNextRecord)
{
    Journal journal(folder_);
    const JournalRecord first = SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment());
    const Recorded recorded = journal.Record(first);
    ASSERT_EQ(recorded.failure, std::nullopt);
    const std::string index = FileBytes(journal.IndexFile());
    PutFile(journal.IndexFile(), index.substr(0, index.size() - 1));
    // A last line without its line feed is not listed, even though its check fits. Record then
    // ends it before adding the second line, which brings it back.
    EXPECT_TRUE(journal.List().entries.empty());

    const JournalRecord second = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28,
                                              Moment() + hours(1));
    ASSERT_EQ(journal.Record(second).failure, std::nullopt);
    const JournalListing listing = journal.List();
    EXPECT_TRUE(listing.skipped.empty());
    EXPECT_EQ(Records(listing), (std::vector<JournalRecord>{WithoutSettings(first), WithoutSettings(second)}));
}

TEST_F(JournalTest, DamagedLinesInTheMiddleAreSkippedWithTheirNumbersAndTheOthersKept)
{
    Journal journal(folder_);
    std::vector<JournalRecord> kept;
    for (int i = 0; i < 3; ++i) {
        kept.push_back(SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment() + hours(i)));
        ASSERT_EQ(journal.Record(kept.back()).failure, std::nullopt);
        if (i == 0)
            AppendFile(journal.IndexFile(), "half a line that a crash ended, and then a line feed\n");
    }
    std::string index = FileBytes(journal.IndexFile());
    const std::size_t lastLine = index.rfind('\n', index.size() - 2) + 1;
    // One changed bit well inside the line is enough, because the line's check covers all its
    // fields.
    index[lastLine + 40] = static_cast<char>(index[lastLine + 40] ^ 0x20);
    PutFile(journal.IndexFile(), index);
    // The last record's line is now damaged, so the listing should no longer have it.
    kept.pop_back();

    const JournalListing listing = journal.List();
    EXPECT_EQ(Records(listing), (std::vector<JournalRecord>{WithoutSettings(kept[0]), WithoutSettings(kept[1])}));
    ASSERT_EQ(listing.skipped.size(), 2u);
    EXPECT_EQ(listing.skipped[0].line, 2u);
    EXPECT_EQ(listing.skipped[1].line, 4u);
}

TEST_F(JournalTest, ARecordFileChangedSinceItWasRecordedIsToldDamaged)
{
    Journal journal(folder_);
    const Recorded recorded = journal.Record(SampleRecord(JournalDirection::Upload, JournalResult::Success, 28));
    ASSERT_EQ(recorded.failure, std::nullopt);
    // The index line still fits its own check, so List shows the entry as before. The change comes
    // out when ReadSettings compares the file with the digest in the line.
    AppendFile(recorded.file, "[TEL]\r\ncall1=+4799999999\r\n");

    const JournalListing listing = journal.List();
    ASSERT_EQ(listing.entries.size(), 1u);
    const SettingsRead read = journal.ReadSettings(listing.entries[0]);
    ASSERT_TRUE(read.failure);
    EXPECT_EQ(read.failure->code, FailureCode::Damaged);
    EXPECT_EQ(read.failure->subject, recorded.file);
    // A damaged file gives no settings at all, so a caller cannot use part of them by mistake.
    EXPECT_TRUE(read.settings.empty());

    fs::remove(recorded.file);
    EXPECT_EQ(journal.ReadSettings(listing.entries[0]).failure->code, FailureCode::NotFound);
    JournalEntry outside = listing.entries[0];
    // An entry built by hand, since a line with such a name does not parse. ReadSettings has to
    // look at the name itself and must not follow it out of the folder.
    outside.file = "../../secret.sf";
    EXPECT_EQ(journal.ReadSettings(outside).failure->code, FailureCode::NotFound);
}

TEST_F(JournalTest, ARecordThatDoesNotHoldTogetherIsRefusedAndNothingIsWritten)
{
    Journal journal(folder_);
    // Says Success with 20 acknowledged, while a download has 35.
    JournalRecord record = SampleRecord(JournalDirection::Download, JournalResult::Success, 20);
    const Recorded recorded = journal.Record(record);
    ASSERT_TRUE(recorded.failure);
    EXPECT_TRUE(recorded.file.empty());
    EXPECT_NE(recorded.failure->words.find("20 of 35"), std::string::npos) << recorded.failure->words;
    // The record is checked before anything is made, so a refused first record does not leave an
    // empty folder.
    EXPECT_FALSE(fs::exists(folder_));
}

class JournalRetention : public JournalTest {
protected:
    // Records 400, 200, 181, 179, 10 and 0 days before Moment(), and one a day after.
    void SetUp() override
    {
        JournalTest::SetUp();
        for (const int daysBefore : {400, 200, 181, 179, 10, 0, -1}) {
            JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35,
                                           Moment() - days(daysBefore));
            // The port holds the record's age in days. Ports and FilesOf use it as the record's
            // name, and "-1" stands for one day after Moment().
            r.port = std::to_string(daysBefore);
            ASSERT_EQ(journal_.Record(r).failure, std::nullopt);
        }
    }

    std::vector<std::string> Ports() const
    {
        // In the listing's order, which is by time, so the oldest record, with the largest number,
        // comes first.
        std::vector<std::string> ports;
        for (const JournalEntry& entry : journal_.List().entries)
            ports.push_back(entry.record.port);
        return ports;
    }

    // The record files, by the ports of the records that name them.
    std::vector<std::string> FilesOf(const std::vector<std::string>& ports) const
    {
        std::vector<std::string> files;
        // Turns each port back into the time it was recorded with. The count is 0 because no two
        // of these records share a millisecond.
        for (const std::string& port : ports)
            files.push_back(RecordFileName(Moment() - days(std::stoi(port)), 0));
        std::sort(files.begin(), files.end());
        return files;
    }

    // Made while the fixture is constructed, before SetUp runs, so folder_ must have its value by
    // then.
    Journal journal_{folder_};
};

TEST_F(JournalRetention, PruneRemovesTheRecordsOlderThanTheKeepTimeAndTheirFiles)
{
    // The cases run one after another on the same journal, so their order matters. 1000 days
    // removes nothing, 180 then removes 400, 200 and 181, and 1 day removes 179 and 10 from what
    // is left.
    const struct {
        int keepDays;
        std::size_t removed;
        std::vector<std::string> left;
    } cases[] = {
        {1000, 0, {"400", "200", "181", "179", "10", "0", "-1"}},
        {180, 3, {"179", "10", "0", "-1"}},
        {1, 2, {"0", "-1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keepDays);
        const Removal removal = journal_.Prune(c.keepDays, Moment());
        EXPECT_EQ(removal.failure, std::nullopt);
        EXPECT_EQ(removal.removed, c.removed);
        EXPECT_EQ(Ports(), c.left);
        EXPECT_EQ(RecordFiles(folder_), FilesOf(c.left));
    }
    // Zero days is refused as a keep time and not read as "remove everything", which is what
    // PurgeAll is for.
    const Removal refused = journal_.Prune(0, Moment());
    EXPECT_TRUE(refused.failure);
    EXPECT_EQ(refused.removed, 0u);
    EXPECT_EQ(Ports(), (std::vector<std::string>{"0", "-1"}));
}

TEST_F(JournalRetention, PurgeRemovesTheRecordsBeforeADateOrAll)
{
    // The date itself is not included: the record of exactly 181 days stays, and the two older
    // ones go.
    Removal removal = journal_.Purge(Moment() - days(181));
    EXPECT_EQ(removal.failure, std::nullopt);
    EXPECT_EQ(removal.removed, 2u);
    EXPECT_EQ(Ports(), (std::vector<std::string>{"181", "179", "10", "0", "-1"}));
    EXPECT_EQ(RecordFiles(folder_), FilesOf({"181", "179", "10", "0", "-1"}));

    removal = journal_.PurgeAll();
    EXPECT_EQ(removal.failure, std::nullopt);
    EXPECT_EQ(removal.removed, 5u);
    EXPECT_TRUE(journal_.List().entries.empty());
    EXPECT_TRUE(RecordFiles(folder_).empty());
    // The index stays as an empty file and is not removed.
    EXPECT_EQ(FileBytes(journal_.IndexFile()), "");
}

// A crash between a record's file and its line leaves a file no line names;
// lines of a later version name files this one cannot read, which stay.
TEST_F(JournalRetention, PurgeDropsDamagedLinesAndUnnamedFilesAndKeepsAnotherVersionsLines)
{
    // Just three days old, so its age would keep it. It has to go because no line names it.
    const std::string orphan = RecordFileName(Moment() - days(3), 7);
    // Older than the purge date below, but named by the other format's line, so it has to stay.
    const std::string laterVersions = RecordFileName(Moment() - days(500), 0);
    PutFile(InJournal(orphan), "[TEL]\r\nown=+4712345678\r\n");
    PutFile(InJournal(laterVersions), "[TEL]\r\nown=+4787654321\r\n");
    PutFile(InJournal("notes.txt"), "the user's own file");
    const std::string otherFormat = "kv73journal2\t" + laterVersions + "\tmore fields\n";
    // The fixture wrote seven lines, so the other format's line is number 8, the damaged one 9 and
    // the torn one after them 10.
    AppendFile(journal_.IndexFile(), otherFormat + "a damaged line\n");
    const std::string torn = FormatIndexLine(SampleRecord(JournalDirection::Download, JournalResult::Partial, 20),
                                             orphan, SettingsDigest("x"));
    // Thirty bytes end shortly after the time field, long before the file name, so this line does
    // not count as naming the orphan.
    AppendFile(journal_.IndexFile(), torn.substr(0, 30));

    const Removal removal = journal_.Purge(Moment() - days(300));
    EXPECT_EQ(removal.failure, std::nullopt);
    // Counts the 400-day-old record alone. Dropped lines and the unnamed file are not part of the
    // number.
    EXPECT_EQ(removal.removed, 1u);
    std::vector<std::size_t> skipped;
    for (const SkippedLine& line : removal.skipped)
        skipped.push_back(line.line);
    EXPECT_EQ(skipped, (std::vector<std::size_t>{9, 10}));
    EXPECT_EQ(Ports(), (std::vector<std::string>{"200", "181", "179", "10", "0", "-1"}));
    std::vector<std::string> expected = FilesOf({"200", "181", "179", "10", "0", "-1"});
    // It is 500 days old, so its name sorts before the others.
    expected.insert(expected.begin(), laterVersions);
    EXPECT_EQ(RecordFiles(folder_), expected);
    EXPECT_TRUE(fs::exists(InJournal("notes.txt")));
    const std::string index = FileBytes(journal_.IndexFile());
    // The other format's line is carried over byte for byte, line feed included, since this
    // version cannot write it anew from its fields.
    EXPECT_NE(index.find(otherFormat), std::string::npos);
    EXPECT_EQ(journal_.List().skipped.size(), 1u) << "the other version's line, reported";

    EXPECT_EQ(journal_.PurgeAll().failure, std::nullopt);
    // Unlike a purge up to a date, PurgeAll takes the other format's line and file as well. The
    // user's own file stays, as its name is not a record's.
    EXPECT_TRUE(RecordFiles(folder_).empty());
    EXPECT_EQ(FileBytes(journal_.IndexFile()), "");
    EXPECT_TRUE(fs::exists(InJournal("notes.txt")));
}

// kv73ctl records many units at once, and the window may record or prune
// meanwhile: each writer its own Journal, as each process has.
TEST_F(JournalTest, WritersAtTheSameTimeLoseNoLineAndMixNone)
{
    constexpr int writers = 4;
    constexpr int each = 25;
    // Past the keep time, so the pruning thread has a line to remove and the index is replaced
    // while the writers are at work.
    const JournalRecord old = SampleRecord(JournalDirection::Upload, JournalResult::Success, 28, Moment() - days(400));
    ASSERT_EQ(Journal(folder_).Record(old).failure, std::nullopt);

    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([this, w] {
            Journal journal(folder_);
            for (int i = 0; i < each; ++i) {
                // All writers use the same time, so 100 records compete for the file names of one
                // millisecond and need the counts 000 to 099.
                JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35, Moment());
                r.port = "unit" + std::to_string(w) + "-" + std::to_string(i);
                EXPECT_EQ(journal.Record(r).failure, std::nullopt);
            }
        });
    }
    threads.emplace_back([this] {
        Journal journal(folder_);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(journal.Prune(180, Moment()).failure, std::nullopt);
    });
    // The threads use the fixture's folder through `this`, so all of them must end before the
    // journal is checked.
    for (std::thread& thread : threads)
        thread.join();

    const JournalListing listing = Journal(folder_).List();
    EXPECT_TRUE(listing.skipped.empty());
    std::set<std::string> ports;
    std::set<std::string> files;
    for (const JournalEntry& entry : listing.entries) {
        ports.insert(entry.record.port);
        files.insert(entry.file);
    }
    // 4 x 25 different ports: no line was lost when an append met a prune.
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(writers * each));
    EXPECT_EQ(ports.count(old.port), 0u);
    // As many different file names as records means that no two writers were given the same name,
    // and so neither wrote over the other's settings.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(writers * each));
    // Nothing is left over on the disk either: the old record's file went with its line.
    EXPECT_EQ(RecordFiles(folder_).size(), static_cast<std::size_t>(writers * each));
}

TEST_F(JournalTest, KeepTimeIsAWholeNumberOfDaysOrTheDefaultWithANotice)
{
    const std::string file = scratch_.File("kv73config.ini");
    // A missing file, section or key gives 180 days without a word, but a value that is there and
    // is no whole number from 1 up gives 180 with a notice. Section and key are read without
    // regard to case, blanks around the value are dropped, and zeros in front are allowed.
    const struct {
        std::optional<std::string> content; // empty: no file
        int keepDays;
        bool notice;
    } cases[] = {
        {std::nullopt, 180, false},
        {"", 180, false},
        {"[journal]\r\nother=1\r\n", 180, false},
        {"[other]\r\nkeepDays=30\r\n", 180, false},
        {"[journal]\r\nkeepDays=30\r\n", 30, false},
        {"[Journal]\nKEEPDAYS = 7 \n", 7, false},
        {"[journal]\r\nkeepDays=0007\r\n", 7, false},
        {"[journal]\r\nkeepDays=1\r\n", 1, false},
        {"[journal]\r\nkeepDays=0\r\n", 180, true},
        {"[journal]\r\nkeepDays=00\r\n", 180, true},
        {"[journal]\r\nkeepDays=-5\r\n", 180, true},
        {"[journal]\r\nkeepDays=+5\r\n", 180, true},
        {"[journal]\r\nkeepDays=1.5\r\n", 180, true},
        {"[journal]\r\nkeepDays=30d\r\n", 180, true},
        {"[journal]\r\nkeepDays=\r\n", 180, true},
        {"[journal]\r\nkeepDays=a year\r\n", 180, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content.value_or("(no file)"));
        // Takes away the last case's file, so that the case without content really has none;
        // removing a file that is not there is no error.
        fs::remove(file);
        if (c.content)
            PutFile(file, *c.content);
        const Retention retention = ReadRetention(file);
        EXPECT_EQ(retention.keepDays, c.keepDays);
        // Stops the test on a mismatch, because the notice is read just below.
        ASSERT_EQ(retention.notice.has_value(), c.notice);
        if (c.notice) {
            EXPECT_EQ(retention.notice->code, FailureCode::BadSetting);
            EXPECT_EQ(retention.notice->subject, "keepDays in [journal] of " + file);
        }
    }

    // A number too large to count with keeps every record, as its writer meant.
    PutFile(file, "[journal]\r\nkeepDays=99999999999999999999999\r\n");
    const Retention forever = ReadRetention(file);
    EXPECT_EQ(forever.notice, std::nullopt);
    // 3650000 days is about ten thousand years, so the limit may be capped but must stay beyond
    // the age of any real record.
    EXPECT_GE(forever.keepDays, 3650000);
    // A record of 1 January 1970 with the largest keep time: working out the cutoff must not
    // overflow into a date that would remove it.
    Journal journal(folder_);
    ASSERT_EQ(
        journal.Record(SampleRecord(JournalDirection::Download, JournalResult::Success, 35, JournalInstant())).failure,
        std::nullopt);
    EXPECT_EQ(journal.Prune(forever.keepDays, Moment()).removed, 0u);

    fs::remove(file);
    // A folder where the file should be cannot be read as one. Unlike a missing file, that is
    // worth a notice, though the default still holds.
    fs::create_directory(file);
    const Retention unreadable = ReadRetention(file);
    EXPECT_EQ(unreadable.keepDays, 180);
    EXPECT_TRUE(unreadable.notice);
}

} // namespace

namespace {

// A program's start: the default folder and settings file from the
// environment, and the records past the keep time gone.
TEST_F(JournalTest, AProgramStartsWithTheRecordsPastTheirKeepTimeRemoved)
{
    const std::string home = folder_;
    // Answers for the POSIX variables and for LOCALAPPDATA on Windows alike, so on both systems
    // the default places lie under the test's own folder and not in the user's home.
    const Environment environment = [home](const char* name) -> std::optional<std::string> {
        const std::string variable = name;
        if (variable == "HOME" || variable == "XDG_STATE_HOME" || variable == "XDG_CONFIG_HOME"
            || variable == "LOCALAPPDATA")
            return home;
        return std::nullopt;
    };
    const std::string journalFolder = DefaultJournalFolder(environment).path;
    const std::string settingsFile = DefaultSettingsFile(environment).path;
    ASSERT_FALSE(journalFolder.empty());
    Journal journal(journalFolder);
    // One age for each step: 200 days is past the default of 180, 40 is past the 30 set later, and
    // 20 is past neither.
    for (const int daysBefore : {200, 40, 20}) {
        JournalRecord r = SampleRecord(JournalDirection::Download, JournalResult::Success, 35,
                                       Moment() - days(daysBefore));
        r.port = std::to_string(daysBefore);
        ASSERT_EQ(journal.Record(r).failure, std::nullopt);
    }
    // Reads the index anew at each call, through a Journal of its own, so it sees what
    // StartJournal removed.
    const auto ports = [&journal] {
        std::vector<std::string> left;
        for (const JournalEntry& entry : journal.List().entries)
            left.push_back(entry.record.port);
        return left;
    };

    JournalStart start = StartJournal(environment, Moment());
    ASSERT_TRUE(start.journal);
    EXPECT_EQ(start.journal->Folder(), journalFolder);
    EXPECT_TRUE(start.notices.empty());
    EXPECT_EQ(ports(), (std::vector<std::string>{"40", "20"})) << "180 days by default";

    // StartJournal has not made the folder for the settings file, so it is made here before the
    // file is saved.
    fs::create_directories(fs::path(settingsFile).parent_path());
    ASSERT_EQ(SaveFile(settingsFile, "[journal]\r\nkeepDays=30\r\n"), std::nullopt);
    start = StartJournal(environment, Moment());
    EXPECT_TRUE(start.notices.empty());
    EXPECT_EQ(ports(), std::vector<std::string>{"20"});

    // A value that is no number falls back to 180 days and tells so in a notice. The 20-day-old
    // record is within that and stays.
    ASSERT_EQ(SaveFile(settingsFile, "[journal]\r\nkeepDays=a month\r\n"), std::nullopt);
    start = StartJournal(environment, Moment());
    ASSERT_EQ(start.notices.size(), 1u);
    EXPECT_EQ(start.notices[0].code, FailureCode::BadSetting);
    EXPECT_EQ(ports(), std::vector<std::string>{"20"});
}

} // namespace
