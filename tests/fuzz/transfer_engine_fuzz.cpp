// The transfer engine driven by a host whose every event comes from the
// input: starts, Stop, timer ticks, replies of any code, status, address and
// length, the replies of kv73sim's unit (which takes every request that
// reaches the open port) delivered as they are, dropped, refused, or naming
// another address or the other kind, garbage, a port that will not open or
// that is lost, edited fields, and events that run between the bytes of a
// chunk and inside message boxes. Invariants:
// - every request written is exactly one well-formed frame of a request
//   code, shaped as its request is (a write block is 134 bytes, the others 7);
// - no write block carries a byte from the end of the transferred area on;
// - from a download's start to the next start only connect, prepare-page and
//   write-block requests go out, from an upload's start only connect and read
//   requests, and after a refused download nothing at all;
// - at most one success box per start, of the started direction; the upload's
//   box comes with the fields filled from the image;
// - at a success, the unit's memory holds the download's image, or the
//   upload's image holds the unit's memory, unless a reply that the unit did
//   not send could have answered a request (an input's reply or garbage
//   that would, events run between the bytes of a chunk, a reply whose
//   change made it name the request outstanding);
// - Stop leaves the port closed and the beacon stopped;
// - no crash and no unbounded recursion (the host nests events a few deep).

#include "fuzz_support.h"

#include "fake_host.h"
#include "field_texts.h"
#include "form_conversion.h"
#include "frame.h"
#include "frame_receiver.h"
#include "memory_map.h"
#include "profile.h"
#include "simulated_unit.h"
#include "transfer_engine.h"

#include <algorithm>
#include <array>
#include <deque>
#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

// The input's events, one byte each, followed by their arguments.
enum Op : std::uint8_t {
    OpDownload,
    OpUpload,
    OpStop,
    OpTick,
    OpReply,
    OpAnswer,
    OpGarbage,
    OpPortFails,
    OpSetText,
    OpEventsBetweenBytes,
    OpCount,
};
// What may happen while a box is open: the window takes no input then.
constexpr std::array<Op, 4> BoxOps = {OpTick, OpReply, OpAnswer, OpGarbage};
constexpr std::array<std::uint8_t, 4> ReplyCodes = {RSP_WRITE_BLOCK, RSP_READ_BLOCK, RSP_PREPARE_PAGE, RSP_CONNECT};
constexpr int MaxDepth = 4;
constexpr std::size_t MaxChunk = 256;

enum class Mode { None, Download, Upload };

UnitMemory OlderMemory()
{
    UnitMemory memory;
    for (std::size_t i = 0; i < memory.size(); ++i)
        memory[i] = static_cast<std::uint8_t>(i * 37 + i / 256);
    return memory;
}

class FuzzHost : public FakeHost {
public:
    explicit FuzzHost(fuzz::Input& input)
        : input_(input)
        , engine_(*this, form, *this)
    {
    }

    void Run(Op op);

    void WriteComm(std::span<const std::uint8_t> bytes) override;
    void ShowMessage(const std::string& text) override;
    void ProcessPendingEvents() override;

private:
    void Start(bool download);
    void Tick();
    void Reply();
    void Answer();
    void Deliver(const Bytes& bytes);
    void Nested(Op op);
    bool AnswersOutstanding(const Bytes& frame) const;
    void CheckUploadFilledFields() const;
    void CheckUnitMemory() const;

    fuzz::Input& input_;
    TransferEngine engine_;
    bool eventsBetweenBytes_ = false;
    int depth_ = 0;

    // The unit on the line: it takes each request that reaches the open
    // port at once; its replies wait on the line for OpAnswer.
    SimulatedUnit unit_{0, {}, OlderMemory()};
    FrameReceiver unitRx_;
    std::deque<Bytes> line_;

    Mode mode_ = Mode::None;
    int successes_ = 0;                // success boxes since the last start
    bool forgeable_ = false;           // since the last start
    std::optional<FrameRecord> armed_; // the last request of a kind that is resent
};

void FuzzHost::Run(Op op)
{
    switch (op) {
    case OpDownload:
        Start(true);
        break;
    case OpUpload:
        Start(false);
        break;
    case OpStop:
        engine_.btn_stopClick();
        FUZZ_CHECK(!portOpen);
        FUZZ_CHECK(!Running(Timer::Beacon));
        break;
    case OpTick:
        Tick();
        break;
    case OpReply:
        Reply();
        break;
    case OpAnswer:
        Answer();
        break;
    case OpGarbage:
        if (const std::string bytes = input_.Bytes(input_.U8() % 32 + 1); !bytes.empty()) {
            forgeable_ = forgeable_ || bytes.find(static_cast<char>(FRAME_START)) != std::string::npos;
            Deliver(Bytes(bytes.begin(), bytes.end()));
        }
        break;
    case OpPortFails:
        // An open port is lost; a closed one will, or will no longer, fail to open.
        if (portOpen)
            LosePort(engine_, "lost by the input");
        else
            portOpens = !portOpens;
        break;
    case OpSetText: {
        const ProfileKey& key = ProfileKeys[input_.U8() % ProfileKeys.size()];
        form.SetText(key.control, input_.Text(80));
        break;
    }
    case OpEventsBetweenBytes:
        eventsBetweenBytes_ = !eventsBetweenBytes_;
        break;
    case OpCount:
        break;
    }
}

