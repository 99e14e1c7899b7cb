/*
 * Runs the transfer engine against a simulated unit with no serial port and no clock: ticks are
 * handed over by the tests, and the form, lamps, timers and messages are those of a recording
 * host. A bench joins the two sides: what the engine writes is decoded and given to the unit, and
 * the unit's replies go back in through the engine's receive method. A transfer therefore runs in
 * one go inside the pump until it succeeds or a reply is missing, and from there a resend tick has
 * to move it on. Faults are set by request number, or replies are forged by hand, and the tests
 * then compare the frames sent, the unit's memory, the held image and what the user is shown.
 * Several tests make a new bench for each table row, so that no row inherits the state of another.
 */
#include "transfer_engine.h"

#include "fake_host.h"
#include "form_conversion.h"
#include "host_texts.h"
#include "memory_map.h"
#include "simulated_unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace kv73;

namespace {

using Request = std::pair<std::uint8_t, int>; // command, address

// A fault of the unit at its request number `request`.
Fault On(FaultKind kind, int request)
{
    Fault fault;
    fault.kind = kind;
    fault.index = request;
    return fault;
}

// 0xFF is also the byte at which the unit ends a text, so a blank unit uploads as empty texts.
UnitMemory BlankMemory()
{
    UnitMemory memory;
    memory.fill(0xFF);
    return memory;
}

// What a unit that was set up long ago holds: bytes that no download of the
// fresh window's fields would leave.
UnitMemory OlderMemory()
{
    // The fixed seed makes each call return the same bytes, so a test can call this again to learn
    // what a unit built from an earlier call holds.
    std::mt19937 random(73);
    UnitMemory memory;
    for (std::uint8_t& b : memory)
        b = static_cast<std::uint8_t>(random());
    return memory;
}

// The order a faultless download must follow: each page is prepared before its four blocks are
// written. With 512-byte pages and 128-byte blocks it begins prepare 0, write 0, 128, 256, 384,
// prepare 512. Tests index into this list, so entry 2 is write 128 and entry 4 is write 384.
std::vector<Request> DownloadSequence()
{
    std::vector<Request> list;
    for (int page = 0; page < TransferEnd; page += PageSize) {
        list.emplace_back(CMD_PREPARE_PAGE, page);
        for (int block = page; block < page + PageSize; block += BlockSize)
            list.emplace_back(CMD_WRITE_BLOCK, block);
    }
    return list;
}

// An upload has no page step: it is 28 reads, from block 0 to block 3456.
std::vector<Request> UploadSequence()
{
    std::vector<Request> list;
    for (int block = 0; block < TransferEnd; block += BlockSize)
        list.emplace_back(CMD_READ_BLOCK, block);
    return list;
}

// An engine over a recording host, beside kv73sim's unit, switched on.
class TransferBench {
public:
    // The unit anew, with these faults; requests count from 1 after each
    // connect it accepts.
    void NewUnit(std::vector<Fault> faults, const UnitMemory& memory = BlankMemory())
    {
        // Only the unit is replaced. The list of requests and the pump's position carry on, so a
        // test that compares the requests of a second transfer has to clear the list first.
        unit = SimulatedUnit(0, std::move(faults), memory);
    }

    // Hands the unit everything written since the last call and feeds its
    // replies back as the line would bring them, until the engine writes
    // nothing more.
    void Pump()
    {
        while (seen_ < host.written.size()) {
            // A copy, not a reference: answering makes the engine write its next request, which
            // can grow the vector and move its elements while this frame is still being read. The
            // same growth keeps the outer loop going.
            const Bytes request = host.written[seen_++];
            for (std::uint8_t b : request) {
                if (FeedResult fed = unitRx_.Feed(b); fed.outcome == FeedOutcome::Verified)
                    Answer(*fed.frame);
            }
        }
    }

    void Tick(Timer timer)
    {
        // The real host could not deliver a tick of a stopped timer, so this is a check on the
        // engine too. The assertion leaves only this method: the engine gets no tick and the test
        // goes on, marked as failed.
        ASSERT_TRUE(host.Running(timer));
        engine.TimerTick(timer);
    }

    // The click alone sends nothing; the first beacon tick sends the connect request. The pump
    // then carries the transfer as far as the unit's faults allow, so with a faultless unit the
    // whole transfer is over when this returns.
    void StartAndConnect(bool download)
    {
        download ? engine.btn_downClick() : engine.btn_loadClick();
        Tick(Timer::Beacon);
        Pump();
    }

    // Goes straight to the engine, past the unit and its faults. Nothing is pumped afterwards, so
    // what the engine sends in return stays the last frame written and can be examined.
    void Reply(const Bytes& frame) { engine.mycomReceiveData(frame); }
    // Needs at least one written frame. The copy stays valid when later sends grow the list.
    Bytes LastWritten() const { return host.written.back(); }
    std::size_t Written() const { return host.written.size(); }

    // Whether the transfer ended in success with the unit holding exactly
    // the download's image, or the upload's image holding exactly the unit's
    // memory (and the fields showing it).
    bool UnitAndImageAgree() const
    {
        const auto& memory = unit.Memory();
        // This form of std::equal takes its length from the unit's memory, so the image must be at
        // least as long.
        if (!std::equal(memory.begin(), memory.end(), engine.HeldImage().begin()))
            return false;
        // The expected texts are made from the image in a separate set of fields, so a form that
        // was filled only in part, or not at all, shows up as a difference. A download leaves the
        // form alone and skips this comparison.
        FieldTexts shown;
        ImageToForm(engine.HeldImage(), shown);
        return engine.InDownloadMode() || std::ranges::all_of(MemoryMap, [&](const MapField& f) {
                   return host.form.Text(f.control) == shown.Text(f.control);
               });
    }

