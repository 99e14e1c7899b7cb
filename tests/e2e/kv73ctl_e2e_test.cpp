// kv73ctl run as a user runs it: against kv73sim on pseudo-terminals, and on
// profile and image files. Judged by its exit status, what it prints, the
// files it saves, the unit's memory and the requests in the unit's log.
#include "child_program.h"
#include "desk.h"
#include "frm_mset.h"
#include "profile.h"
#include "serial_port.h"
#include "traffic.h"
#include "transfer_engine.h"
#include "window_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace kv73;

namespace {

// The limit given to RunProgram for a whole run, far above the one or two seconds that the --wait
// and --max-time cases ask for.
const milliseconds RunWait(30000);

// Returns the bytes unchanged. A missing file gives an empty string just as an empty file does, so
// tests that care whether a file exists look at the stream's good() instead.
std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held before. The temporary stream closes at the end of the statement, so
// a kv73ctl started next finds the whole text.
void PutText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Puts the program's path in front, so callers pass the command and its options only. A list that
// already starts with the path goes to RunProgram directly.
ProgramResult Kv73ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KV73CTL_PATH);
    return RunProgram(std::move(arguments), RunWait);
}

// An empty `part` is found in any text, so a table row whose expected words are "" checks the exit
// status and nothing about the output.
bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The line of a table that begins with `start`.
std::string Row(const std::string& table, const std::string& start)
{
    // Searching for the newline together with `start` matches at the beginning of a line only, and
    // so never the table's first line. In "head\ncom1 ok\n" with "com1" the newline is at 4 and
    // the next at 12, which gives substr(5, 7), "com1 ok". No match gives an empty string, in
    // which no expected word is found.
    const std::size_t at = table.find("\n" + start);
    return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// Units on a desk of their own, each a kv73sim with its memory and log.
class CtlTest : public ::testing::Test {
protected:
    // Starts a unit whose memory holds `memory` as a transfer would have left it. The desk is held
    // by pointer, so the returned reference stays valid when a later call makes the vector grow,
    // and the unit stays with the fixture until the test ends.
    SimulatedDesk& AddUnit(std::vector<std::string> options, const FormFields& memory)
    {
        units_.push_back(std::make_unique<SimulatedDesk>(std::move(options), Transferred(ImageOf(memory))));
        // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
        // return a reference.
        EXPECT_TRUE(units_.back()->Ready());
        return *units_.back();
    }

    // A profile file of the given fields.
    std::string Profile(const FormFields& fields, const std::string& name = "profile.sf")
    {
        // Calls that leave `name` at its default write the same path, so a test that needs two
        // profiles side by side names one of them.
        const std::string path = folder_.File(name);
        EXPECT_FALSE(SaveProfile(path, fields).has_value());
        return path;
    }

    // The two forms differ, which gives the downloads their proof: a unit that starts with fresh_
    // and is sent changed_ can match changed_ afterwards only if it was written.
    const FakeForm fresh_ = FakeForm::FreshWindow();
    const FakeForm changed_ = ChangedForm();
    ScratchFolder folder_;
    std::vector<std::unique_ptr<SimulatedDesk>> units_;
};

using CtlWindowTest = WindowFixture<>;

// Two units start with the same memory and get the same profile file, one through the window's
// button and one through kv73ctl, so any difference in the requests comes from the program that
// sent them.
TEST_F(CtlWindowTest, DownloadSendsWhatTheWindowSendsForTheSameProfile)
{
    ScratchFolder folder;
    const std::string profile = folder.File("changed.sf");
    ASSERT_FALSE(SaveProfile(profile, ChangedForm()).has_value());
    const SettingsImage expected = ImageOf(ChangedForm());

    SimulatedDesk byWindow({}, Transferred(ImageOf(FakeForm::FreshWindow())));
    SimulatedDesk byCtl({}, Transferred(ImageOf(FakeForm::FreshWindow())));
    ASSERT_TRUE(byWindow.Ready() && byCtl.Ready());
    // The profile is loaded before Run, which then puts the unit's link into the port field; the
    // port named in the profile does not decide where the window connects.
    LoadProfile(profile, window_->Model());
    EXPECT_EQ(byWindow.Run(*window_, "btn_down", milliseconds(5000)).message, MessageDownloadSuccess);
    const ProgramResult run = Kv73ctl({"download", "--port", byCtl.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Both units are stopped before their logs and memory are read, since those files are complete
    // only then.
    byWindow.StopUnit();
    byCtl.StopUnit();

    // The window's requests are compared with kv73ctl's by outline. kv73ctl's are also held byte
    // for byte against the frames built from the expected image, and the unit's memory shows that
    // they had their effect.
    const std::vector<Bytes> sent = UnitTraffic(byCtl.Log()).RequestBytes();
    EXPECT_EQ(Outlines(sent), Outlines(UnitTraffic(byWindow.Log()).RequestBytes()));
    EXPECT_EQ(sent, DownloadFrames(expected));
    EXPECT_EQ(byCtl.Memory(), Transferred(expected));
}

// One unit is read twice, first by the window and then by kv73ctl, and the two saved profiles must
// be equal byte for byte. Run has set the window's port to the unit's link, so kv73ctl has to save
// the same port name too.
TEST_F(CtlWindowTest, UploadSavesTheProfileTheWindowSavesAfterReading)
{
    ScratchFolder folder;
    SimulatedDesk unit({}, Transferred(ImageOf(ChangedForm())));
    ASSERT_TRUE(unit.Ready());
    EXPECT_EQ(unit.Run(*window_, "btn_load", milliseconds(5000)).message, MessageUploadSuccess);
    ASSERT_FALSE(SaveProfile(folder.File("window.sf"), window_->Model()).has_value());

    // The link can be opened again here because Run waited for the window to close its port before
    // it returned.
    const ProgramResult run = Kv73ctl(
        {"upload", "--port", unit.Link(), "-o", folder.File("ctl.sf"), "--image", folder.File("ctl.bin")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileText(folder.File("ctl.sf")), FileText(folder.File("window.sf")));
    unit.StopUnit();
    // The image file is compared with the unit's own memory file and not with the form, so a byte
    // changed on the way shows up.
    const Bytes image = unit.Memory();
    EXPECT_EQ(FileText(folder.File("ctl.bin")), std::string(image.begin(), image.end()));
}

// Covers a unit that matches, one that differs in two settings, and the same differing unit after
// a download that reads back what it wrote.
TEST_F(CtlTest, VerifyTellsWhetherTheUnitHoldsTheProfile)
{
    const std::string profile = Profile(changed_);
    SimulatedDesk& same = AddUnit({}, changed_);
    ProgramResult run = Kv73ctl({"verify", "--port", same.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "holds every setting")) << run.out;

    // Two settings are changed from the profile's: a phone number and an hour. The checks below
    // want both labels in the report, and want number 2, which is equal on both sides, left out.
    FakeForm other = changed_;
    other.SetText("edt_call3", "+4712345678");
    other.SetText("edt_gkh2", "7");
    SimulatedDesk& differs = AddUnit({}, other);
    run = Kv73ctl({"verify", "--port", differs.Link(), profile});
    EXPECT_EQ(run.exitStatus, 5) << run.err;
    EXPECT_TRUE(Holds(run.out, "Alarm oppringnings nr. 3")) << run.out;
    EXPECT_TRUE(Holds(run.out, "+4712345678")) << run.out;
    EXPECT_TRUE(Holds(run.out, "2. Livstegnsdetektor Start tid time")) << run.out;
    EXPECT_FALSE(Holds(run.out, "Alarm oppringnings nr. 2")) << run.out;

    // This runs against the unit that has just failed verification, so the empty list of
    // differences can only come from the download having written the profile's values.
    run = Kv73ctl({"download", "--verify", "--json", "--port", differs.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    const QJsonObject unit = QJsonDocument::fromJson(QByteArray::fromStdString(run.out))
                                 .object()[QStringLiteral("units")]
                                 .toArray()
                                 .at(0)
                                 .toObject();
    EXPECT_EQ(unit[QStringLiteral("result")].toString(), QStringLiteral("success")) << run.out;
    EXPECT_EQ(unit[QStringLiteral("done")].toInt(), unit[QStringLiteral("total")].toInt());
    EXPECT_TRUE(unit[QStringLiteral("differences")].toArray().isEmpty()) << run.out;
}

// One download of changed_ to a unit that starts with fresh_ and has a fault switched on. `says`
// may turn up in standard output or standard error, as the test searches the two joined.
struct FaultCase {
    const char* name;
    std::vector<std::string> unit;  // kv73sim's options
    std::vector<std::string> extra; // kv73ctl's options
    int exitStatus;
    const char* says;
};

// GoogleTest finds this through the argument's namespace and prints the name in a failure; without
// it the parameter would be shown as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

// Becomes the last part of the test's name, where GoogleTest accepts no blanks and no duplicates.
// That is why these cases have names like RefusedWrite while the tables further down use plain
// phrases.
std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

// Joins the fixture, with its units and profiles, to the interface that gives TEST_P its
// parameter.
class CtlFault : public CtlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CtlFault, EndsWithTheRightExitStatus)
{
    const FaultCase& c = GetParam();
    SimulatedDesk& unit = AddUnit(c.unit, fresh_);
    std::vector<std::string> arguments = {"download", "--port", unit.Link()};
    // The case's own options go in before the profile, which stays the last argument:
    // "--max-time", "2" and then the file.
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    arguments.push_back(Profile(changed_));
    const ProgramResult run = Kv73ctl(arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out + run.err, c.says)) << run.out << run.err;
    unit.StopUnit();
    // Memory is compared for successful runs only, because a transfer that broke off may have
    // written a part of the settings.
    if (c.exitStatus == 0) {
        EXPECT_EQ(unit.Memory(), Transferred(ImageOf(changed_)));
    }
}

// The first eight faults are ones the transfer must get over: it ends with status 0 and the unit
// holds the whole profile. The last three leave kv73ctl without answers and end with status 4,
// with words that say how far or how long it went. In MaxTimeRunsOut those words name --max-time,
// so its 2 seconds have to run out before kv73ctl gives up on the silent unit by itself.
INSTANTIATE_TEST_SUITE_P(
    Units, CtlFault,
    ::testing::Values(
        FaultCase{"RefusedWrite", {"--refuse=5"}, {}, 0, "DownLoad Success"},
        FaultCase{"DroppedReply", {"--drop=3"}, {}, 0, "DownLoad Success"},
        FaultCase{"BadChecksum", {"--bad-checksum=10"}, {}, 0, "DownLoad Success"},
        FaultCase{"SplitReply", {"--split=4"}, {}, 0, "DownLoad Success"},
        FaultCase{"StrayBytes", {"--stray=2"}, {}, 0, "DownLoad Success"},
        FaultCase{"LateReply", {"--delay=6:300"}, {}, 0, "DownLoad Success"},
        FaultCase{"ConnectRefused", {"--connect-status=1:0"}, {}, 0, "DownLoad Success"},
        FaultCase{
            "ShortReplyReadingBack", {"--short=6"}, {"--verify"}, 0, "The unit holds every setting of the profile"},
        FaultCase{"UnitStopsAnswering", {"--stop-after=12"}, {}, 4, "acknowledged 12 of the 35 requests"},
        FaultCase{"UnitNeverSwitchedOn", {"--switch-on=signal"}, {"--wait", "1"}, 4, "within 1 second"},
        FaultCase{"MaxTimeRunsOut",
                  {"--stop-after=3"},
                  {"--max-time", "2"},
                  4,
                  "did not finish within 2 seconds (--max-time)"}),
    FaultName);

// Checks that the status tells the kinds of bad input apart: 2 for the command line or an
// unreadable file, 3 for the port, 6 for a text that the unit cannot take.
TEST_F(CtlTest, InputThatCannotWorkIsToldWithItsOwnExitStatus)
{
    FakeForm tooLong = changed_;
    // 21 characters, one more than the 20 that this field takes, so the row below tests the limit
    // at its edge.
    tooLong.SetRaw("edt_call3", std::string(21, '4'));
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* says;
    };
    // The order of the checks matters as well. The long text is sent to a port that does not exist
    // and still expects 6, not 3, so the profile is judged before the port is opened. The rows
    // that name com1 expect 2, so their mistake has to be found before that port is tried.
    const Row rows[] = {
        {"port that does not exist",
         {"download", "--port", folder_.File("no-port"), Profile(changed_)},
         3,
         "There is no serial port"},
        {"text too long",
         {"download", "--port", folder_.File("no-port"), Profile(tooLong, "long.sf")},
         6,
         "\"Alarm oppringnings nr. 3\" is too long: at most 20 characters"},
        {"missing profile", {"download", "--port", "com1", folder_.File("missing.sf")}, 2, "No such file"},
        {"no port", {"verify", Profile(changed_)}, 2, "needs --port"},
        {"upload without a file", {"upload", "--port", "com1"}, 2, "needs -o"},
        {"unknown command", {"erase"}, 2, "unknown command"},
        {"wait of nothing", {"upload", "--port", "com1", "-o", "x.sf", "--wait", "0"}, 2, "--wait"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProgramResult run = Kv73ctl(row.arguments);
        EXPECT_EQ(run.exitStatus, row.exitStatus) << run.out << run.err;
        EXPECT_TRUE(Holds(run.out + run.err, row.says)) << run.out << run.err;
    }
}

// Two good units with a missing port between them: the failure must not stop the others, yet it
// must decide the status of the whole run.
TEST_F(CtlTest, SeveralUnitsAtOnceAndOneThatFails)
{
    // Pacing holds the units to the speed of a serial line, so that the transfers last long enough
    // for their overlap to be measured.
    SimulatedDesk& first = AddUnit({"--paced"}, fresh_);
    SimulatedDesk& second = AddUnit({"--paced"}, fresh_);
    const ProgramResult run = Kv73ctl({"download", "--port", first.Link(), "--port", folder_.File("no-port"), "--port",
                                       second.Link(), Profile(changed_)});
    EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
    for (SimulatedDesk* unit : {&first, &second}) {
        // Looks at the unit's own line of the table; "success" anywhere in the output could belong
        // to the other unit.
        EXPECT_TRUE(Holds(Row(run.out, unit->Link()), "success")) << run.out;
        unit->StopUnit();
        EXPECT_EQ(unit->Memory(), Transferred(ImageOf(changed_)));
    }
    EXPECT_TRUE(Holds(Row(run.out, folder_.File("no-port")), "port-error")) << run.out;
    // Each unit was written while the others were: the logs overlap in time.
    const UnitTraffic a(first.Log());
    // Two spans overlap when each begins before the other ends. If one unit ran from 0 to 5 s and
    // the other from 6 to 9 s, the first check would pass and the second, 6 < 5, would fail.
    const UnitTraffic b(second.Log());
    EXPECT_LT(a.requests.front().time, b.requests.back().time);
    EXPECT_LT(b.requests.front().time, a.requests.back().time);
}

// The two units hold different settings, so their memories can be told apart by content.
TEST_F(CtlTest, UploadFromSeveralUnitsNamesEachFileAfterItsPort)
{
    SimulatedDesk& first = AddUnit({}, changed_);
    SimulatedDesk& second = AddUnit({}, fresh_);
    const ProgramResult run = Kv73ctl(
        {"upload", "--port", first.Link(), "--port", second.Link(), "--image", folder_.File("unit.bin")});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // Both links are named "port", in folders of their own.
    std::set<std::string> saved;
    // The test asks only that the names begin with "unit-". The contents are collected in a set
    // because the loop does not know which file came from which unit.
    for (const auto& entry : std::filesystem::directory_iterator(folder_.File(""))) {
        if (entry.path().filename().string().starts_with("unit-"))
            saved.insert(FileText(entry.path()));
    }
    std::set<std::string> memories;
    for (SimulatedDesk* unit : {&first, &second}) {
        unit->StopUnit();
        const Bytes memory = unit->Memory();
        memories.insert(std::string(memory.begin(), memory.end()));
    }
    EXPECT_EQ(saved, memories);
    // Had the second file replaced the first, one content would be left. A set also drops
    // duplicates, so a count of 2 shows that both memories were saved and that they differ.
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(CtlTest, CtrlCStopsTheTransferAndClosesThePort)
{
    // With this option the unit stays silent until SwitchOn sends its signal. The test never does
    // that, so kv73ctl is kept waiting for a unit that does not answer.
    SimulatedDesk& unit = AddUnit({"--switch-on=signal"}, fresh_);
    ChildProgram program({KV73CTL_PATH, "upload", "--port", unit.Link(), "-o", folder_.File("out.sf")});
    // The signal goes out only after the prompt has appeared, so it meets a program that is
    // already calling the unit and not one that is still starting. ASSERT, because the rest means
    // nothing without the prompt.
    ASSERT_TRUE(program.WaitForError("press its \"on\" button", milliseconds(5000)));
    program.Signal(SIGINT);
    const ProgramResult run = program.Finish(milliseconds(5000));
    // 128 plus the signal's number, as shells report it: SIGINT is 2, which gives 130.
    EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Interrupted")) << run.out;
    // An interrupted upload has nothing whole to save, so no output file may be left behind.
    EXPECT_FALSE(std::ifstream(folder_.File("out.sf")).good());
    // The port is free again: the window opens it.
    SerialPort port;
    const std::optional<Failure> failure = port.Open(QString::fromStdString(unit.Link()));
    EXPECT_FALSE(failure) << (failure ? FailureText(*failure) : "");
}

// The unit's end of the line goes away while kv73ctl calls it: the call
// ends at once with the port's error, as the window's does.
TEST_F(CtlTest, APortLostWhileWaitingEndsTheRun)
{
    // The unit is never switched on, so the loss of the port falls into the time when kv73ctl is
    // still waiting for a first answer.
    SimulatedDesk& unit = AddUnit({"--switch-on=signal"}, fresh_);
    ChildProgram program({KV73CTL_PATH, "upload", "--port", unit.Link(), "-o", folder_.File("out.sf")});
    ASSERT_TRUE(program.WaitForError("press its \"on\" button", milliseconds(5000)));
    // Ending the simulator's process closes its side of the pseudo-terminal, which kv73ctl sees as
    // the port going away.
    unit.StopUnit();
    const ProgramResult run = program.Finish(milliseconds(5000));
    // The status is the port's 3 and not 4, which stands for a unit that does not answer on a
    // working port.
    EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Com Is Error: The port went away")) << run.out;
    EXPECT_FALSE(std::ifstream(folder_.File("out.sf")).good());
}

// Files for show, diff and check; "+" marks a byte of 0xFF in an image.
struct FileCase {
    const char* name;
    std::vector<std::string> arguments; // $A and $B are the files below
    std::string a;
    std::string b;
    int exitStatus;
    // Each of these must appear in standard output or standard error; an empty list leaves the
    // exit status as the only check.
    std::vector<const char*> says;
};

TEST_F(CtlTest, ShowDiffAndCheckReadProfilesAndImages)
{
    // The temporary returned by Transferred lives until the end of the statement, long enough for
    // the string to copy its bytes.
    const std::string image(reinterpret_cast<const char*>(Transferred(ImageOf(changed_)).data()), TransferEnd);
    const std::string changedProfile = FileText(Profile(changed_));
    // Saved to the same default path as the line before, so each profile has to be read into a
    // string before the next one replaces it.
    const std::string freshProfile = FileText(Profile(fresh_));
    // Equal means equal in value: "00" and "0" are the same hour, and a profile equals the image
    // made from it. In check, a number out of range is reported and the status stays 0: 30 becomes
    // 24, 75 becomes 59, and -1 ends up in one byte as 255. A text that cannot be stored gives 6.
    // The letter U+03A9 is refused in an SMS text but only reported in the port's name.
    const FileCase cases[] = {
        {"show a profile", {"show", "$A"}, freshProfile, "", 0, {"Com Port", "com3", "Passord", "9517"}},
        {"show an image", {"show", "$A"}, image, "", 0, {"Telefon nummer til SIM kort", "+4790000001"}},
        {"diff equal", {"diff", "$A", "$B"}, changedProfile, changedProfile, 0, {}},
        {"diff a profile and its image", {"diff", "$A", "$B"}, changedProfile, image, 0, {}},
        {"diff two profiles", {"diff", "$A", "$B"}, freshProfile, changedProfile, 5, {"Passord", "9517", "2468"}},
        {"diff hours written two ways", {"diff", "$A", "$B"}, "[SYS]\r\ngkh1=00\r\n", "[SYS]\r\ngkh1=0\r\n", 0, {}},
        {"check clamps",
         {"check", "$A"},
         "[SYS]\r\ngkh1=30\r\ngkf1=75\r\nxjsj=500\r\ndsh2=ab\r\ngjh1=-1\r\n",
         "",
         0,
         {"\"1. Livstegnsdetektor Start tid time\": \"30\" becomes \"24\"",
          "\"1. Livstegnsdetektor Start tid minutt\": \"75\" becomes \"59\"", "\"500\" becomes \"240\"",
          "\"ab\" becomes \"0\"", "\"-1\" is stored as 255", "missing: \"Com Port\""}},
        {"check too long",
         {"check", "$A"},
         "[TEL]\r\ncall3=123456789012345678901\r\n",
         "",
         6,
         {"refused: \"Alarm oppringnings nr. 3\" is too long: at most 20 characters"}},
        {"check utf-8",
         {"check", "$A"},
         "\xEF\xBB\xBF[COM]\r\nComName=com\xCE\xA9\r\n[OTH]\r\nr1=SOS \xCE\xA9 hjelp\r\n",
         "",
         6,
         {"refused: \"Stor SOS alarmknapp tekst\" holds U+03A9, a character with no Windows-1252 byte.",
          "\"Com Port\": 1 character(s) with no Windows-1252 byte"}},
        {"show a file that is not there", {"show", "$B"}, "", "", 2, {"No such file"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = folder_.File("a.sf");
        // The size of the content picks the name: exactly TransferEnd bytes is an image and gets
        // ".bin", any other size is a profile and gets ".sf".
        const std::string b = c.b.size() == static_cast<std::size_t>(TransferEnd) ? folder_.File("b.bin")
                                                                                  : folder_.File("b.sf");
        const std::string aFile = c.a.size() == static_cast<std::size_t>(TransferEnd) ? folder_.File("a.bin") : a;
        PutText(aFile, c.a);
        // Clears away the file of an earlier case. The last case shows $B with no content for it
        // and expects "No such file", which a leftover file would spoil.
        std::remove(b.c_str());
        if (!c.b.empty())
            PutText(b, c.b);
        std::vector<std::string> arguments;
        // Only an argument that is exactly "$A" or "$B" is replaced; the command and its options
        // pass through unchanged.
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "$A" ? aFile : argument == "$B" ? b : argument);
        const ProgramResult run = Kv73ctl(arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
        for (const char* part : c.says)
            EXPECT_TRUE(Holds(run.out + run.err, part)) << part << "\n" << run.out << run.err;
    }
}

// What a file is, by its size and content, for every command that reads
// one. A refusal comes before any port is opened: the port named does not
// exist, so a download that got as far as opening it would end in status 3.
// Each refusal says why, and names itself "not-a-profile" in JSON.
TEST_F(CtlTest, AFileThatIsNotAProfileIsRefusedBeforeAnyPortIsOpened)
{
    const Bytes memory = Transferred(ImageOf(changed_));
    const std::string image(memory.begin(), memory.end());
    // A xorshift generator with a fixed start gives the same bytes on each run. The start must not
    // be 0, because the shifts and exclusive-ors would then yield 0 for ever. The row below
    // expects the refusal for a NUL byte, so another start or length must still produce a zero
    // byte among the values.
    std::string random(1000, '\0');
    std::uint32_t state = 2463534242u;
    for (char& c : random) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        c = static_cast<char>(state >> 24);
    }
    std::string padded = "[tel]\r\nown=+4790000001\r\n[sys]\r\nmm=2468\r\n";
    // Readable profile text filled up with newlines to the exact size of an image, to show that
    // the size decides before the content is looked at.
    padded.resize(TransferEnd, '\n');
    const char* const noKeys = "not a profile: it holds none of the profile's settings";
    const char* const nul = "not a profile: it holds a NUL byte";
    const char* const imageSize = "not a profile: a file of exactly 3584 bytes is taken as a memory image";
    // download, verify, check, show, diff (of the file with itself)
    struct Row {
        const char* name;
        std::string bytes;
        std::array<int, 5> exitStatus;
        const char* says; // why a refusal (status 2) refuses
    };
    // Status 3 means that the file was accepted and the run went on to the missing port. An image
    // of 3584 bytes can be shown and compared, but download, verify and check refuse it. One byte
    // fewer or more makes it a would-be profile without a known key. The PNG header is given its
    // length, 16, because it holds NUL bytes that would otherwise end the literal early.
    const Row rows[] = {
        {"random bytes", random, {2, 2, 2, 2, 2}, nul},
        {"png header", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), {2, 2, 2, 2, 2}, nul},
        {"empty", "", {2, 2, 2, 2, 2}, noKeys},
        {"profile in lower case", "[tel]\r\nown=+4790000001\r\n[sys]\r\nmm=2468\r\n", {3, 3, 0, 0, 0}, ""},
        {"image of 3583 bytes", image.substr(0, TransferEnd - 1), {2, 2, 2, 2, 2}, noKeys},
        {"image of 3584 bytes", image, {2, 2, 2, 0, 0}, imageSize},
        {"image of 3585 bytes", image + '\xFF', {2, 2, 2, 2, 2}, noKeys},
        {"profile padded to 3584 bytes", padded, {2, 2, 2, 0, 0}, imageSize},
    };
    const std::string port = folder_.File("no-port");
    for (const Row& row : rows) {
        const std::string file = folder_.File("file");
        PutText(file, row.bytes);
        // The order is that of the exitStatus columns, since the loop uses one index for both.
        const std::vector<std::string> commands[] = {
            {"download", "--port", port, file},
            {"verify", "--port", port, file},
            {"check", file},
            {"show", file},
            {"diff", file, file},
        };
        for (std::size_t i = 0; i < std::size(commands); ++i) {
            SCOPED_TRACE(std::string(row.name) + ", " + commands[i].front());
            const ProgramResult run = Kv73ctl(commands[i]);
            EXPECT_EQ(run.exitStatus, row.exitStatus[i]) << run.out << run.err;
            // A refusal is checked in both forms: as text, where the file's path stands before the
            // reason, and as JSON, where the message must be the reason alone.
            if (run.exitStatus == 2) {
                EXPECT_TRUE(Holds(run.err, file + ": " + row.says)) << run.err;
                std::vector<std::string> json = commands[i];
                // Goes in right after the command, which has to stay the first argument.
                json.insert(json.begin() + 1, "--json");
                const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(Kv73ctl(json).out))
                                              .object()[QStringLiteral("error")]
                                              .toObject();
                EXPECT_EQ(error[QStringLiteral("kind")].toString(), QStringLiteral("not-a-profile"));
                EXPECT_EQ(error[QStringLiteral("message")].toString().toStdString(), row.says);
            }
            // Makes sure that show read the file as the right kind. The real image must give the
            // phone number, and the short lower-case profile its code 2468. The padded profile has
            // the image's size but not its bytes, so it enters neither branch.
            if (commands[i].front() == "show" && run.exitStatus == 0 && row.bytes == image) {
                EXPECT_TRUE(Holds(run.out, "+4790000001")) << run.out;
            } else if (commands[i].front() == "show" && run.exitStatus == 0 && row.bytes.size() != image.size()) {
                EXPECT_TRUE(Holds(run.out, "2468")) << run.out;
            }
        }
    }
}

// With --json every run prints exactly one object whose exitStatus is the
// process's, with `error` exactly when the run failed before a unit was
// reached, and the command's own member otherwise.
struct JsonCase {
    const char* name;
    std::vector<std::string> arguments; // $PROFILE, $LONG, $IMAGE, $UNIT, $NOPORT, $MISSING are replaced
    int exitStatus;
    const char* errorKind; // nullptr: no error
    const char* member;    // the command's own member, or nullptr
};

// Adds to CtlTest a set of named files that the tables can refer to before their paths are known,
// and one check that a run's JSON has to pass.
class CtlJson : public CtlTest {
protected:
    void SetUp() override
    {
        FakeForm tooLong = changed_;
        tooLong.SetRaw("edt_call3", std::string(21, '4'));
        const std::string image(reinterpret_cast<const char*>(Transferred(ImageOf(changed_)).data()), TransferEnd);
        PutText(folder_.File("unit.bin"), image);
        // "$MISSING" lies in a folder that is never created, so it fails as an input and as an
        // output alike. "$UNIT" is not in the map because its link changes with each unit.
        names_ = {{"$PROFILE", Profile(changed_)},         {"$LONG", Profile(tooLong, "long.sf")},
                  {"$FRESH", Profile(fresh_, "fresh.sf")}, {"$IMAGE", folder_.File("unit.bin")},
                  {"$NOPORT", folder_.File("no-port")},    {"$MISSING", folder_.File("missing/out.sf")},
                  {"$OUT", folder_.File("out.sf")}};
    }

    // Builds the whole command line, the program's path included, so the result goes to RunProgram
    // and not to Kv73ctl, which would add the path again. {"show", "$IMAGE"} becomes the path,
    // "show" and the path of unit.bin; words that are not in the map stay as they are.
    std::vector<std::string> Arguments(const std::vector<std::string>& arguments, const std::string& unit) const
    {
        std::vector<std::string> replaced{KV73CTL_PATH};
        for (const std::string& a : arguments)
            replaced.push_back(a == "$UNIT" ? unit : names_.contains(a) ? names_.at(a) : a);
        return replaced;
    }

    // The one JSON object of the run, checked against the case.
    static QJsonObject Check(const ProgramResult& run, const std::string& command, int exitStatus,
                             const char* errorKind, const char* member)
    {
        EXPECT_EQ(run.exitStatus, exitStatus) << run.out << run.err;
        QJsonParseError parseError{};
        // The parser reports an error for anything that follows the first value, so a second
        // object or a stray line of text fails here.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(run.out), &parseError);
        EXPECT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString() << run.out;
        EXPECT_TRUE(document.isObject()) << run.out;
        const QJsonObject object = document.object();
        EXPECT_EQ(object[QStringLiteral("command")].toString().toStdString(), command) << run.out;
        // The default of -1 keeps a missing member from passing as status 0.
        EXPECT_EQ(object[QStringLiteral("exitStatus")].toInt(-1), run.exitStatus) << run.out;
        const QJsonObject error = object[QStringLiteral("error")].toObject();
        // Works both ways: an error that is expected must be there, and one that is not expected
        // must be absent.
        EXPECT_EQ(object.contains(QStringLiteral("error")), errorKind != nullptr) << run.out;
        if (errorKind) {
            EXPECT_EQ(error[QStringLiteral("kind")].toString().toStdString(), errorKind) << run.out;
            EXPECT_FALSE(error[QStringLiteral("message")].toString().isEmpty()) << run.out;
        }
        if (member) {
            EXPECT_TRUE(object[QLatin1String(member)].isArray()) << member << "\n" << run.out;
        }
        return object;
    }

    std::map<std::string, std::string> names_;
};

TEST_F(CtlJson, EveryCommandAndEveryExitStatusPrintsOneObject)
{
    // Each unit starts with changed_, so verifying it against "$FRESH" finds differences and ends
    // with 5. Where a unit was tried, even at a port that does not exist, the result stands under
    // "units" and there is no error member; the error member belongs to runs that ended before
    // that.
    const JsonCase cases[] = {
        {"download", {"download", "--json", "--port", "$UNIT", "$PROFILE"}, 0, nullptr, "units"},
        {"upload", {"upload", "--json", "--port", "$UNIT", "-o", "$OUT"}, 0, nullptr, "units"},
        {"verify differs", {"verify", "--json", "--port", "$UNIT", "$FRESH"}, 5, nullptr, "units"},
        {"show", {"show", "--json", "$IMAGE"}, 0, nullptr, "settings"},
        {"diff", {"diff", "--json", "$PROFILE", "$FRESH"}, 5, nullptr, "differences"},
        {"check", {"check", "--json", "$PROFILE"}, 0, nullptr, "findings"},
        {"check refuses", {"check", "--json", "$LONG"}, 6, nullptr, "findings"},
        {"unknown command", {"erase", "--json"}, 2, "usage", nullptr},
        {"unknown option", {"show", "--json", "--colour", "$PROFILE"}, 2, "usage", nullptr},
        {"missing file", {"show", "--json", "$MISSING"}, 2, "unreadable", nullptr},
        {"image for a profile", {"download", "--json", "--port", "$NOPORT", "$IMAGE"}, 2, "not-a-profile", nullptr},
        {"output into a missing folder",
         {"upload", "--json", "--port", "$NOPORT", "-o", "$MISSING"},
         2,
         "unwritable",
         nullptr},
        {"text too long", {"download", "--json", "--port", "$NOPORT", "$LONG"}, 6, "refused", nullptr},
        {"no such port", {"download", "--json", "--port", "$NOPORT", "$PROFILE"}, 3, nullptr, "units"},
        {"no answer", {"download", "--json", "--wait", "1", "--port", "$UNIT", "$PROFILE"}, 4, nullptr, "units"},
    };
    for (const JsonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Status 4 is expected in one row only, the one that needs a unit that does not answer;
        // the other rows get a unit that is ready.
        const bool asleep = c.exitStatus == 4;
        // A unit is started for each case, even for those that only read files, so that "$UNIT"
        // can be replaced without asking whether the row uses it.
        SimulatedDesk& unit = AddUnit(
            asleep ? std::vector<std::string>{"--switch-on=signal"} : std::vector<std::string>{}, changed_);
        const ProgramResult run = RunProgram(Arguments(c.arguments, unit.Link()), RunWait);
        // The object repeats the command as it was typed, even "erase", which is not a command.
        const QJsonObject object = Check(run, c.arguments[0], c.exitStatus, c.errorKind, c.member);
        // Both failures that concern a file name the one in a missing folder.
        const std::string kind = c.errorKind ? c.errorKind : "";
        if (kind == "unwritable" || kind == "unreadable") {
            EXPECT_EQ(object[QStringLiteral("error")].toObject()[QStringLiteral("file")].toString().toStdString(),
                      names_.at("$MISSING"));
        }
    }
}

// Texts of a profile's SMS field; a download and check refuse exactly those
// the unit cannot store. A download that is not refused goes on to open the
// port, which does not exist (status 3).
TEST_F(CtlTest, DownloadAndCheckRefuseExactlyTheTextsTheUnitCannotStore)
{
    struct Row {
        const char* name;
        std::string file;
        bool refused;
        const char* says;
    };
    // The UTF-8 byte order mark. With it a file is read as UTF-8, without it as Windows-1252, so
    // the same Norwegian letters appear below once in each encoding.
    const std::string mark = "\xEF\xBB\xBF";
    // A tab is accepted around a text but refused inside it, while U+0001 is refused even at the
    // end. The NUL row gives its length, 25, because the literal would otherwise stop at the NUL.
    // Some literals are split before a "b", which the compiler would otherwise take as one more
    // hexadecimal digit of the escape.
    const Row rows[] = {
        {"chinese", mark + "[JFQ]\r\nm1=Hjelp \xE4\xB8\xAD\r\n", true, "holds U+4E2D"},
        {"euro sign", "[JFQ]\r\nm1=Pris 5 \x80\r\n", false, ""},
        {"end-of-text byte", "[JFQ]\r\nm1=Kj\xF8p \xFF her\r\n", true, "(U+00FF), where the unit ends a text"},
        {"NUL", std::string("[JFQ]\r\nm1=Hj\0lp knapp 1\r\n", 25), true, "not a profile: it holds a NUL byte"},
        {"tab", "[JFQ]\r\nm1=Hjelp\tknapp 1\r\n", true, "holds the control character U+0009"},
        {"escape first", "[JFQ]\r\nm1=\x1B[31mHjelp\r\n", true, "holds the control character U+001B"},
        {"U+0001 last", "[JFQ]\r\nm1=Hjelp\x01\r\n", true, "holds the control character U+0001"},
        {"tab around, white space as a blank is", "[JFQ]\r\nm1=\tHjelp\t\r\n", false, ""},
        {"norwegian",
         "[JFQ]\r\nm1=Bl\xE5"
         "b\xE6r og r\xF8mme\r\n",
         false, ""},
        {"norwegian in utf-8",
         mark
             + "[JFQ]\r\nm1=Bl\xC3\xA5"
               "b\xC3\xA6r\r\n",
         false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string file = folder_.File("texts.sf");
        PutText(file, row.file);
        const bool notAProfile = Holds(row.says, "not a profile");
        const ProgramResult check = Kv73ctl({"check", file});
        // A file that is no profile gives 2 and a text that cannot be stored gives 6, from both
        // commands. They part only for an accepted file: check is then done and ends with 0, while
        // download goes on to the missing port and ends with 3.
        EXPECT_EQ(check.exitStatus, notAProfile ? 2 : row.refused ? 6 : 0) << check.out << check.err;
        const ProgramResult download = Kv73ctl({"download", "--port", folder_.File("no-port"), file});
        EXPECT_EQ(download.exitStatus, notAProfile ? 2 : row.refused ? 6 : 3) << download.out << download.err;
        for (const ProgramResult* run : {&check, &download})
            EXPECT_TRUE(Holds(run->out + run->err, row.says)) << run->out << run->err;
    }
}

TEST_F(CtlJson, EachFindingNamesItsControlLabelLimitAndLength)
{
    // No unit is needed, since check reads a file only; the empty link is never put in because
    // "$UNIT" is not among the arguments.
    const ProgramResult run = RunProgram(Arguments({"check", "--json", "$LONG"}, ""), RunWait);
    const QJsonArray findings = Check(run, "check", 6, nullptr, "findings")[QStringLiteral("findings")].toArray();
    ASSERT_FALSE(findings.isEmpty());
    bool refusedSeen = false;
    for (const QJsonValue& value : findings) {
        const QJsonObject f = value.toObject();
        // The members must be there in each finding, whatever its kind, so that a reader of the
        // JSON need not ask first which ones exist.
        for (const char* key : {"kind", "control", "label", "limit", "length", "text"})
            EXPECT_TRUE(f.contains(QLatin1String(key))) << key;
        if (f[QStringLiteral("kind")].toString() == QStringLiteral("refused")) {
            refusedSeen = true;
            EXPECT_EQ(f[QStringLiteral("control")].toString(), QStringLiteral("edt_call3"));
            EXPECT_EQ(f[QStringLiteral("label")].toString(), QStringLiteral("Alarm oppringnings nr. 3"));
            EXPECT_EQ(f[QStringLiteral("limit")].toInt(), 20);
            EXPECT_EQ(f[QStringLiteral("length")].toInt(), 21);
        }
    }
    // Without this the test would pass if no finding were of the kind "refused", because the
    // checks inside the loop would then never run.
    EXPECT_TRUE(refusedSeen);
}

// Ctrl+C, SIGTERM and SIGHUP stop the transfer alike; the status tells which.
TEST_F(CtlJson, EachSignalEndsWithItsOwnStatus)
{
    // Each status is 128 plus the signal's number: SIGINT is 2, SIGTERM 15 and SIGHUP 1.
    const std::pair<int, int> stops[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& [signal, status] : stops) {
        SCOPED_TRACE(signal);
        SimulatedDesk& unit = AddUnit({"--switch-on=signal"}, fresh_);
        ChildProgram program(Arguments({"upload", "--json", "--port", "$UNIT", "-o", "$OUT"}, unit.Link()));
        ASSERT_TRUE(program.WaitForError("press its \"on\" button", milliseconds(5000)));
        program.Signal(signal);
        const QJsonObject object = Check(program.Finish(milliseconds(5000)), "upload", status, nullptr, "units");
        // The status is given twice, for the run and for the unit, and both must name the signal.
        EXPECT_EQ(object[QStringLiteral("units")].toArray().at(0).toObject()[QStringLiteral("exitStatus")].toInt(),
                  status);
        EXPECT_FALSE(std::ifstream(names_.at("$OUT")).good());
    }
}

// Every output is checked before any port opens: what is no regular file,
// or a place that takes no new file, is refused and stays as it was. The
// port named does not exist, so a run that opened it would end in status 3.
TEST_F(CtlTest, AnOutputThatIsNoRegularFileIsRefusedBeforeAnyPortOpens)
{
    // An ordinary open of a FIFO for writing waits for a reader, and this one has none, so a
    // program that simply opened its output could hang here until the run's time limit.
    ASSERT_EQ(::mkfifo(folder_.File("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(folder_.File("folder"));
    std::filesystem::create_symlink(folder_.File("fifo"), folder_.File("link-to-fifo"));
    // A full disk of its own, where the system lets this user make a device.
    const bool device = ::mknod(folder_.File("full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0;
    struct Row {
        std::string option;
        std::string file;
        std::filesystem::file_type stays; // none: nothing may appear there
        const char* says;
    };
    using enum std::filesystem::file_type;
    // Both output options are tried on nearly the same places, as each of them has to be checked
    // before the port is.
    std::vector<Row> rows = {
        {"--image", "fifo", fifo, "cannot be written: not a regular file"},
        {"-o", "fifo", fifo, "cannot be written: not a regular file"},
        {"--image", "link-to-fifo", symlink, "cannot be written: not a regular file"},
        {"--image", "folder", directory, "cannot be written: Is a directory"},
        {"-o", "folder", directory, "cannot be written: Is a directory"},
        {"--image", "missing/unit.bin", not_found, "cannot be written: No such file or directory"},
        {"-o", "missing/unit.sf", not_found, "cannot be written: No such file or directory"},
    };
    // Making a device node needs rights that an ordinary user does not have. Where mknod fails
    // these rows are left out, and the test still covers the others.
    if (device) {
        rows.push_back({"--image", "full", character, "cannot be written: not a regular file"});
        rows.push_back({"-o", "full", character, "cannot be written: not a regular file"});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.option + " " + row.file);
        const std::string file = folder_.File(row.file);
        const ProgramResult run = Kv73ctl({"upload", "--port", folder_.File("no-port"), row.option, file});
        EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
        EXPECT_TRUE(Holds(run.err, file + ": " + row.says)) << run.err;
        // symlink_status looks at the link itself and does not follow it. This catches a run that
        // replaces the link, the FIFO or the folder with a regular file, and also one that creates
        // something at a missing place.
        EXPECT_EQ(std::filesystem::symlink_status(file).type(), row.stays);
    }
}

// A port is opened by the name as given, whatever its characters, and named
// so in what is printed; links whose paths differ only where a lock file's
// name has "_" for "/" are two ports.
TEST_F(CtlTest, PortsOpenByTheNamesGiven)
{
    // Each inner list is one run of kv73ctl. The first two rows have one port with letters outside
    // ASCII; the third gives two ports at once, whose names would be the same if "/" were written
    // as "_".
    const std::vector<std::vector<std::string>> rows = {
        {"sim-\xC3\xA6\xC3\xB8\xC3\xA5"}, {"sim-\xE4\xB8\xAD\xE6\x96\x87"}, {"a_b", "a/b"}};
    // Must exist before the simulator is asked to put its link at "a/b".
    std::filesystem::create_directory(folder_.File("a"));
    const std::string profile = Profile(changed_);
    for (const std::vector<std::string>& names : rows) {
        SCOPED_TRACE(names.front());
        std::vector<std::unique_ptr<SimProcess>> units;
        std::vector<std::string> arguments = {"download", "--json"};
        for (const std::string& name : names) {
            units.push_back(
                std::make_unique<SimProcess>(folder_, std::vector<std::string>{"--link=" + folder_.File(name)}));
            // ASSERT, because kv73ctl is given the name from the table and not the printed one; if
            // the two differed, a failure below would say nothing about kv73ctl.
            ASSERT_EQ(units.back()->PrintedPath(), folder_.File(name));
            arguments.insert(arguments.end(), {"--port", folder_.File(name)});
        }
        arguments.push_back(profile);
        const ProgramResult run = Kv73ctl(arguments);
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        const QJsonArray listed =
            QJsonDocument::fromJson(QByteArray::fromStdString(run.out)).object()[QStringLiteral("units")].toArray();
        // Stops the test when the count is wrong, as the loop below reads one entry for each name.
        // It also expects the units in the order of the --port options.
        ASSERT_EQ(listed.size(), static_cast<qsizetype>(names.size())) << run.out;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QJsonObject unit = listed.at(static_cast<qsizetype>(i)).toObject();
            EXPECT_EQ(unit[QStringLiteral("port")].toString().toStdString(), folder_.File(names[i]));
            EXPECT_EQ(unit[QStringLiteral("result")].toString(), QStringLiteral("success")) << run.out;
        }
    }
    const std::string missing = folder_.File("sim-\xC3\xB8-missing");
    // The semicolon belongs to the expected text: it shows that the name is printed to its end and
    // unchanged.
    const std::string says = "There is no serial port " + missing + ";";
    const ProgramResult text = Kv73ctl({"download", "--port", missing, profile});
    EXPECT_EQ(text.exitStatus, 3);
    EXPECT_TRUE(Holds(text.out, says)) << text.out;
    const ProgramResult json = Kv73ctl({"download", "--json", "--port", missing, profile});
    const QJsonObject unit = QJsonDocument::fromJson(QByteArray::fromStdString(json.out))
                                 .object()[QStringLiteral("units")]
                                 .toArray()
                                 .at(0)
                                 .toObject();
    EXPECT_EQ(unit[QStringLiteral("port")].toString().toStdString(), missing);
    EXPECT_TRUE(Holds(unit[QStringLiteral("message")].toString().toStdString(), says)) << json.out;
}

// Standard output that does not take what it is given (a full disk, a
// closed stream) ends the run with status 2 and says so, as cat does.
TEST_F(CtlTest, AWriteToStandardOutputThatFailsEndsTheRun)
{
    SimulatedDesk& unit = AddUnit({}, changed_);
    const std::string profile = Profile(changed_);
    // A file name of "-" sends the upload to standard output, so the image and the profile meet
    // the same failure as the printed reports do.
    const std::vector<std::string> commands[] = {
        {"show", profile},
        {"show", "--json", profile},
        {"check", profile},
        {"diff", profile, Profile(fresh_, "fresh.sf")},
        {"upload", "--port", unit.Link(), "--image", "-"},
        {"upload", "--port", unit.Link(), "-o", "-"},
        {"--help"},
    };
    const std::pair<Output, const char*> outputs[] = {{Output::Full, "No space left on device"},
                                                      {Output::Closed, "Bad file descriptor"}};
    for (const auto& [output, words] : outputs) {
        for (const std::vector<std::string>& command : commands) {
            SCOPED_TRACE(command.front() + " " + command.back() + ", " + words);
            std::vector<std::string> arguments = command;
            arguments.insert(arguments.begin(), KV73CTL_PATH);
            // Calls RunProgram itself, because Kv73ctl has no way to say where standard output
            // should go.
            const ProgramResult run = RunProgram(arguments, RunWait, output);
            // The failed write outranks the command's own result: the diff here compares two
            // different profiles and would otherwise end with 5.
            EXPECT_EQ(run.exitStatus, 2) << run.err;
            EXPECT_TRUE(Holds(run.err, std::string("standard output: ") + words)) << run.err;
        }
    }
}

struct UsageCase {
    std::vector<std::string> arguments;
    int exitStatus;
    const char* out; // in standard output
    const char* err; // in standard error
};

// The command line as a shell user types it: help of every kind answers with
// status 0 and anything that is no command is a usage error, status 2.
TEST_F(CtlTest, HelpAndVersionAnswerAndWhatIsNoCommandIsAUsageError)
{
    // A usage error is told on standard error, or as an object on standard output when --json is
    // given, even where no command is. Help and version need none of a command's other arguments,
    // so "download --version" answers without a port or a profile.
    const UsageCase cases[] = {
        {{}, 2, "", "kv73ctl: no command given\nTry 'kv73ctl --help'."},
        {{"--json"}, 2, "\"kind\": \"usage\"", ""},
        {{"--json", "show"}, 2, "the command comes first", ""},
        {{"download", "--version"}, 0, "kv73ctl 1.0", ""},
        {{"show", "--version"}, 0, "kv73ctl 1.0", ""},
        {{"help"}, 0, "Usage: kv73ctl download", ""},
        {{"help", "--help"}, 0, "Usage: kv73ctl help COMMAND", ""},
        {{"help", "help"}, 0, "Usage: kv73ctl help COMMAND", ""},
        {{"help", "upload"}, 0, "Usage: kv73ctl upload", ""},
        {{"help", "erase"}, 2, "", "unknown command 'erase'"},
        {{"help", "show", "diff"}, 2, "", "help takes one command"},
    };
    for (const UsageCase& c : cases) {
        std::string line;
        for (const std::string& a : c.arguments)
            line += " " + a;
        SCOPED_TRACE("kv73ctl" + line);
        const ProgramResult run = Kv73ctl(c.arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
        // Where a row gives "" for a stream, this check passes whatever was printed there.
        EXPECT_TRUE(Holds(run.out, c.out)) << run.out;
        EXPECT_TRUE(Holds(run.err, c.err)) << run.err;
    }
}

// What a unit or a file holds is shown, never sent to the terminal as its
// control codes; JSON escapes them as JSON does.
TEST_F(CtlTest, ShowAndCheckPrintControlCharactersAsEscapes)
{
    FakeForm held = changed_;
    // Puts an escape sequence that clears a terminal's screen into an SMS text, as a unit might
    // hold it.
    held.SetRaw("edt_m1", "Hjelp\x1B[2Jnaa");
    const Bytes memory = Transferred(ImageOf(held));
    PutText(folder_.File("unit.bin"), std::string(memory.begin(), memory.end()));
    // The hour begins with the same sequence and so is not a plain number; check has to report it,
    // which makes it print the value from the file.
    PutText(folder_.File("clamped.sf"), "[SYS]\r\ngkh1=\x1B[2J7\r\n");
    const std::vector<std::string> commands[] = {
        {"show", folder_.File("unit.bin")},
        {"diff", folder_.File("unit.bin"), Profile(changed_)},
        {"check", folder_.File("clamped.sf")},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front());
        const ProgramResult run = Kv73ctl(command);
        // The byte itself must not appear, while its spelling in four visible characters must, so
        // leaving the text out would not pass either.
        EXPECT_EQ(run.out.find('\x1B'), std::string::npos) << run.out;
        EXPECT_TRUE(Holds(run.out, "\\x1B[2J")) << run.out;
    }
    std::vector<std::string> json = commands[0];
    json.insert(json.begin() + 1, "--json");
    EXPECT_TRUE(Holds(Kv73ctl(json).out, "Hjelp\\u001b[2Jnaa"));
}

} // namespace