void FuzzHost::Start(bool download)
{
    const bool refused = download && DownloadRefusal(form).has_value();
    mode_ = refused ? Mode::None : download ? Mode::Download : Mode::Upload;
    successes_ = 0;
    forgeable_ = false;
    armed_.reset();
    // Reopening the port discards what waited on the line.
    line_.clear();
    unitRx_.Reset();
    if (download)
        engine_.btn_downClick();
    else
        engine_.btn_loadClick();
    // A start runs no events, so this is what the start left.
    if (refused) {
        FUZZ_CHECK(!portOpen);
        FUZZ_CHECK(!Running(Timer::Beacon) && !Running(Timer::Resend));
    } else {
        FUZZ_CHECK(portOpen == portOpens);
        FUZZ_CHECK(Running(Timer::Beacon) == portOpens);
        FUZZ_CHECK(!Running(Timer::Resend));
    }
}

// A real host ticks only timers that run.
void FuzzHost::Tick()
{
    const auto timer = static_cast<Timer>(input_.U8() % 3);
    if (!Running(timer))
        return;
    engine_.TimerTick(timer);
}

// A block address of the transferred area or a little past it, or one near
// such a block, or any.
std::uint16_t FuzzAddress(fuzz::Input& input)
{
    const std::uint8_t a = input.U8();
    const int block = a % 32 * BlockSize;
    if (a < 0xA0)
        return static_cast<std::uint16_t>(block);
    if (a < 0xE0)
        return static_cast<std::uint16_t>(block + static_cast<std::int8_t>(input.U8()));
    return input.U16();
}

// Any reply: mostly the four reply codes, accepted, with their usual lengths.
void FuzzHost::Reply()
{
    const std::uint8_t c = input_.U8();
    const std::uint8_t command = c < 0xF0 ? ReplyCodes[c % ReplyCodes.size()] : input_.U8();
    const std::uint8_t s = input_.U8();
    const std::uint8_t statusByte = s < 0xC0 ? STATUS_ACCEPTED : static_cast<std::uint8_t>(s - 0xC0);
    const std::uint16_t address = FuzzAddress(input_);
    const std::uint8_t l = input_.U8();
    const std::size_t length = l < 0x80 ? (command == RSP_READ_BLOCK ? BlockSize : 1) : input_.U8();
    const std::uint8_t pattern = input_.U8();
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = i == 0 ? statusByte : static_cast<std::uint8_t>(pattern + i);
    const Bytes frame = EncodeFrame(command, address, data);
    forgeable_ = forgeable_ || AnswersOutstanding(frame);
    Deliver(frame);
}

// Whether the frame has the code and address of an answer to the request
// that the engine last armed.
bool FuzzHost::AnswersOutstanding(const Bytes& frame) const
{
    return armed_ && frame[1] == armed_->command + 1 && frame[3] == armed_->address >> 8
           && frame[4] == (armed_->address & 0xFF);
}

// The unit's oldest reply on the line: delivered as it is, dropped, refused,
// naming another address, or with the code of another reply, as the input
// says.
void FuzzHost::Answer()
{
    const std::uint8_t m = input_.U8();
    if (line_.empty())
        return;
    Bytes frame = std::move(line_.front());
    line_.pop_front();
    if (m >= 0xA0 && m < 0xC0)
        return;
    std::uint8_t command = frame[1];
    std::uint16_t address = static_cast<std::uint16_t>(frame[3] << 8 | frame[4]);
    Bytes data(frame.begin() + 5, frame.end() - 1);
    if (m >= 0xC0 && m < 0xE0)
        address = static_cast<std::uint16_t>(address + static_cast<std::int8_t>(input_.U8()));
    else if (m >= 0xE0 && m < 0xF0 && command != RSP_READ_BLOCK && !data.empty())
        data[0] = static_cast<std::uint8_t>(m & 2);
    else if (m >= 0xF0)
        command = ReplyCodes[m % ReplyCodes.size()];
    const Bytes sent = EncodeFrame(command, address, data);
    forgeable_ = forgeable_ || (sent != frame && AnswersOutstanding(sent));
    Deliver(sent);
}

// In chunks of the size the input gives, none above what a port delivers.
void FuzzHost::Deliver(const Bytes& bytes)
{
    const std::uint8_t split = input_.U8();
    const std::size_t size = split == 0 ? MaxChunk : split;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        const std::size_t n = std::min(size, bytes.size() - at);
        engine_.mycomReceiveData({bytes.data() + at, n});
    }
}