    FakeHost host;
    // Members are built in the order of their declaration, so the host has to stand above the
    // engine that is given it.
    TransferEngine engine{host, host.form, host};
    SimulatedUnit unit{0, {}, BlankMemory()};
    std::vector<Request> requests; // all but the beacons, answered or not
    // The unit's answer to this request, the first `times` times it is
    // asked, replaced by another reply, as a line that changes bits would.
    struct Replacement {
        Request request;
        Bytes reply;
        int times = 0;
    };
    // While set, it applies to whichever request matches, and its count goes down with each use.
    // Once the count is 0 the unit's own replies get through again.
    std::optional<Replacement> replace;

private:
    void Answer(const FrameRecord& request)
    {
        // Noted before the unit is asked, so a request whose reply is dropped or never comes is
        // listed too, and a resend appears as a second entry.
        if (request.command != CMD_CONNECT)
            requests.emplace_back(request.command, request.address);
        // Inside this class the plain name Reply means the method above, hence the leading colons
        // for the type. The unit takes the request before any replacement is looked at, so a block
        // is stored even when its acknowledgement is then changed on the line.
        const std::optional<::Reply> reply = unit.Take(request).reply;
        if (!reply || reply->dropped)
            return;
        if (replace && replace->times > 0 && replace->request == Request{request.command, request.address}) {
            --replace->times;
            engine.mycomReceiveData(replace->reply);
            return;
        }
        if (!reply->stray.empty())
            engine.mycomReceiveData(reply->stray);
        // A split reply arrives as two chunks, the first holding half the bytes rounded down: 3
        // and 4 for a frame of 7. The gap's length is not waited for; only the division into two
        // receive calls matters here. A negative gap means one chunk.
        const std::size_t head = reply->splitGapMs >= 0 ? reply->frame.size() / 2 : reply->frame.size();
        engine.mycomReceiveData(std::span(reply->frame).first(head));
        if (head < reply->frame.size())
            engine.mycomReceiveData(std::span(reply->frame).subspan(head));
    }

    // Index of the first written frame the unit has not seen. Frames written by ticks stay due
    // until the next pump, even if the unit has been replaced or switched on in between.
    std::size_t seen_ = 0;
    FrameReceiver unitRx_;
};

// The bench is a base class, so a test uses its members directly, and can still create further
// benches of its own.
class TransferTest : public ::testing::Test, public TransferBench {};

} // namespace

TEST_F(TransferTest, FullDownloadWritesTheImageAndClosesAfterTheBox)
{
    host.form.SetRaw("edt_own", "+4799999999");
    StartAndConnect(true);

    EXPECT_EQ(requests, DownloadSequence());
    // The expected image is built from the same form with the conversion functions themselves. The
    // comparison is therefore about the transport, whether each byte reached its address, and not
    // about where a field belongs.
    SettingsImage expected;
    ClearImage(expected);
    FormToImage(host.form, expected);
    EXPECT_TRUE(std::equal(unit.Memory().begin(), unit.Memory().end(), expected.begin()));
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
    EXPECT_TRUE(host.portOpenAtMessage);
    EXPECT_EQ(host.status, "");
    EXPECT_FALSE(host.Running(Timer::Resend));
    EXPECT_FALSE(host.Running(Timer::Beacon));

    // Success is shown while the port is still open, and the port closes only at this separate
    // tick.
    Tick(Timer::CloseAfterSuccess);
    EXPECT_FALSE(host.portOpen);
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_EQ(host.lamps[Lamp::Activity], LampColour::Red);
    EXPECT_FALSE(host.Running(Timer::CloseAfterSuccess));
}

// A start within the 20 ms between a success box and the port's closing: the
// new transfer keeps its port.
TEST_F(TransferTest, AStartRightAfterASuccessKeepsItsPort)
{
    StartAndConnect(false);
    ASSERT_EQ(host.messages, std::vector<std::string>{MessageUploadSuccess});
    ASSERT_TRUE(host.Running(Timer::CloseAfterSuccess));

    // The closing timer of the finished upload has to be cancelled here. Left running, its tick
    // would close the port under the download that has just begun.
    engine.btn_downClick();
    EXPECT_FALSE(host.Running(Timer::CloseAfterSuccess));
    EXPECT_TRUE(host.portOpen);
    Tick(Timer::Beacon);
    Pump();
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(host.messages, (std::vector<std::string>{MessageUploadSuccess, MessageDownloadSuccess}));
}

TEST_F(TransferTest, FullUploadFillsTheFormOnlyAtTheEnd)
{
    UnitMemory memory = BlankMemory();
    const std::string own = "+4712345678";
    // The bytes after the number stay 0xFF, which ends the text, so the upload must give back
    // exactly these 11 characters.
    std::copy(own.begin(), own.end(), memory.begin() + 512);
    memory[0] = '1', memory[1] = '2', memory[2] = '3', memory[3] = '4';
    memory[4] = 7;    // edt_gkh1
    memory[28] = 100; // edt_xjsj
    // The unit falls silent one reply short of the end: the form must not
    // have changed.
    NewUnit({On(FaultKind::StopAfter, 27)}, memory);

    // The steps are taken one by one here instead of through the bench's helper, because the
    // status changes between the click and the first beacon and both texts are checked.
    engine.btn_loadClick();
    EXPECT_EQ(host.status, StatusUploading);
    Tick(Timer::Beacon);
    EXPECT_EQ(host.status, StatusConnecting);
    Pump();
    // By now 27 of 28 blocks are in the held image, the one with this number among them. The form
    // still shows its old texts, so a transfer that breaks off cannot leave it half filled.
    EXPECT_EQ(host.form.Text("edt_own"), "");
    EXPECT_EQ(host.form.Text("edt_mm"), "9517");

    unit.SwitchOn();
    Tick(Timer::Resend);
    Pump();

    auto expected = UploadSequence();
    expected.push_back(expected.back()); // the resent last read
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(host.form.Text("edt_own"), own);
    EXPECT_EQ(host.form.Text("edt_mm"), "1234");
    EXPECT_EQ(host.form.Text("edt_gkh1"), "7");
    EXPECT_EQ(host.form.Text("edt_gkf1"), "59"); // 0xFF clamped
    EXPECT_EQ(host.form.Text("edt_xjsj"), "100");
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageUploadSuccess});
    Tick(Timer::CloseAfterSuccess);
    EXPECT_FALSE(host.portOpen);
}

