// The transfer engine driven by a host whose every event comes from the
// input: starts, Stop, timer ticks, replies of any code, status, address and
// length, replies that answer the last request as a unit would, garbage, a
// port that will not open, edited fields, and events that run between the
// bytes of a chunk and inside message boxes. Invariants:
// - every request written is exactly one well-formed frame of a request
//   code, shaped as its request is (a write block is 134 bytes, the others 7),
//   or the never-filled write-block record sent again, which a refused write
//   reply before any write block sends;
// - no write block carries a byte from the end of the transferred area on;
// - from a download's start to the next start only connect, prepare-page and
//   write-block requests go out, from an upload's start only connect and read
//   requests, and after a refused download nothing at all;
// - at most one success box per start, of the started direction; the upload's
//   box comes with the fields filled from the image;
// - Stop leaves the port closed and the beacon stopped;
// - no crash and no unbounded recursion (the host nests events a few deep).

#include "fuzz_support.h"

#include "field_texts.h"
#include "form_conversion.h"
#include "frame.h"
#include "frame_receiver.h"
#include "memory_map.h"
#include "profile.h"
#include "transfer_engine.h"

#include <array>
#include <optional>
#include <set>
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

class FuzzHost : public TransferHost {
public:
    explicit FuzzHost(fuzz::Input& input)
        : input_(input)
        , engine_(*this)
    {
        for (const ProfileKey& key : ProfileKeys)
            form_.SetText(key.control, std::string(key.defaultValue));
    }

    void Run(Op op);

    std::string Text(std::string_view control) const override { return form_.Text(control); }
    void SetText(std::string_view control, const std::string& value) override { form_.SetText(control, value); }

    bool OpenComm(const std::string&, std::string& reason) override
    {
        if (!portOpens_) {
            reason = "refused by the input";
            return false;
        }
        portOpen_ = true;
        return true;
    }
    void CloseComm() override { portOpen_ = false; }
    void WriteComm(std::span<const std::uint8_t> bytes) override;

    void StartTimer(Timer timer) override { running_.insert(timer); }
    void StopTimer(Timer timer) override { running_.erase(timer); }
    void SetLamp(Lamp lamp, LampColour colour) override { lamps_[static_cast<int>(lamp)] = colour; }
    LampColour LampState(Lamp lamp) const override { return lamps_[static_cast<int>(lamp)]; }
    void ShowStatus(const std::string&, const std::string&) override {}
    void ShowMessage(const std::string& text) override;
    void ProcessPendingEvents() override;

private:
    bool Running(Timer timer) const { return running_.count(timer) != 0; }
    void Start(bool download);
    void Tick();
    void Reply();
    void Answer();
    void Deliver(const Bytes& bytes);
    void Nested(Op op);
    void CheckUploadFilledFields() const;

    fuzz::Input& input_;
    FieldTexts form_;
    TransferEngine engine_;
    bool portOpens_ = true;
    bool portOpen_ = false;
    std::set<Timer> running_;
    std::array<LampColour, 2> lamps_{LampColour::Red, LampColour::Red};
    bool eventsBetweenBytes_ = false;
    int depth_ = 0;