void FuzzHost::Nested(Op op)
{
    ++depth_;
    Run(op);
    --depth_;
}

// An event between the bytes of a frame can end it half read (a resend
// empties the receiver) or put other bytes into it: what the receiver then
// verifies may answer a request the unit never saw.
void FuzzHost::ProcessPendingEvents()
{
    if (!eventsBetweenBytes_ || depth_ >= MaxDepth)
        return;
    if (input_.U8() >= 0xF0) {
        Nested(static_cast<Op>(input_.U8() % OpCount));
        forgeable_ = true;
    }
}

void FuzzHost::ShowMessage(const std::string& text)
{
    const std::string detail = "box \"" + text + "\"";
    if (text == MessageDownloadSuccess || text == MessageUploadSuccess) {
        ++successes_;
        FUZZ_CHECK_DETAIL(successes_ == 1, detail);
        FUZZ_CHECK_DETAIL(mode_ == (text == MessageDownloadSuccess ? Mode::Download : Mode::Upload), detail);
        if (text == MessageUploadSuccess)
            CheckUploadFilledFields();
        if (!forgeable_)
            CheckUnitMemory();
    } else {
        FUZZ_CHECK_DETAIL(text == MessageOverTime, detail);
    }
    FakeHost::ShowMessage(text);
    if (depth_ >= MaxDepth)
        return;
    for (int n = input_.U8() % 4; n > 0; --n)
        Nested(BoxOps[input_.U8() % BoxOps.size()]);
}

void FuzzHost::CheckUploadFilledFields() const
{
    FieldTexts expected;
    ImageToForm(engine_.HeldImage(), expected);
    for (const MapField& field : MemoryMap)
        FUZZ_CHECK_DETAIL(form.Text(field.control) == expected.Text(field.control), std::string(field.control));
}

// The download's image is what the unit holds now; the upload's image is
// what it held throughout (an upload writes nothing).
void FuzzHost::CheckUnitMemory() const
{
    const auto differs = std::mismatch(unit_.Memory().begin(), unit_.Memory().end(), engine_.HeldImage().begin());
    const std::string detail = "unit and image differ first at "
                               + std::to_string(differs.first - unit_.Memory().begin());
    FUZZ_CHECK_DETAIL(differs.first == unit_.Memory().end(), detail);
}

void FuzzHost::WriteComm(std::span<const std::uint8_t> bytes)
{
    const std::string wire(bytes.begin(), bytes.end());
    const std::string detail = "request " + fuzz::Hex(wire);
    FUZZ_CHECK_DETAIL(bytes.size() >= static_cast<std::size_t>(FrameOverhead), detail);

    FrameReceiver receiver;
    FeedResult last;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        last = receiver.Feed(bytes[i]);
        const FeedOutcome expected = i == 0                 ? FeedOutcome::Started
                                     : i + 1 < bytes.size() ? FeedOutcome::Taken
                                                            : FeedOutcome::Verified;
        FUZZ_CHECK_DETAIL(last.outcome == expected, detail + ", byte " + std::to_string(i));
    }
    const FrameRecord& frame = *last.frame;

    switch (frame.command) {
    case CMD_WRITE_BLOCK:
        FUZZ_CHECK_DETAIL(frame.length == BlockSize, detail);
        FUZZ_CHECK_DETAIL(frame.address + BlockSize <= TransferEnd, detail);
        break;
    case CMD_READ_BLOCK:
        FUZZ_CHECK_DETAIL(frame.address < TransferEnd, detail);
        [[fallthrough]];
    case CMD_PREPARE_PAGE:
    case CMD_CONNECT:
        FUZZ_CHECK_DETAIL(frame.length == 1 && frame.data[0] == 0x00, detail);
        FUZZ_CHECK_DETAIL(frame.command != CMD_CONNECT || frame.address == 0, detail);
        break;
    default:
        FUZZ_CHECK_DETAIL(false, detail + ": no request");
        break;
    }

    switch (mode_) {
    case Mode::None:
        FUZZ_CHECK_DETAIL(false, detail + " with no transfer started");
        break;
    case Mode::Download:
        FUZZ_CHECK_DETAIL(frame.command != CMD_READ_BLOCK, detail + " in a download");
        break;
    case Mode::Upload:
        FUZZ_CHECK_DETAIL(frame.command == CMD_CONNECT || frame.command == CMD_READ_BLOCK, detail + " in an upload");
        break;
    }

    if (frame.command != CMD_CONNECT)
        armed_ = frame;
    if (!portOpen)
        return;
    FakeHost::WriteComm(bytes);
    for (const std::uint8_t b : bytes) {
        if (FeedResult fed = unitRx_.Feed(b); fed.outcome == FeedOutcome::Verified) {
            if (const std::optional<::Reply> reply = unit_.Take(*fed.frame).reply)
                line_.push_back(reply->frame);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    FuzzHost host(input);
    while (!input.Empty())
        host.Run(static_cast<Op>(input.U8() % OpCount));
    return 0;
}
