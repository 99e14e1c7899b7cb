// kv73ctl's journal: each transfer that reached a simulated unit on record,
// whatever became of it, and the journal command that lists, shows, compares
// and purges the records. Every run of kv73ctl in this program keeps its
// journal and settings in a scratch folder, never in the user's own.
#include "child_program.h"
#include "desk.h"
#include "journal.h"
#include "port_device.h"
#include "profile.h"
#include "scratch_folder.h"
#include "traffic.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace kv73;

namespace {

using std::chrono::days;
using std::chrono::hours;

// Both variables are replaced if already set, and kv73ctl, started as a child, looks in them for
// its journal and settings. Call this before a run; it has no effect on a program already started.
void PointHomeAt(const std::string& folder)
{
    ::setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
}

// The home that holds for the whole test program. Tests built on CtlJournalTest point the
// variables at a folder of their own before each test; anything else in the program that starts
// kv73ctl falls back on this one.
class ScratchHome : public ::testing::Environment {
public:
    void SetUp() override
    {
        // Made here rather than in a constructor, since the object is built before main: merely
        // listing the tests then creates no folder.
        folder_ = std::make_unique<ScratchFolder>();
        PointHomeAt(folder_->Path());
    }
    void TearDown() override { folder_.reset(); }

private:
    std::unique_ptr<ScratchFolder> folder_;
};

// Initialising this variable is what registers the environment, before the tests start. GoogleTest
// takes ownership of the object and deletes it, so nothing here may.
[[maybe_unused]] ::testing::Environment* const InScratchHome = ::testing::AddGlobalTestEnvironment(new ScratchHome);

// Read in binary so that a comparison is byte for byte. A file that cannot be opened gives an
// empty string, not an error.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Puts the program's path before the arguments, runs it with a limit of 30 seconds and returns its
// exit status and both outputs.
ProgramResult Kv73ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KV73CTL_PATH);
    return RunProgram(std::move(arguments), milliseconds(30000));
}

// What kv73ctl printed with --json, indexed by member and element.
QJsonValue Json(const ProgramResult& run)
{
    // Output that is no JSON object becomes an empty object. Looking up an absent member or
    // element of a QJsonValue gives an undefined value, so long chains of indexes end in a failed
    // expectation rather than a crash.
    return QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object();
}

// A value that is missing or no array counts as 0, so an expected size of 0 does not by itself
// show that the member was there.
qsizetype Size(const QJsonValue& array)
{
    return array.toArray().size();
}

// Gives "" for a value that is missing or no string.
std::string S(const QJsonValue& value)
{
    return value.toString().toStdString();
}

// The local date of an instant: "2026-12-17".
std::string LocalDate(JournalInstant time)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(time);
    std::tm local{};
    ::localtime_r(&t, &local);
    // Ten characters and the terminator fit with room to spare.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Gives each test its own journal, settings, profiles and units, so record numbers start at 1 in
// every test. Put writes records straight into the journal for tests that need chosen times; the
// others get theirs by running real transfers against a simulated unit.
class CtlJournalTest : public ::testing::Test {
protected:
    void SetUp() override { PointHomeAt(folder_.Path()); }

    // Must name the folder kv73ctl derives from the XDG_STATE_HOME set by PointHomeAt: Put writes
    // here and the program has to find it.
    std::string JournalFolder() const { return folder_.File("state/kv73config/journal"); }

    SimulatedDesk& AddUnit(std::vector<std::string> options, const FormFields& memory)
    {
        // The starting memory goes through ImageOf and Transferred, the same form in which a test
        // later compares what the unit holds.
        units_.push_back(std::make_unique<SimulatedDesk>(std::move(options), Transferred(ImageOf(memory))));
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot
        // be used in a function that returns one. The same goes for Profile and Records.
        EXPECT_TRUE(units_.back()->Ready());
        // The reference stays valid when more units are added: the vector may move its pointers,
        // but not the desks they point to.
        return *units_.back();
    }