TEST_F(TransferTest, RefusalsAreAnsweredAtOnceWithTheSameRequest)
{
    // A refused request counts too, which moves the later numbers by one: 1 is prepare 0 refused,
    // 2 is prepare 0 again, 3 to 5 are writes 0, 128 and 256, and 6 is write 384.
    NewUnit({On(FaultKind::Refuse, 1), On(FaultKind::Refuse, 6)}); // prepare page 0, and write block 384
    StartAndConnect(true);

    auto expected = DownloadSequence();
    // The later entry is doubled first. Inserting at the front first would shift write 384 from
    // index 4 to 5. In the written frames the beacon takes index 0, so the two prepares are 1 and
    // 2 and the two writes 6 and 7.
    expected.insert(expected.begin() + 4, expected[4]);
    expected.insert(expected.begin(), expected[0]);
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(host.written[1], host.written[2]); // prepare 0 twice
    EXPECT_EQ(host.written[6], host.written[7]); // write 384 twice, byte for byte
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
}

TEST_F(TransferTest, ADroppedReplyIsResentAtTheNextTick)
{
    NewUnit({On(FaultKind::Drop, 3)}); // write block 128
    StartAndConnect(true);
    EXPECT_EQ(requests.size(), 3u);
    // The index the next frame will get, so the entry just before it is the unanswered write 128.
    const std::size_t before = Written();

    Tick(Timer::Resend);
    EXPECT_EQ(host.written[before], host.written[before - 1]);
    Pump();
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
}

TEST_F(TransferTest, GivesUpAtTheFourthTickWithoutAReply)
{
    NewUnit({On(FaultKind::StopAfter, 2)});
    StartAndConnect(true);
    const Bytes outstanding = LastWritten();
    // The count includes the first send, so it stands at 1 before any tick.
    EXPECT_EQ(engine.Resend().ResendCount, 1);

    // Nothing is pumped between the ticks, so the resends do not reach the unit. The count goes 2,
    // 3, 4; the next tick finds four sends used up, sends nothing and gives up, leaving the count
    // at 4.
    for (int resend = 1; resend <= 3; ++resend) {
        Tick(Timer::Resend);
        EXPECT_EQ(LastWritten(), outstanding);
        EXPECT_EQ(engine.Resend().ResendCount, resend + 1);
        EXPECT_TRUE(host.messages.empty());
    }
    const std::size_t sends = Written();
    Tick(Timer::Resend);
    EXPECT_EQ(Written(), sends);
    EXPECT_FALSE(host.portOpen);
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_EQ(host.lamps[Lamp::Activity], LampColour::Red);
    EXPECT_FALSE(host.Running(Timer::Resend));
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageOverTime});
    EXPECT_EQ(engine.Resend().ResendCount, 4);
}

TEST_F(TransferTest, BeaconCallsUntilTheUnitAnswers)
{
    engine.btn_downClick();
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Green);
    // The port is opened by the click, but the first connect request waits for the timer.
    EXPECT_TRUE(host.written.empty());
    // The activity lamp changes at each beacon, starting with green, so the user can see that the
    // program is calling.
    for (LampColour expected : {LampColour::Green, LampColour::Red, LampColour::Green}) {
        Tick(Timer::Beacon);
        EXPECT_EQ(LastWritten(), ShortRequest(CMD_CONNECT, 0));
        EXPECT_EQ(host.lamps[Lamp::Activity], expected);
        EXPECT_EQ(host.status, StatusConnecting);
    }
    // Beacons repeat by their own timer. The resend timer, with its give-up, plays no part before
    // the unit has answered, so calling can go on for longer than four sends.
    EXPECT_FALSE(host.Running(Timer::Resend));
    // Whole seconds of calling, five beacons a second.
    for (int beacon = 4; beacon <= 11; ++beacon)
        Tick(Timer::Beacon);
    EXPECT_EQ(host.reports.back().kind, TransferReport::Kind::Connecting);
    EXPECT_EQ(host.reports.back().beacons, 11);
    // Eleven beacons at five a second are 2.2 seconds, told as 2 whole seconds.
    EXPECT_EQ(host.reports.back().waitedSeconds, 2);

    // Only status 1 accepts a connection. Replies with 0 or 2 must neither stop the beacon nor
    // send anything, so the number of frames stays at 11.
    for (const std::uint8_t status : {std::uint8_t{0}, std::uint8_t{2}})
        Reply(StatusReply(RSP_CONNECT, 0, status));
    EXPECT_TRUE(host.Running(Timer::Beacon));
    EXPECT_EQ(Written(), 11u);

    Reply(StatusReply(RSP_CONNECT, 0, 1));
    EXPECT_FALSE(host.Running(Timer::Beacon));
    EXPECT_EQ(host.status, "");
    EXPECT_EQ(LastWritten(), ShortRequest(CMD_PREPARE_PAGE, 0));
}

TEST_F(TransferTest, PortThatCannotBeOpened)
{
    host.portOpens = false;
    host.form.SetRaw("cbox_com", " \tcom7 ");
    engine.btn_loadClick();
    // As typed: the host opens the device that the core's rule gives it.
    EXPECT_EQ(host.openedNames, std::vector<std::string>{" \tcom7 "});
    EXPECT_EQ(host.status, StatusComError);
    // The device name shows the rule: blanks around the name are dropped, case does not matter,
    // and the number goes down by one, so com7 becomes /dev/ttyS6.
    EXPECT_EQ(host.statusDetail,
              "There is no serial port /dev/ttyS6; check the port name and that the cable is plugged in.");
    EXPECT_EQ(host.reports.back().kind, TransferReport::Kind::PortFailed);
    EXPECT_EQ(host.reports.back().failure, (Failure{FailureCode::NoSuchPort, {}, "/dev/ttyS6"}));
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_EQ(host.lamps[Lamp::Activity], LampColour::Red);
    EXPECT_FALSE(host.Running(Timer::Beacon));
    EXPECT_TRUE(host.written.empty());
}

