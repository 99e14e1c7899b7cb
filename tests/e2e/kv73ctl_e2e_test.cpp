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

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>

using namespace kv73;

namespace {

const milliseconds RunWait(30000);

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void PutText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

ProgramResult Kv73ctl(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), KV73CTL_PATH);
    return RunProgram(std::move(arguments), RunWait);
}

bool Holds(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// The line of a table that begins with `start`.
std::string Row(const std::string& table, const std::string& start)
{
    const std::size_t at = table.find("\n" + start);
    return at == std::string::npos ? std::string() : table.substr(at + 1, table.find('\n', at + 1) - at - 1);
}

// Units on a desk of their own, each a kv73sim with its memory and log.
class CtlTest : public ::testing::Test {
protected:
    SimulatedDesk& AddUnit(std::vector<std::string> options, const FormFields& memory)
    {
        units_.push_back(std::make_unique<SimulatedDesk>(std::move(options), Transferred(ImageOf(memory))));
        EXPECT_TRUE(units_.back()->Ready());
        return *units_.back();
    }

    // A profile file of the given fields.
    std::string Profile(const FormFields& fields, const std::string& name = "profile.sf")
    {
        const std::string path = folder_.File(name);
        EXPECT_FALSE(SaveProfile(path, fields).has_value());
        return path;
    }

    const FakeForm fresh_ = FakeForm::FreshWindow();
    const FakeForm changed_ = ChangedForm();
    ScratchFolder folder_;
    std::vector<std::unique_ptr<SimulatedDesk>> units_;
};

using CtlWindowTest = WindowFixture<>;

TEST_F(CtlWindowTest, DownloadSendsWhatTheWindowSendsForTheSameProfile)
{
    ScratchFolder folder;
    const std::string profile = folder.File("changed.sf");
    ASSERT_FALSE(SaveProfile(profile, ChangedForm()).has_value());
    const SettingsImage expected = ImageOf(ChangedForm());

    SimulatedDesk byWindow({}, Transferred(ImageOf(FakeForm::FreshWindow())));
    SimulatedDesk byCtl({}, Transferred(ImageOf(FakeForm::FreshWindow())));
    ASSERT_TRUE(byWindow.Ready() && byCtl.Ready());
    LoadProfile(profile, *window_);
    EXPECT_EQ(byWindow.Run(*window_, "btn_down", milliseconds(5000)).message, MessageDownloadSuccess);
    const ProgramResult run = Kv73ctl({"download", "--port", byCtl.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    byWindow.StopUnit();
    byCtl.StopUnit();

    const std::vector<Bytes> sent = UnitTraffic(byCtl.Log()).RequestBytes();
    EXPECT_EQ(Outlines(sent), Outlines(UnitTraffic(byWindow.Log()).RequestBytes()));
    EXPECT_EQ(sent, DownloadFrames(expected));
    EXPECT_EQ(byCtl.Memory(), Transferred(expected));
}

TEST_F(CtlWindowTest, UploadSavesTheProfileTheWindowSavesAfterReading)
{
    ScratchFolder folder;
    SimulatedDesk unit({}, Transferred(ImageOf(ChangedForm())));
    ASSERT_TRUE(unit.Ready());
    EXPECT_EQ(unit.Run(*window_, "btn_load", milliseconds(5000)).message, MessageUploadSuccess);
    ASSERT_FALSE(SaveProfile(folder.File("window.sf"), *window_).has_value());

    const ProgramResult run = Kv73ctl(
        {"upload", "--port", unit.Link(), "-o", folder.File("ctl.sf"), "--image", folder.File("ctl.bin")});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(FileText(folder.File("ctl.sf")), FileText(folder.File("window.sf")));
    unit.StopUnit();
    const Bytes image = unit.Memory();
    EXPECT_EQ(FileText(folder.File("ctl.bin")), std::string(image.begin(), image.end()));
}

TEST_F(CtlTest, VerifyTellsWhetherTheUnitHoldsTheProfile)
{
    const std::string profile = Profile(changed_);
    SimulatedDesk& same = AddUnit({}, changed_);
    ProgramResult run = Kv73ctl({"verify", "--port", same.Link(), profile});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "holds every setting")) << run.out;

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

struct FaultCase {
    const char* name;
    std::vector<std::string> unit;  // kv73sim's options
    std::vector<std::string> extra; // kv73ctl's options
    int exitStatus;
    const char* says;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string FaultName(const ::testing::TestParamInfo<FaultCase>& info)
{
    return info.param.name;
}

class CtlFault : public CtlTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CtlFault, EndsWithTheRightExitStatus)
{
    const FaultCase& c = GetParam();
    SimulatedDesk& unit = AddUnit(c.unit, fresh_);
    std::vector<std::string> arguments = {"download", "--port", unit.Link()};
    arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
    arguments.push_back(Profile(changed_));
    const ProgramResult run = Kv73ctl(arguments);
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out + run.err, c.says)) << run.out << run.err;
    unit.StopUnit();
    if (c.exitStatus == 0) {
        EXPECT_EQ(unit.Memory(), Transferred(ImageOf(changed_)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Units, CtlFault,
    ::testing::Values(FaultCase{"RefusedWrite", {"--refuse=5"}, {}, 0, "DownLoad Success"},
                      FaultCase{"DroppedReply", {"--drop=3"}, {}, 0, "DownLoad Success"},
                      FaultCase{"BadChecksum", {"--bad-checksum=10"}, {}, 0, "DownLoad Success"},
                      FaultCase{"SplitReply", {"--split=4"}, {}, 0, "DownLoad Success"},
                      FaultCase{"StrayBytes", {"--stray=2"}, {}, 0, "DownLoad Success"},
                      FaultCase{"LateReply", {"--delay=6:300"}, {}, 0, "DownLoad Success"},
                      FaultCase{"ConnectRefused", {"--connect-status=1:0"}, {}, 0, "DownLoad Success"},
                      FaultCase{"UnitStopsAnswering", {"--stop-after=12"}, {}, 4, "acknowledged 12 of the 35 requests"},
                      FaultCase{"UnitNeverSwitchedOn", {"--switch-on=signal"}, {"--wait", "1"}, 4, "within 1 second"}),
    FaultName);

TEST_F(CtlTest, InputThatCannotWorkIsToldWithItsOwnExitStatus)
{
    FakeForm tooLong = changed_;
    tooLong.SetRaw("edt_call3", std::string(21, '4'));
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int exitStatus;
        const char* says;
    };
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

TEST_F(CtlTest, SeveralUnitsAtOnceAndOneThatFails)
{
    SimulatedDesk& first = AddUnit({"--paced"}, fresh_);
    SimulatedDesk& second = AddUnit({"--paced"}, fresh_);
    const ProgramResult run = Kv73ctl({"download", "--port", first.Link(), "--port", folder_.File("no-port"), "--port",
                                       second.Link(), Profile(changed_)});
    EXPECT_EQ(run.exitStatus, 3) << run.out << run.err;
    for (SimulatedDesk* unit : {&first, &second}) {
        EXPECT_TRUE(Holds(Row(run.out, unit->Link()), "success")) << run.out;
        unit->StopUnit();
        EXPECT_EQ(unit->Memory(), Transferred(ImageOf(changed_)));
    }
    EXPECT_TRUE(Holds(Row(run.out, folder_.File("no-port")), "port-error")) << run.out;
    // Each unit was written while the others were: the logs overlap in time.
    const UnitTraffic a(first.Log());
    const UnitTraffic b(second.Log());
    EXPECT_LT(a.requests.front().time, b.requests.back().time);
    EXPECT_LT(b.requests.front().time, a.requests.back().time);
}

TEST_F(CtlTest, UploadFromSeveralUnitsNamesEachFileAfterItsPort)
{
    SimulatedDesk& first = AddUnit({}, changed_);
    SimulatedDesk& second = AddUnit({}, fresh_);
    const ProgramResult run = Kv73ctl(
        {"upload", "--port", first.Link(), "--port", second.Link(), "--image", folder_.File("unit.bin")});
    EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
    // Both links are named "port", in folders of their own.
    std::set<std::string> saved;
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
    EXPECT_EQ(saved.size(), 2u);
}

TEST_F(CtlTest, CtrlCStopsTheTransferAndClosesThePort)
{
    SimulatedDesk& unit = AddUnit({"--switch-on=signal"}, fresh_);
    ChildProgram program({KV73CTL_PATH, "upload", "--port", unit.Link(), "-o", folder_.File("out.sf")});
    ASSERT_TRUE(program.WaitForError("press its \"on\" button", milliseconds(5000)));
    program.Signal(SIGINT);
    const ProgramResult run = program.Finish(milliseconds(5000));
    EXPECT_EQ(run.exitStatus, 130) << run.out << run.err;
    EXPECT_TRUE(Holds(run.out, "Interrupted")) << run.out;
    EXPECT_FALSE(std::ifstream(folder_.File("out.sf")).good());
    // The port is free again: the window opens it.
    SerialPort port;
    QString reason;
    EXPECT_TRUE(port.Open(QString::fromStdString(unit.Link()), reason)) << reason.toStdString();
}

// The unit's end of the line goes away while kv73ctl calls it: the call
// ends at once with the port's error, as the window's does.
TEST_F(CtlTest, APortLostWhileWaitingEndsTheRun)
{
    SimulatedDesk& unit = AddUnit({"--switch-on=signal"}, fresh_);
    ChildProgram program({KV73CTL_PATH, "upload", "--port", unit.Link(), "-o", folder_.File("out.sf")});
    ASSERT_TRUE(program.WaitForError("press its \"on\" button", milliseconds(5000)));
    unit.StopUnit();
    const ProgramResult run = program.Finish(milliseconds(5000));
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
    std::vector<const char*> says;
};

TEST_F(CtlTest, ShowDiffAndCheckReadProfilesAndImages)
{
    const std::string image(reinterpret_cast<const char*>(Transferred(ImageOf(changed_)).data()), TransferEnd);
    const std::string changedProfile = FileText(Profile(changed_));
    const std::string freshProfile = FileText(Profile(fresh_));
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
         "\xEF\xBB\xBF[OTH]\r\nr1=SOS \xCE\xA9 hjelp\r\n",
         "",
         0,
         {"\"Stor SOS alarmknapp tekst\": 1 character(s) with no Windows-1252 byte"}},
        {"show a file that is not there", {"show", "$B"}, "", "", 2, {"No such file"}},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = folder_.File("a.sf");
        const std::string b = c.b.size() == static_cast<std::size_t>(TransferEnd) ? folder_.File("b.bin")
                                                                                  : folder_.File("b.sf");
        const std::string aFile = c.a.size() == static_cast<std::size_t>(TransferEnd) ? folder_.File("a.bin") : a;
        PutText(aFile, c.a);
        std::remove(b.c_str());
        if (!c.b.empty())
            PutText(b, c.b);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments)
            arguments.push_back(argument == "$A" ? aFile : argument == "$B" ? b : argument);
        const ProgramResult run = Kv73ctl(arguments);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.out << run.err;
        for (const char* part : c.says)
            EXPECT_TRUE(Holds(run.out + run.err, part)) << part << "\n" << run.out << run.err;
    }
}

} // namespace