    std::string Profile(const FormFields& fields, const std::string& name)
    {
        const std::string path = folder_.File(name);
        // An empty optional means the file was saved; a value is the failure.
        EXPECT_FALSE(SaveProfile(path, fields).has_value());
        return path;
    }

    // The records as `kv73ctl journal --json` lists them.
    QJsonValue Records()
    {
        // Listing is not a pure read. Each start of the program also drops torn index lines and
        // records older than the keepDays setting, so calling this can change the journal.
        const ProgramResult run = Kv73ctl({"journal", "--json"});
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        return Json(run)[QStringLiteral("records")];
    }

    // A record made at `time` as another program would have made it.
    void Put(JournalInstant time, JournalDirection direction, const FormFields& settings, std::string port = "com3")
    {
        JournalRecord record;
        // Sets the record's times from the one instant, local text included; tests stamp a record
        // of their own the same way to get the text they expect in the listing.
        StampTime(record, time);
        record.direction = direction;
        // The counts of a complete transfer as kv73ctl itself records them: 35 for a download, 28
        // for an upload or a verify, which both read the unit.
        record.total = direction == JournalDirection::Download ? 35 : 28;
        record.acknowledged = record.total;
        record.port = port;
        record.device = PortDevice(port);
        // An upload sends no profile, so it has no name to record. For the others the listing
        // shows only the last part, kari.sf.
        record.profileName = direction == JournalDirection::Upload ? "" : "/home/kari/kari.sf";
        record.program = "kv73config";
        record.version = "1.0.0";
        record.settings = ProfileBytes(settings).value;
        const Recorded recorded = Journal(JournalFolder()).Record(record);
        // ASSERT leaves only this function; the calling test runs on, with the failure already
        // noted.
        ASSERT_FALSE(recorded.failure) << FailureText(*recorded.failure);
    }

    // Whether a record holds the profile as a transfer on `port` sent it:
    // the settings of the file, with the port the transfer was given.
    void ExpectProfileOnPort(int number, const std::string& profile, const std::string& port)
    {
        // The record is side a and the file side b, so the one difference expected below is the
        // port control, with the transfer's port under a.
        const ProgramResult run = Kv73ctl({"journal", "diff", std::to_string(number), profile, "--json"});
        const QJsonValue differences = Json(run)[QStringLiteral("differences")];
        ASSERT_EQ(Size(differences), 1) << run.out << run.err;
        EXPECT_EQ(S(differences[0][QStringLiteral("control")]), PortControl);
        EXPECT_EQ(S(differences[0][QStringLiteral("a")]), port);
    }

    const FakeForm fresh_ = FakeForm::FreshWindow();
    const FakeForm changed_ = ChangedForm();
    ScratchFolder folder_;
    // Declared after folder_, so the units are destroyed before the folder is.
    std::vector<std::unique_ptr<SimulatedDesk>> units_;
};