TEST_F(TransferTest, ATextTheUnitCannotStoreRefusesTheDownloadBeforeAnythingIsSent)
{
    struct Row {
        const char* name;
        // One byte stands for one character, in Windows-1252, so \xF8 is a single letter. The text
        // with a NUL is built with its length, 5, since a plain literal would end at the NUL and
        // the test would lose the byte it is about.
        std::vector<std::pair<const char*, std::string>> texts;
        const char* line;
        // One line for each refused field, while the status line names one field and counts the
        // rest.
        int detailLines;
        char32_t lost = 0; // marked lost in the first text
    };
    // The lengths lie one over the limit where the limit itself is tested: 21 for 20, 65 for 64, 5
    // for 4. With two refused fields the status does not simply name the one set first, as the
    // password row shows. It says the other is "too long" when both are, and "refused" when the
    // reasons differ.
    const Row rows[] = {
        {"phone 21",
         {{"edt_call3", std::string(21, '4')}},
         "\"Alarm oppringnings nr. 3\" is too long: at most 20 characters.",
         1},
        {"sms 65", {{"edt_r2", std::string(65, 'x')}}, "\"Selvtest rapport\" is too long: at most 64 characters.", 1},
        {"password 5", {{"edt_mm", "95170"}}, "\"Passord\" is too long: at most 4 characters.", 1},
        {"two at once",
         {{"edt_mm", "95170"}, {"edt_key1", std::string(25, '1')}},
         "\"Mest brukte tel. nr. Knapp 1\" is too long: at most 20 characters; 1 more field is too long.",
         2},
        {"pasted chinese",
         {{"edt_m1", "Hjelp ?"}},
         "\"1.Alarmknapp\" holds U+4E2D, a character with no Windows-1252 byte.",
         1,
         U'\x4E2D'},
        {"end-of-text byte",
         {{"edt_m1", "Kj\xF8p \xFF her"}},
         "\"1.Alarmknapp\" holds \"\xFF\" (U+00FF), where the unit ends a text.",
         1},
        {"NUL and a text too long",
         {{"edt_m1", std::string("Hj\0lp", 5)}, {"edt_key1", std::string(25, '1')}},
         "\"Mest brukte tel. nr. Knapp 1\" is too long: at most 20 characters; 1 more field is refused.",
         2},
        {"tab", {{"edt_m1", "Hjelp\tknapp"}}, "\"1.Alarmknapp\" holds the control character U+0009.", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransferBench b;
        for (const auto& [control, text] : row.texts)
            b.host.form.SetRaw(control, text);
        // The field already holds a question mark in place of the character; this mark is what
        // tells the engine which character was lost. A question mark the user typed has no such
        // mark.
        if (row.lost)
            b.host.form.MarkLost(row.texts.front().first, row.lost);
        b.engine.btn_downClick();
        EXPECT_EQ(b.host.status, row.line);
        const std::string& detail = b.host.statusDetail;
        EXPECT_EQ(std::count(detail.begin(), detail.end(), '\n') + 1, row.detailLines);
        // The detail must name each refused field by its label, including those the status line
        // only counts.
        for (const auto& [control, text] : row.texts)
            EXPECT_NE(detail.find(std::string(FieldLabel(*FindField(control)))), std::string::npos);
        EXPECT_TRUE(b.host.openedNames.empty());
        EXPECT_TRUE(b.host.written.empty());
        EXPECT_FALSE(b.host.Running(Timer::Beacon));
        EXPECT_FALSE(b.engine.InDownloadMode());
        // A started transfer fills the image with 0xFF, so a first byte of 0x00 shows that the
        // refusal came before that step.
        EXPECT_EQ(b.engine.HeldImage()[0], 0x00) << "the image is not cleared";
    }
}

TEST_F(TransferTest, ARefusedDownloadEndsTheTransferThatWasConnecting)
{
    engine.btn_loadClick();
    Tick(Timer::Beacon);
    ASSERT_TRUE(host.portOpen);
    host.form.SetRaw("edt_own", std::string(21, '9'));
    engine.btn_downClick();
    // A copy, so that the late reply below can be shown to leave the refusal's text standing.
    const std::string refusal = host.status;
    EXPECT_NE(refusal.find("Telefon nummer til SIM kort"), std::string::npos);
    EXPECT_FALSE(host.Running(Timer::Beacon));
    EXPECT_FALSE(host.Running(Timer::Resend));
    EXPECT_FALSE(host.portOpen);
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_EQ(host.lamps[Lamp::Activity], LampColour::Red);
    // The earlier upload was waiting for exactly this reply. Had the refusal not ended that
    // transfer, the reply would start it and replace the status that explains the refusal.
    Reply(StatusReply(RSP_CONNECT, 0, 1)); // the unit answers late
    EXPECT_EQ(host.status, refusal);
    EXPECT_EQ(Written(), 1u) << "only the one beacon";
}

TEST_F(TransferTest, StopKeepsTheOutstandingRequestUntilItsGiveUp)
{
    NewUnit({On(FaultKind::StopAfter, 4)});
    StartAndConnect(true);
    // Four requests are answered, so write 384 is outstanding. Stopping closes the port and ends
    // the beacon but leaves the resend timer running: three ticks pass without a send, and the
    // fourth reports the time-out.
    engine.btn_stopClick();
    EXPECT_EQ(host.status, StatusComClose);
    EXPECT_FALSE(host.portOpen);
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_FALSE(host.Running(Timer::Beacon));

    const std::size_t sends = Written();
    for (int tick = 0; tick < 3; ++tick)
        Tick(Timer::Resend);
    EXPECT_EQ(Written(), sends); // the port is closed
    EXPECT_TRUE(host.messages.empty());
    Tick(Timer::Resend);
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageOverTime});
}