    Mode mode_ = Mode::None;
    int successes_ = 0; // success boxes since the last start
    bool writeBlockSent_ = false;
    std::optional<FrameRecord> lastRequest_; // the last one that reached an open port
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
        FUZZ_CHECK(!portOpen_);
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
        if (const std::string bytes = input_.Bytes(input_.U8() % 32 + 1); !bytes.empty())
            Deliver(Bytes(bytes.begin(), bytes.end()));
        break;
    case OpPortFails:
        portOpens_ = !portOpens_;
        break;
    case OpSetText: {
        const ProfileKey& key = ProfileKeys[input_.U8() % ProfileKeys.size()];
        SetText(key.control, input_.Text(80));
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
    const bool refused = download && DownloadRefusal(*this).has_value();
    mode_ = refused ? Mode::None : download ? Mode::Download : Mode::Upload;
    successes_ = 0;
    if (download)
        engine_.btn_downClick();
    else
        engine_.btn_loadClick();
    // A start runs no events, so this is what the start left.
    if (refused) {
        FUZZ_CHECK(!portOpen_);
        FUZZ_CHECK(!Running(Timer::Beacon) && !Running(Timer::Resend));
    } else {
        FUZZ_CHECK(portOpen_ == portOpens_);
        FUZZ_CHECK(Running(Timer::Beacon) == portOpens_);
        FUZZ_CHECK(!Running(Timer::Resend));
    }
}

// A real host ticks only timers that run.
void FuzzHost::Tick()
{
    const auto timer = static_cast<Timer>(input_.U8() % 3);
    if (!Running(timer))
        return;
    switch (timer) {
    case Timer::Beacon:
        engine_.timer_tbTimer();
        break;
    case Timer::Resend:
        engine_.timer_cfTimer();
        break;
    case Timer::CloseAfterSuccess:
        engine_.timer_gbTimer();
        break;
    }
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
    const std::uint8_t status = s < 0xC0 ? STATUS_ACCEPTED : static_cast<std::uint8_t>(s - 0xC0);
    const std::uint16_t address = FuzzAddress(input_);
    const std::uint8_t l = input_.U8();
    const std::size_t length = l < 0x80 ? (command == RSP_READ_BLOCK ? BlockSize : 1) : input_.U8();
    const std::uint8_t pattern = input_.U8();
    Bytes data(length);
    for (std::size_t i = 0; i < length; ++i)
        data[i] = i == 0 ? status : static_cast<std::uint8_t>(pattern + i);
    Deliver(EncodeFrame(command, address, data));
}

// The reply a unit gives to the last request it received: accepted, or
// accepted for an address a little off, or refused, as the input says.
void FuzzHost::Answer()
{
    const std::uint8_t m = input_.U8();
    if (!lastRequest_)
        return;
    const FrameRecord& request = *lastRequest_;
    const std::uint8_t status = m < 0xE0 ? STATUS_ACCEPTED : static_cast<std::uint8_t>(m & 2);
    const int offset = m >= 0xC0 && m < 0xE0 ? static_cast<std::int8_t>(input_.U8()) : 0;
    const auto address = static_cast<std::uint16_t>(request.address + offset);
    switch (request.command) {
    case CMD_CONNECT:
    case CMD_PREPARE_PAGE:
    case CMD_WRITE_BLOCK:
        Deliver(EncodeFrame(static_cast<std::uint8_t>(request.command + 1), address, {&status, 1}));
        break;
    case CMD_READ_BLOCK: {
        Bytes data(BlockSize);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(request.address / BlockSize * 7 + i + m);
        Deliver(EncodeFrame(RSP_READ_BLOCK, address, data));
        break;
    }
    default:
        break;
    }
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

void FuzzHost::ProcessPendingEvents()
{
    if (!eventsBetweenBytes_ || depth_ >= MaxDepth)
        return;
    if (input_.U8() >= 0xF0)
        Nested(static_cast<Op>(input_.U8() % OpCount));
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
    } else {
        FUZZ_CHECK_DETAIL(text == MessageOverTime, detail);
    }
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
        FUZZ_CHECK_DETAIL(Text(field.control) == expected.Text(field.control), std::string(field.control));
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

    const bool neverFilled = frame.command == 0 && frame.length == 0 && frame.address == 0;
    switch (frame.command) {
    case CMD_WRITE_BLOCK:
        FUZZ_CHECK_DETAIL(frame.length == BlockSize, detail);
        FUZZ_CHECK_DETAIL(frame.address + BlockSize <= TransferEnd, detail);
        writeBlockSent_ = true;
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
        FUZZ_CHECK_DETAIL(neverFilled && !writeBlockSent_, detail);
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

    if (portOpen_)
        lastRequest_ = frame;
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