TEST_F(CtlJournalTest, EachTransferThatReachedAUnitIsRecordedWithWhatItWroteOrRead)
{
    const std::string profile = Profile(changed_, "changed.sf");
    FakeForm other = changed_;
    // One field away from changed_, so that the verify below has exactly one difference to name.
    other.SetText("edt_call3", "+4712345678");
    const std::string otherProfile = Profile(other, "other.sf");
    SimulatedDesk& unit = AddUnit({}, fresh_);

    ProgramResult run = Kv73ctl({"download", "--port", unit.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // A record made without trouble is not mentioned in the plain output; only --json reports it.
    EXPECT_FALSE(Holds(run.out + run.err, "journal")) << run.out << run.err;
    run = Kv73ctl({"upload", "--port", unit.Link(), "-o", folder_.File("read.sf")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The unit holds changed_ since the download, so checking it against the other profile ends
    // with status 5, for a difference. That is still a completed transfer, recorded with all 28
    // acknowledged.
    run = Kv73ctl({"verify", "--port", unit.Link(), otherProfile});
    EXPECT_EQ(run.exitStatus, 5) << run.err;
    // One command but two transfers: it leaves two notes and two records, which brings the journal
    // to five.
    run = Kv73ctl({"download", "--verify", "--json", "--port", unit.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const QJsonValue notes = Json(run)[QStringLiteral("units")][0][QStringLiteral("journal")];
    ASSERT_EQ(Size(notes), 2) << run.out;
    EXPECT_EQ(S(notes[0][QStringLiteral("direction")]), "download");
    EXPECT_EQ(S(notes[1][QStringLiteral("direction")]), "verify");

    const QJsonValue records = Records();
    ASSERT_EQ(Size(records), 5);
    // In the order the commands ran. An upload has no profile, and each transfer ran to its end,
    // so one number serves as both acknowledged and total.
    const struct {
        const char* direction;
        const char* result;
        int total;
        std::string profile;
    } expected[] = {
        {"download", "success", 35, profile},    {"upload", "success", 28, ""},
        {"verify", "differs", 28, otherProfile}, {"download", "success", 35, profile},
        {"verify", "success", 28, profile},
    };
    for (int i = 0; i < Size(records); ++i) {
        SCOPED_TRACE(i + 1);
        const QJsonValue record = records[i];
        EXPECT_EQ(record[QStringLiteral("number")].toInt(), i + 1);
        EXPECT_EQ(S(record[QStringLiteral("direction")]), expected[i].direction);
        EXPECT_EQ(S(record[QStringLiteral("result")]), expected[i].result);
        EXPECT_EQ(record[QStringLiteral("acknowledged")].toInt(), expected[i].total);
        EXPECT_EQ(record[QStringLiteral("total")].toInt(), expected[i].total);
        EXPECT_EQ(S(record[QStringLiteral("profile")]), expected[i].profile);
        EXPECT_EQ(S(record[QStringLiteral("port")]), unit.Link());
        EXPECT_EQ(S(record[QStringLiteral("device")]), PortDevice(unit.Link()));
        EXPECT_EQ(S(record[QStringLiteral("program")]), "kv73ctl");
        EXPECT_FALSE(S(record[QStringLiteral("version")]).empty());
    }
    // The notes of the last command must name the files of the fourth and fifth records, which
    // stand at indexes 3 and 4.
    EXPECT_EQ(S(notes[0][QStringLiteral("file")]), S(records[3][QStringLiteral("file")]));
    EXPECT_EQ(S(notes[1][QStringLiteral("file")]), S(records[4][QStringLiteral("file")]));
    // The differing control is given by its label, not by the field name edt_call3 used to change
    // it above.
    EXPECT_EQ(records[2][QStringLiteral("differing")].toArray(), QJsonArray{QStringLiteral("Alarm oppringnings nr. 3")})
        << records[2][QStringLiteral("differing")].toArray().size();
    EXPECT_TRUE(records[4][QStringLiteral("differing")].toArray().isEmpty());

    // What was written, and what was read: the upload's record is the file it saved.
    ExpectProfileOnPort(1, profile, unit.Link());
    EXPECT_EQ(FileText(S(records[1][QStringLiteral("file")])), FileText(folder_.File("read.sf")));
    ExpectProfileOnPort(5, profile, unit.Link());
}

// One way for a download to end before its 35th step, and the record it should leave.
struct EarlyEnd {
    const char* name;
    std::vector<std::string> unit;  // kv73sim's options
    std::vector<std::string> extra; // kv73ctl's options
    const char* result;             // empty: not recorded
    int acknowledged;
};

class CtlJournalEarlyEnd : public CtlJournalTest, public ::testing::WithParamInterface<EarlyEnd> {};

TEST_P(CtlJournalEarlyEnd, ADownloadThatEndsEarlyIsRecordedWithWhatItWasWritingOnceTheUnitTookARequest)
{
    const EarlyEnd& c = GetParam();
    const std::string profile = Profile(changed_, "changed.sf");
    SimulatedDesk& unit = AddUnit(c.unit, fresh_);
    std::vector<std::string> arguments = {"download", "--port", unit.Link()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    // The profile goes last, after the options of the case.
    arguments.push_back(profile);
    const ProgramResult run = Kv73ctl(arguments);
    EXPECT_EQ(run.exitStatus, 4) << run.out << run.err;

    const QJsonValue records = Records();
    // A unit that never took a request leaves no record at all, not one with a count of 0.
    if (std::string(c.result).empty()) {
        EXPECT_EQ(Size(records), 0);
        return;
    }
    ASSERT_EQ(Size(records), 1);
    EXPECT_EQ(S(records[0][QStringLiteral("direction")]), "download");
    EXPECT_EQ(S(records[0][QStringLiteral("result")]), c.result);
    EXPECT_EQ(records[0][QStringLiteral("acknowledged")].toInt(), c.acknowledged);
    EXPECT_EQ(records[0][QStringLiteral("total")].toInt(), 35);
    // The record holds the whole profile that was being sent, not just the part acknowledged: with
    // 12 of 35 done, the port is still the only difference.
    ExpectProfileOnPort(1, profile, unit.Link());
}

// The first two units both fall silent; what differs is who ends the wait. Without a limit kv73ctl
// gives up on the unit and records "partial"; with --max-time 2 the time runs out first and the
// result is "stopped". The third unit waits for a signal this test never sends. The names become
// part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Units, CtlJournalEarlyEnd,
    ::testing::Values(EarlyEnd{"UnitStopsAnswering", {"--stop-after=12"}, {}, "partial", 12},
                      EarlyEnd{"MaxTimeRunsOut", {"--stop-after=3"}, {"--max-time", "2"}, "stopped", 3},
                      EarlyEnd{"UnitNeverSwitchedOn", {"--switch-on=signal"}, {"--wait", "1"}, "", 0}),
    [](const ::testing::TestParamInfo<EarlyEnd>& info) { return std::string(info.param.name); });

TEST_F(CtlJournalTest, CtrlCInTheMiddleOfADownloadRecordsItAsStopped)
{
    const std::string profile = Profile(changed_, "changed.sf");
    // The unit falls silent after 12 of the 35, so the download cannot finish before the signal
    // arrives.
    SimulatedDesk& unit = AddUnit({"--stop-after=12"}, fresh_);
    ChildProgram program({KV73CTL_PATH, "download", "--json", "--port", unit.Link(), profile});
    // Progress goes to the error output, which leaves standard output to the JSON. Waiting for
    // this word makes sure that the transfer has begun before it is interrupted.
    ASSERT_TRUE(program.WaitForError("writing ", milliseconds(5000)));
    program.Signal(SIGINT);
    const ProgramResult run = program.Finish(milliseconds(5000));
    // 128 plus 2, the number of SIGINT: the usual status of a program ended by Ctrl-C.
    EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;

    const QJsonValue records = Records();
    ASSERT_EQ(Size(records), 1);
    EXPECT_EQ(S(records[0][QStringLiteral("result")]), "stopped");
    const QJsonValue unitJson = Json(run)[QStringLiteral("units")][0];
    const int done = unitJson[QStringLiteral("done")].toInt();
    // How far it got depends on when the signal landed, so the count is only bounded here, and the
    // record is then held to the number the program itself printed.
    EXPECT_TRUE(done > 0 && done <= 12) << run.out;
    EXPECT_EQ(records[0][QStringLiteral("acknowledged")].toInt(), done);
    EXPECT_EQ(unitJson[QStringLiteral("journal")][0][QStringLiteral("file")], records[0][QStringLiteral("file")]);
    ExpectProfileOnPort(1, profile, unit.Link());
}

TEST_F(CtlJournalTest, TheListingNumbersTheRecordsFromTheOldestAndReportsATornLine)
{
    // Taken once, so that the stamps made for comparison further down match those of the records
    // exactly.
    const JournalInstant now = JournalNow();
    // Put in out of order, 2, 3 and 1 days old, so that numbering by age differs from the order of
    // writing: the com1 upload, written second, must become number 1.
    Put(now - days(2), JournalDirection::Download, changed_);
    Put(now - days(3), JournalDirection::Upload, fresh_, "com1");
    Put(now - days(1), JournalDirection::Verify, changed_, "/dev/ttyUSB0");
    // A record cut short as it was written.
    std::ofstream(JournalFolder() + "/index.tsv", std::ios::app) << "kv73journal1\t1797000000000\t2026-12";

    // The start drops the torn line and says so; the rest is listed.
    ProgramResult run = Kv73ctl({"journal", "--json"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const std::string torn = "Line 4 of " + JournalFolder() + "/index.tsv";
    EXPECT_TRUE(Holds(run.err, torn)) << run.err;
    const QJsonValue json = Json(run);
    EXPECT_EQ(S(json[QStringLiteral("command")]), "journal");
    EXPECT_TRUE(Holds(S(json[QStringLiteral("notices")][0]), torn)) << run.out;
    EXPECT_EQ(Size(json[QStringLiteral("records")]), 3);
    JournalRecord oldest;
    StampTime(oldest, now - days(3));
    EXPECT_EQ(S(json[QStringLiteral("records")][0][QStringLiteral("time")]), oldest.localTime);

    run = Kv73ctl({"journal"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The earlier run already removed the torn line, so this one has nothing to report.
    EXPECT_EQ(run.err, "");
    const std::string digest = SettingsDigest(ProfileBytes(fresh_).value).substr(0, 8);
    std::istringstream out(run.out);
    std::vector<std::string> listed;
    for (std::string line; std::getline(out, line);)
        listed.push_back(line);
    // The heading and three records.
    ASSERT_EQ(listed.size(), 4u) << run.out;
    EXPECT_TRUE(listed[0].starts_with("#  TIME")) << listed[0];
    EXPECT_TRUE(listed[1].starts_with("1  " + oldest.localTime + "  upload     success  com1  ")) << listed[1];
    EXPECT_TRUE(listed[1].ends_with("28/28   " + digest)) << listed[1];
    EXPECT_TRUE(listed[2].starts_with("2  ")) << listed[2];
    // Columns are padded to their widest entry: com3 is filled up to the 12 characters of
    // /dev/ttyUSB0, and two spaces part it from the next column.
    EXPECT_TRUE(Holds(listed[2], "download   success  com3          kari.sf  35/35")) << listed[2];
    EXPECT_TRUE(listed[3].starts_with("3  ")) << listed[3];
    EXPECT_TRUE(Holds(listed[3], "verify     success  /dev/ttyUSB0  kari.sf  28/28")) << listed[3];
}

TEST_F(CtlJournalTest, ShowAndDiffTakeARecordAsTheyTakeItsProfile)
{
    FakeForm other = changed_;
    // Two fields differ, so the tables compared below have more than one row.
    other.SetText("edt_call3", "+4712345678");
    other.SetText("edt_gkh2", "7");
    const JournalInstant now = JournalNow();
    Put(now - hours(2), JournalDirection::Download, changed_);
    Put(now - hours(1), JournalDirection::Download, other);
    const std::string a = Profile(changed_, "a.sf");
    const std::string b = Profile(other, "b.sf");

    ProgramResult byRecord = Kv73ctl({"journal", "show", "1"});
    ProgramResult byFile = Kv73ctl({"show", a});
    EXPECT_EQ(byRecord.exitStatus, 0) << byRecord.err;
    EXPECT_EQ(byRecord.out, byFile.out);
    byRecord = Kv73ctl({"journal", "show", "1", "--json"});
    byFile = Kv73ctl({"show", a, "--json"});
    // Only the settings are compared: the file member differs, since for a record it names the
    // journal's own file.
    EXPECT_EQ(Json(byRecord)[QStringLiteral("settings")], Json(byFile)[QStringLiteral("settings")]);
    const QJsonValue records = Records();
    EXPECT_EQ(Json(byRecord)[QStringLiteral("file")], records[0][QStringLiteral("file")]);

    // The rows of the differences are those of the files, in columns as wide
    // as the headings, which name the records.
    const auto rows = [](const std::string& table) {
        // Drops the heading line and squeezes each run of spaces to one, so "a    b" and "a b"
        // compare equal. The table must contain a newline, or substr throws.
        std::string cells;
        for (const char c : table.substr(table.find('\n')))
            if (c != ' ' || (!cells.empty() && cells.back() != ' '))
                cells += c;
        return cells;
    };
    byFile = Kv73ctl({"diff", a, b});
    EXPECT_EQ(byFile.exitStatus, 5);
    // Record against record, then record against file: both must give the rows of the plain diff
    // of the two profiles, and its status 5.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"journal", "diff", "1", "2"}, {"journal", "diff", "1", b}}) {
        byRecord = Kv73ctl(arguments);
        EXPECT_EQ(byRecord.exitStatus, 5) << byRecord.err;
        EXPECT_EQ(rows(byRecord.out), rows(byFile.out));
    }
    // A record compared with itself: no differences, and status 0 instead of 5.
    byRecord = Kv73ctl({"journal", "diff", "2", "2", "--json"});
    EXPECT_EQ(byRecord.exitStatus, 0) << byRecord.err;
    EXPECT_EQ(Size(Json(byRecord)[QStringLiteral("differences")]), 0);

    // A record file changed since: no settings of its are shown for the record's.
    std::ofstream(S(records[1][QStringLiteral("file")]), std::ios::app) << "[extra]\n";
    byRecord = Kv73ctl({"journal", "show", "2"});
    // The refusal has to come before any output: status 2, the reason on the error output and
    // nothing on the other.
    EXPECT_EQ(byRecord.exitStatus, 2);
    EXPECT_TRUE(Holds(byRecord.err, "no longer holds the settings recorded")) << byRecord.err;
    EXPECT_TRUE(byRecord.out.empty()) << byRecord.out;
}

TEST_F(CtlJournalTest, AWrongWordOrARecordThatIsNotThereIsAUsageError)
{
    // With a single record, 1 is the only valid number: 0 lies below the range, 2 and 7 above it.
    Put(JournalNow() - hours(1), JournalDirection::Upload, fresh_);
    // Each text is a part of the message, not the whole of it.
    const struct {
        std::vector<std::string> arguments;
        const char* says;
    } cases[] = {
        {{"journal", "show", "2"}, "there is no record 2 in the journal, which holds 1 record(s)"},
        {{"journal", "show", "0"}, "there is no record 0"},
        {{"journal", "show", "last"}, "'last' is no record number"},
        {{"journal", "show"}, "journal show takes one record number"},
        {{"journal", "diff", "1"}, "journal diff takes N M or N FILE"},
        {{"journal", "diff", "1", "7"}, "there is no record 7"},
        {{"journal", "erase"}, "journal takes show, diff or purge, not 'erase'"},
        {{"journal", "--all"}, "--before and --all go with journal purge"},
        {{"journal", "purge"}, "journal purge takes --before DATE or --all"},
        {{"journal", "purge", "--all", "--before", "2026-12-01"}, "journal purge takes --before DATE or --all"},
        {{"journal", "purge", "--before", "yesterday"}, "not 'yesterday'"},
        {{"show", "--all", "x.sf"}, "the show command takes no --all"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> arguments = c.arguments;
        // With --json the error is printed as JSON on standard output, where its kind and message
        // can be checked apart.
        arguments.push_back("--json");
        const ProgramResult run = Kv73ctl(arguments);
        EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
        const QJsonValue json = Json(run);
        EXPECT_EQ(json[QStringLiteral("exitStatus")].toInt(), 2);
        EXPECT_EQ(S(json[QStringLiteral("error")][QStringLiteral("kind")]), "usage") << run.out;
        EXPECT_TRUE(Holds(S(json[QStringLiteral("error")][QStringLiteral("message")]), c.says)) << run.out;
    }
    // None of the refused commands, the wrong purges among them, may have touched the record.
    EXPECT_EQ(Size(Records()), 1);
}

TEST_F(CtlJournalTest, PurgeRemovesTheRecordsBeforeADateOrTimeOrAllAndStartRemovesThoseOlderThanTheSetting)
{
    // An ofstream creates no folders, so the settings folder must exist before the file is
    // written.
    std::filesystem::create_directories(folder_.File("config/kv73config"));
    std::ofstream(folder_.File("config/kv73config/kv73config.ini")) << "[journal]\nkeepDays=30\n";
    const JournalInstant now = JournalNow();
    for (const int age : {40, 10, 5, 1})
        Put(now - days(age), JournalDirection::Download, changed_);

    // The first start applies keepDays=30: the record of 40 days goes, those of 10, 5 and 1 days
    // stay.
    EXPECT_EQ(Size(Records()), 3) << "the record of 40 days ago is gone";
    // A bare date is taken as local time. Seven days back lies between the records of 10 and 5
    // days, so exactly one is removed.
    ProgramResult run = Kv73ctl({"journal", "purge", "--before", LocalDate(now - days(7)), "--json"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Json(run)[QStringLiteral("removed")].toInt(), 1) << run.out;
    // The first 19 characters run from the year to the seconds; the Z then marks the time as UTC.
    // Three days back lies between the records of 5 and 1 days, so again one goes.
    const std::string utc = TimeText(now - days(3), std::chrono::minutes(0));
    run = Kv73ctl({"journal", "purge", "--before", utc.substr(0, 19) + "Z"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "Removed 1 record(s) from the journal.\n");
    const QJsonValue left = Records();
    ASSERT_EQ(Size(left), 1);
    JournalRecord newest;
    StampTime(newest, now - days(1));
    EXPECT_EQ(S(left[0][QStringLiteral("time")]), newest.localTime);

    run = Kv73ctl({"journal", "purge", "--all"});
    EXPECT_EQ(run.out, "Removed 1 record(s) from the journal.\n");
    run = Kv73ctl({"journal"});
    EXPECT_EQ(run.exitStatus, 0);
    // An emptied journal is no error: the listing ends with status 0 and names the folder it
    // looked in.
    EXPECT_EQ(run.out, "The journal holds no records (" + JournalFolder() + ").\n");
}

TEST_F(CtlJournalTest, AJournalThatCannotBeWrittenLeavesTheTransferAsItWasWithANotice)
{
    // The journal's place is taken by a file: no folder can be made there,
    // whoever runs the test.
    std::filesystem::create_directories(folder_.File("state"));
    std::ofstream(folder_.File("state/kv73config")) << "not a folder\n";
    const std::string profile = Profile(changed_, "changed.sf");
    SimulatedDesk& unit = AddUnit({}, fresh_);

    ProgramResult run = Kv73ctl({"download", "--port", unit.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(Holds(run.out, "success")) << run.out;
    // The notice opens with the unit's port, so it can be told which transfer it belongs to. The
    // exit status stays that of the transfer, 0.
    EXPECT_TRUE(Holds(run.err, unit.Link() + ": Not recorded in the journal: ")) << run.err;

    run = Kv73ctl({"download", "--json", "--port", unit.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const QJsonValue json = Json(run);
    EXPECT_EQ(json[QStringLiteral("exitStatus")].toInt(), 0);
    const QJsonValue notes = json[QStringLiteral("units")][0][QStringLiteral("journal")];
    // The transfer still gets its note, but with an error in place of the file, since no record
    // file was made.
    ASSERT_EQ(Size(notes), 1) << run.out;
    EXPECT_FALSE(S(notes[0][QStringLiteral("error")]).empty()) << run.out;
    EXPECT_FALSE(notes[0].toObject().contains(QStringLiteral("file"))) << run.out;
    // Stopped first, so that the memory is compared once nothing more can change it. It started as
    // fresh_, so finding changed_ shows that the download really was written.
    unit.StopUnit();
    EXPECT_EQ(unit.Memory(), Transferred(ImageOf(changed_)));
}

} // namespace