TEST_F(TransferTest, ANewStartEndsTheEarlierTransfer)
{
    NewUnit({On(FaultKind::StopAfter, 3)}); // the reply to write 128 stays out
    StartAndConnect(true);
    const Bytes lateWriteReply = StatusReply(RSP_WRITE_BLOCK, 128, 1);
    const Bytes latePrepareReply = StatusReply(RSP_PREPARE_PAGE, 512, 1);
    std::array<std::uint8_t, BlockSize> stale{};
    stale.fill(0x33);
    // Block 0 is also the first one the upload will ask for, so this is the most tempting of the
    // late replies. If it were taken before the new connection, the image would begin with 0x33
    // and not with the cleared 0xFF.
    const Bytes lateReadReply = EncodeFrame(RSP_READ_BLOCK, 0, stale);

    engine.btn_loadClick();
    EXPECT_FALSE(host.Running(Timer::Resend));
    const std::size_t sends = Written();
    for (const Bytes& late : {lateWriteReply, latePrepareReply, lateReadReply})
        Reply(late);
    EXPECT_EQ(Written(), sends);
    EXPECT_EQ(engine.HeldImage()[0], 0xFF);
    EXPECT_FALSE(host.Running(Timer::Resend));
    EXPECT_TRUE(host.messages.empty());

    // The new transfer runs as usual once its own connect reply is in.
    unit.SwitchOn();
    // The list still holds the download's requests; only those of the upload are to be compared.
    requests.clear();
    Tick(Timer::Beacon);
    Pump();
    EXPECT_EQ(requests, UploadSequence());
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageUploadSuccess});
}

// Replies of the other direction, for no address of the running transfer,
// or that would carry bytes past the transferred area drive nothing: the
// outstanding request stays armed, goes out again at its tick, and the
// transfer then ends as usual.
TEST_F(TransferTest, RepliesThatDriveNothingLeaveTheRequestArmed)
{
    struct Row {
        const char* name;
        bool download;
        Bytes reply;
    };
    std::array<std::uint8_t, BlockSize> block{};
    block.fill(0x33);
    // Each address misses for its own reason: 400 is no multiple of 128, 3455 is one short of the
    // last block, 3500 lies beyond its start, 1000 is no multiple of 512, and 4000 is outside the
    // transferred area. The other rows carry the wrong direction, a request's code in a reply, or
    // a refused connection.
    const Row rows[] = {
        {"download: read 0", true, EncodeFrame(RSP_READ_BLOCK, 0, block)},
        {"download: read 3456", true, EncodeFrame(RSP_READ_BLOCK, LastBlockAddress, block)},
        {"download: write 400", true, StatusReply(RSP_WRITE_BLOCK, 400, 1)},
        {"download: write 3500", true, StatusReply(RSP_WRITE_BLOCK, 3500, 1)},
        {"download: write 3455", true, StatusReply(RSP_WRITE_BLOCK, 3455, 1)},
        {"download: prepare 1000", true, StatusReply(RSP_PREPARE_PAGE, 1000, 1)},
        {"download: code 7", true, StatusReply(CMD_CONNECT, 0, 1)},
        {"download: connect refused", true, StatusReply(RSP_CONNECT, 0, 0)},
        {"upload: prepare 0", false, StatusReply(RSP_PREPARE_PAGE, 0, 1)},
        {"upload: write 0", false, StatusReply(RSP_WRITE_BLOCK, 0, 1)},
        {"upload: write refused", false, StatusReply(RSP_WRITE_BLOCK, 0, 0)},
        {"upload: write 3456", false, StatusReply(RSP_WRITE_BLOCK, LastBlockAddress, 1)},
        {"upload: read 4000", false, EncodeFrame(RSP_READ_BLOCK, 4000, block)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TransferBench b;
        b.host.form.SetRaw("edt_own", "+4712345678");
        // Three answers leave the fourth request outstanding: write 256 in a download, read 384 in
        // an upload.
        b.NewUnit({On(FaultKind::StopAfter, 3)});
        b.StartAndConnect(row.download);
        const std::size_t sends = b.Written();
        const int count = b.engine.Resend().ResendCount;

        b.Reply(row.reply);
        EXPECT_EQ(b.Written(), sends);
        EXPECT_TRUE(b.host.Running(Timer::Resend));
        EXPECT_EQ(b.engine.Resend().ResendCount, count);
        EXPECT_TRUE(b.host.messages.empty());

        b.unit.SwitchOn();
        b.Tick(Timer::Resend);
        EXPECT_EQ(b.LastWritten(), b.host.written[sends - 1]) << "the outstanding request again";
        b.Pump();
        EXPECT_EQ(b.host.messages,
                  std::vector<std::string>{row.download ? MessageDownloadSuccess : MessageUploadSuccess});
        // Goes through all frames sent, since a stray reply might do its harm only later in the
        // transfer. In a frame, byte 1 is the command, bytes 3 and 4 the address with its high
        // byte first, the data starts at byte 5, and the last byte is the checksum.
        for (const Bytes& sent : b.host.written) {
            if (sent[1] != CMD_WRITE_BLOCK)
                continue;
            EXPECT_TRUE(row.download) << "a write during an upload";
            const int address = sent[3] * 256 + sent[4];
            EXPECT_LE(address + BlockSize, TransferEnd);
            EXPECT_TRUE(std::equal(sent.begin() + 5, sent.end() - 1, b.engine.HeldImage().begin() + address));
        }
        // The blank unit's number is empty, so a successful upload must replace the one typed
        // above. Had the stray block of 0x33 been stored, the field could show a row of threes
        // instead.
        if (row.download)
            EXPECT_TRUE(std::equal(b.unit.Memory().begin(), b.unit.Memory().end(), b.engine.HeldImage().begin()));
        else
            EXPECT_EQ(b.host.form.Text("edt_own"), "") << "the unit's memory, not the stray reply";
    }
}

// A reply that answers the outstanding request is dispatched by its code,
// status and address as specified.
TEST_F(TransferTest, RepliesThatAnswerTheRequestLeadOn)
{
    struct Row {
        const char* name;
        Bytes reply;
        Bytes next;
    };
    SettingsImage image;
    ClearImage(image);
    FormToImage(host.form, image);
    // Builds the frame the engine should send for a block, from an image made of the same form, so
    // both the address and the data are compared.
    const auto write = [&](int address) {
        FrameRecord tx;
        LoadWriteBlock(tx, image, address, BlockSize);
        return EncodeRecord(tx);
    };
    // The rows form a chain and their order matters: each reply answers the request that the row
    // before left outstanding. A status other than 1, or none at all, brings the same request
    // again. After write 384 the page is full, so the next page is prepared. A second accepted
    // connection starts over at page 0.
    const Row downloadRows[] = {
        {"prepare 0 with length 0", EncodeFrame(RSP_PREPARE_PAGE, 0, {}), ShortRequest(CMD_PREPARE_PAGE, 0)},
        {"prepare 0 refused", StatusReply(RSP_PREPARE_PAGE, 0, 0), ShortRequest(CMD_PREPARE_PAGE, 0)},
        {"prepare 0", StatusReply(RSP_PREPARE_PAGE, 0, 1), write(0)},
        {"write 0 refused", StatusReply(RSP_WRITE_BLOCK, 0, 2), write(0)},
        {"write 0", StatusReply(RSP_WRITE_BLOCK, 0, 1), write(128)},
        {"write 128", StatusReply(RSP_WRITE_BLOCK, 128, 1), write(256)},
        {"write 256", StatusReply(RSP_WRITE_BLOCK, 256, 1), write(384)},
        {"write 384", StatusReply(RSP_WRITE_BLOCK, 384, 1), ShortRequest(CMD_PREPARE_PAGE, 512)},
        {"prepare 512", StatusReply(RSP_PREPARE_PAGE, 512, 1), write(512)},
        {"connect again", StatusReply(RSP_CONNECT, 0, 1), ShortRequest(CMD_PREPARE_PAGE, 0)},
    };
    // The unit accepts the connection and then stays silent, so the replies below are the only
    // ones the engine gets.
    NewUnit({On(FaultKind::StopAfter, 0)});
    StartAndConnect(true);
    for (const Row& row : downloadRows) {
        SCOPED_TRACE(row.name);
        Reply(row.reply);
        EXPECT_EQ(LastWritten(), row.next);
        EXPECT_TRUE(host.Running(Timer::Resend));
        // Each of these replies starts a fresh count, a refusal included, so refusals do not use
        // up the sends allowed to a request that gets no answer.
        EXPECT_EQ(engine.Resend().ResendCount, 1);
    }
}

// The unit holds older settings and takes every request; the one reply that
// the line changed names another request than the one outstanding, or falls
// short of the block it was asked for. Either
// the transfer ends in success with the unit and the image alike, or in
// "Command Over Time"; a reply that answers no request neither stores,
// acknowledges nor sends anything.
TEST_F(TransferTest, RepliesNamingAnotherRequestCountAsNotCome)
{
    struct Row {
        const char* name;
        bool download;
        Request request; // whose answer the line changes
        Bytes reply;
    };
    std::array<std::uint8_t, BlockSize> stale{};
    stale.fill(0x33);
    // A block as the unit holds it, cut short.
    const auto unitBlock = [](int address, int length) {
        const UnitMemory memory = OlderMemory();
        return EncodeFrame(
            RSP_READ_BLOCK, static_cast<std::uint16_t>(address),
            std::span(memory).subspan(static_cast<std::size_t>(address), static_cast<std::size_t>(length)));
    };
    // The addresses are those where acting on the reply would do damage. Taking 384 as the answer
    // to write 128 would move on to page 512 with blocks 256 and 384 never written. Taking 3456 as
    // the answer to write 2944 would report success with the page at 3072 never sent. Taking 3456
    // for read 3328 would end the upload without block 3328.
    const Row rows[] = {
        {"write reply naming the page's last block, for its second",
         true,
         {CMD_WRITE_BLOCK, 128},
         StatusReply(RSP_WRITE_BLOCK, 384, 1)},
        {"write reply naming another page's last block, for a page's last",
         true,
         {CMD_WRITE_BLOCK, 384},
         StatusReply(RSP_WRITE_BLOCK, 896, 1)},
        {"write reply naming the last block",
         true,
         {CMD_WRITE_BLOCK, 2944},
         StatusReply(RSP_WRITE_BLOCK, LastBlockAddress, 1)},
        {"prepare reply naming another page", true, {CMD_PREPARE_PAGE, 512}, StatusReply(RSP_PREPARE_PAGE, 1024, 1)},
        {"refused reply naming another block", true, {CMD_WRITE_BLOCK, 256}, StatusReply(RSP_WRITE_BLOCK, 0, 0)},
        {"read reply in a download", true, {CMD_WRITE_BLOCK, 128}, EncodeFrame(RSP_READ_BLOCK, 128, stale)},
        {"read reply naming another block", false, {CMD_READ_BLOCK, 128}, EncodeFrame(RSP_READ_BLOCK, 256, stale)},
        {"read reply naming a non-block address",
         false,
         {CMD_READ_BLOCK, 128},
         EncodeFrame(RSP_READ_BLOCK, 200, stale)},
        {"read reply naming the last block",
         false,
         {CMD_READ_BLOCK, 3328},
         EncodeFrame(RSP_READ_BLOCK, LastBlockAddress, stale)},
        {"write reply in an upload", false, {CMD_READ_BLOCK, 128}, StatusReply(RSP_WRITE_BLOCK, 128, 1)},
        {"read reply with 100 bytes of a block of settings", false, {CMD_READ_BLOCK, 640}, unitBlock(640, 100)},
        {"read reply with 127 bytes of the last block",
         false,
         {CMD_READ_BLOCK, LastBlockAddress},
         unitBlock(LastBlockAddress, 127)},
    };
    for (const Row& row : rows) {
        // Changed once, the reply comes through at the first resend. Changed for all four sends,
        // the request runs out of tries.
        for (const int times : {1, ResendSends}) {
            SCOPED_TRACE(std::string(row.name) + (times == 1 ? ", once" : ", to every send"));
            TransferBench b;
            b.host.form.SetRaw("edt_own", "+4712345678");
            // Random contents make a skipped block visible. In a blank unit an unwritten block
            // could match the image by chance, because empty texts are 0xFF as well.
            b.NewUnit({}, OlderMemory());
            b.replace = {row.request, row.reply, times};
            b.StartAndConnect(row.download);
            const std::size_t sends = b.Written();
            EXPECT_TRUE(b.host.messages.empty());
            // Shows that the transfer stands at the request under test: the frame kept for
            // resending is still the last one written, so the false reply neither cleared it nor
            // put another in its place.
            const auto stored = b.engine.Resend().Stored();
            EXPECT_EQ(Bytes(stored.begin(), stored.end()), b.host.written.back())
                << "the request the line's change hit";

            // Ends at the fourth tick at the latest, when the engine gives up with a message.
            while (b.host.messages.empty()) {
                b.Tick(Timer::Resend);
                b.Pump();
            }
            const std::string success = row.download ? MessageDownloadSuccess : MessageUploadSuccess;
            if (times == 1) {
                EXPECT_EQ(b.host.messages, std::vector<std::string>{success});
                EXPECT_TRUE(b.UnitAndImageAgree());
                EXPECT_EQ(b.host.written[sends], b.host.written[sends - 1]) << "the same request, resent";
                continue;
            }
            EXPECT_EQ(b.host.messages, std::vector<std::string>{MessageOverTime});
            const TransferReport& end = b.host.reports.back();
            ASSERT_EQ(end.kind, TransferReport::Kind::GaveUp);
            // Each of the four sends got a reply that did not fit. They are counted, so that the
            // tip can say something other than that the unit was silent.
            EXPECT_EQ(end.strayReplies, ResendSends);
            const std::string tip = GaveUpTip(end);
            EXPECT_NE(tip.find("4 replies that named another request or fell short"), std::string::npos) << tip;
            EXPECT_EQ(tip.find("got no answer"), std::string::npos) << tip;
            if (!row.download) {
                EXPECT_EQ(b.host.form.Text("edt_own"), "+4712345678") << "an upload that failed fills nothing";
            }
        }
    }
}

// Noise that opens a frame ("0B 04") came just before the unit's reply and
// swallowed it; the resend drops the partial frame, so its answer gets
// through.
TEST_F(TransferTest, ANoisyReplyIsRecoveredAtTheFirstResend)
{
    Fault noise = On(FaultKind::Stray, 3);
    // The first byte of the real reply, 0x0B, is now read as a length of 11. The rest of the short
    // status reply is less than that, so the receiver waits inside a frame that will not be
    // completed.
    noise.bytes = {FRAME_START, RSP_READ_BLOCK};
    NewUnit({noise}, OlderMemory());
    StartAndConnect(true);
    ASSERT_TRUE(host.messages.empty());
    EXPECT_TRUE(engine.Receiver().InFrame());

    Tick(Timer::Resend);
    Pump();
    auto expected = DownloadSequence();
    // The third request, write 128, appears twice: the unit had taken it the first time, and only
    // its reply was lost.
    expected.insert(expected.begin() + 2, expected[2]);
    EXPECT_EQ(requests, expected);
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
    EXPECT_TRUE(UnitAndImageAgree());
}

// A port that fails while the beacon calls ends the call at once; one that
// fails during a transfer ends it at the give-up, which says why.
TEST_F(TransferTest, ALostPortIsTold)
{
    engine.btn_downClick();
    Tick(Timer::Beacon);
    // No request is outstanding while the beacon calls, so no give-up would follow; the loss has
    // to be told right here.
    host.LosePort(engine, "Input/output error");
    EXPECT_FALSE(host.Running(Timer::Beacon));
    EXPECT_FALSE(host.portOpen);
    EXPECT_EQ(host.lamps[Lamp::Port], LampColour::Red);
    EXPECT_EQ(host.lamps[Lamp::Activity], LampColour::Red);
    EXPECT_EQ(host.status, StatusComError);
    EXPECT_NE(host.statusDetail.find("went away (Input/output error)"), std::string::npos) << host.statusDetail;
    EXPECT_NE(host.statusDetail.find("check the cable"), std::string::npos) << host.statusDetail;
    EXPECT_EQ(host.reports.back().kind, TransferReport::Kind::PortLost);
    EXPECT_EQ(host.reports.back().failure, (Failure{FailureCode::PortLost, "Input/output error", {}}));

    TransferBench b;
    // Five reads are answered and the sixth is outstanding when the port goes, which gives the 5
    // of 28 in the tip below.
    b.NewUnit({On(FaultKind::StopAfter, 5)});
    b.StartAndConnect(false);
    b.host.LosePort(b.engine, "Input/output error");
    // The loss is only remembered for now. The resend timer keeps running, and its fourth tick
    // brings the message, the red lamps and the reason together.
    EXPECT_TRUE(b.host.messages.empty());
    EXPECT_EQ(b.host.lamps[Lamp::Port], LampColour::Green) << "as they were, until the give-up";
    for (int tick = 0; tick < ResendSends; ++tick)
        b.Tick(Timer::Resend);
    EXPECT_EQ(b.host.messages, std::vector<std::string>{MessageOverTime});
    EXPECT_EQ(b.host.lamps[Lamp::Port], LampColour::Red);
    const TransferReport& end = b.host.reports.back();
    EXPECT_EQ(end.kind, TransferReport::Kind::GaveUp);
    EXPECT_TRUE(end.failure);
    EXPECT_EQ(GaveUpTip(end),
              "The unit acknowledged 5 of the 28 requests; then the port went away (Input/output error); check the "
              "cable, then start again.");
}

TEST_F(TransferTest, BadChecksumLeavesTheResendRunning)
{
    NewUnit({On(FaultKind::StopAfter, 0)});
    StartAndConnect(true);
    const std::size_t sends = Written();
    Bytes damaged = StatusReply(RSP_PREPARE_PAGE, 0, 1);
    // Flipping all eight bits is certain to change the checksum. Everything else in the frame is a
    // proper answer to the outstanding prepare, so the checksum is the only reason to ignore it.
    damaged.back() ^= 0xFF;
    Reply(damaged);
    EXPECT_EQ(Written(), sends);
    EXPECT_TRUE(host.Running(Timer::Resend));
    EXPECT_EQ(engine.Resend().ResendCount, 1);
}

TEST_F(TransferTest, ChunksArrivingMeanwhileAreQueuedInOrder)
{
    NewUnit({On(FaultKind::StopAfter, 0)});
    StartAndConnect(true);
    // A reply in two chunks; the second arrives during the event processing
    // that runs before the first chunk's first byte.
    const Bytes reply = StatusReply(RSP_PREPARE_PAGE, 0, 1);
    // The cut falls after the start byte, the code and the length, so neither chunk is a frame by
    // itself, and taking them in the wrong order would not give one either.
    const Bytes head(reply.begin(), reply.begin() + 3);
    const Bytes tail(reply.begin() + 3, reply.end());
    const LampColour before = host.lamps[Lamp::Activity];
    LampColour duringNested = before;
    // Set only after the connection, so that it meets the first chunk of this reply and not the
    // connect reply. The lamp has already changed for the first chunk when this runs, and the
    // nested one changes it back.
    host.pendingEvents = [&] {
        engine.mycomReceiveData(tail);
        duringNested = host.lamps[Lamp::Activity];
        EXPECT_EQ(engine.Receiver().RxIndex(), 0) << "the receiver must not nest";
    };
    const std::size_t sends = Written();
    Reply(head);
    EXPECT_EQ(duringNested, before) << "two chunks flip the lamp twice";
    EXPECT_EQ(Written(), sends + 1);
    // A write of one block: 128 data bytes plus start, code, length, two address bytes and
    // checksum. It proves that the two chunks were joined into one accepted reply.
    EXPECT_EQ(host.written.back().size(), 134u);
}

TEST_F(TransferTest, AChunkDuringTheSuccessBoxWaitsAndDrivesNothing)
{
    std::vector<Bytes> writesDuringBox;
    LampColour lampAfterChunk{};
    // Runs while the success box is open, inside the engine's own handling of the final reply. The
    // chunk is noticed, as the lamp shows, but must not bring a second box, and the closing timer
    // starts only once the box is gone.
    host.whileMessageOpen = [&] {
        const LampColour before = host.lamps[Lamp::Activity];
        Reply(StatusReply(RSP_WRITE_BLOCK, LastBlockAddress, 1)); // a duplicate final reply
        lampAfterChunk = host.lamps[Lamp::Activity];
        EXPECT_NE(lampAfterChunk, before);
        EXPECT_FALSE(host.Running(Timer::CloseAfterSuccess));
    };
    StartAndConnect(true);
    EXPECT_EQ(host.messages, std::vector<std::string>{MessageDownloadSuccess});
    EXPECT_TRUE(host.Running(Timer::CloseAfterSuccess));
    EXPECT_FALSE(host.Running(Timer::Resend));
}

TEST_F(TransferTest, ANewStartBeginsWithAnEmptyReceiver)
{
    NewUnit({On(FaultKind::StopAfter, 2)});
    StartAndConnect(true);
    Reply({0x0B, 0x04, 0xFF}); // noise that opens a frame of 255 data bytes
    for (int tick = 0; tick < ResendSends; ++tick)
        Tick(Timer::Resend);
    ASSERT_EQ(host.messages, std::vector<std::string>{MessageOverTime});
    // The silent unit takes the frames left over from the resends. Without this they would still
    // be due after it is switched on, and it would answer requests of the transfer that has ended.
    Pump();

    unit.SwitchOn();
    requests.clear();
    engine.btn_downClick();
    // A leftover partial frame would swallow the connect reply as data, so the start has to clear
    // the receiver before the first beacon.
    EXPECT_FALSE(engine.Receiver().InFrame());
    Tick(Timer::Beacon); // answered at once
    Pump();
    EXPECT_EQ(requests, DownloadSequence());
    EXPECT_EQ(host.messages.back(), MessageDownloadSuccess);
}

TEST_F(TransferTest, AStartAmongTheEventsOfAChunkDropsTheRestOfIt)
{
    engine.btn_downClick();
    Tick(Timer::Beacon);
    // The unit's answer was read from the port before the new start reopened it.
    host.pendingEvents = [&] { engine.btn_loadClick(); };
    const std::size_t sends = Written();
    Reply(StatusReply(RSP_CONNECT, 0, 1));
    EXPECT_EQ(Written(), sends) << "the upload began on an answer to the download's beacon";
    EXPECT_FALSE(engine.Receiver().InFrame());
    EXPECT_TRUE(host.Running(Timer::Beacon));
}

TEST_F(TransferTest, ReportsEveryAcknowledgedRequestAndHowTheTransferEnded)
{
    using Kind = TransferReport::Kind;
    // Collects the counts of one kind of report in the order they came, so that a missing,
    // repeated or misordered step shows.
    const auto progress = [&](Kind kind) {
        std::vector<int> done;
        for (const TransferReport& r : host.reports)
            if (r.kind == kind)
                done.push_back(r.done);
        return done;
    };
    StartAndConnect(true);
    // One more than the number of requests, since progress starts with a report of 0. A download
    // has 7 pages of one prepare and four writes, so the counts run from 0 to 35.
    std::vector<int> expected(DownloadRequests + 1);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(progress(Kind::Progress), expected);
    EXPECT_EQ(progress(Kind::Succeeded), std::vector<int>{DownloadRequests});
    EXPECT_EQ(host.reports.back().total, DownloadRequests);

    host.reports.clear();
    // The eighth read gets no reply, so seven are acknowledged. The ticks below are not pumped:
    // the unit, which would answer a resend, does not see one, and the transfer gives up with the
    // count still at 7.
    NewUnit({On(FaultKind::Drop, 8)});
    StartAndConnect(false);
    EXPECT_EQ(host.reports.front().kind, Kind::Connecting);
    EXPECT_EQ(progress(Kind::Progress).back(), 7);
    for (int tick = 0; tick < ResendSends; ++tick)
        Tick(Timer::Resend);
    const TransferReport& end = host.reports.back();
    EXPECT_EQ(end.kind, Kind::GaveUp);
    EXPECT_FALSE(end.download);
    EXPECT_EQ(end.done, 7);
    EXPECT_EQ(end.total, UploadRequests);
}
