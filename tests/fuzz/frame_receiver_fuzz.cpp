// The frame receiver over any byte stream. The first input byte seeds how the
// stream is cut into chunks; the rest is the stream. Checked against a
// parser of the frame layout written here from scratch:
// - every byte's outcome, and the receiver's state after it;
// - a verified frame's fields, and its re-encoding is the bytes that made it;
// - a frame with a bad checksum holds what came, and re-encodes to those
//   bytes with another checksum;
// - data bytes past a frame's length hold 0xFF once a frame has ended
//   (0x00 before), and the 256th data byte is never written;
// - the bad-checksum count is the number of BadChecksum outcomes;
// - the same stream cut into chunks, with the receiver copied at every cut,
//   and through the transfer engine's chunk handler, ends the same.

#include "fuzz_support.h"

#include "field_texts.h"
#include "frame.h"
#include "frame_receiver.h"
#include "transfer_engine.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

std::string Describe(std::size_t at, FeedOutcome outcome)
{
    return "byte " + std::to_string(at) + ", outcome " + std::to_string(static_cast<int>(outcome));
}

bool SameFrame(const FrameRecord& a, const FrameRecord& b)
{
    return a.start == b.start && a.command == b.command && a.length == b.length && a.address == b.address
           && a.data == b.data && a.checksum == b.checksum;
}

bool SameState(const FrameReceiver& a, const FrameReceiver& b)
{
    return a.InFrame() == b.InFrame() && a.RxIndex() == b.RxIndex() && a.RxChecksum() == b.RxChecksum()
           && SameFrame(a.RxFrame(), b.RxFrame()) && a.BadChecksums() == b.BadChecksums();
}

// What a byte must do, from the layout alone: start byte, four header bytes,
// `length` data bytes, then the checksum, the XOR of every byte before it.
struct Expected {
    FeedOutcome outcome;
    std::size_t frameStart; // for Verified and BadChecksum
};

std::vector<Expected> ParseStream(const std::string& stream)
{
    std::vector<Expected> out;
    bool inFrame = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(stream[i]);
        if (!inFrame) {
            inFrame = b == FRAME_START;
            start = i;
            out.push_back({inFrame ? FeedOutcome::Started : FeedOutcome::Skipped, 0});
            continue;
        }
        const std::size_t position = i - start;
        const std::size_t length = position > 2 ? static_cast<std::uint8_t>(stream[start + 2]) : 256;
        if (position < 5 || position < length + 5) {
            out.push_back({FeedOutcome::Taken, 0});
            continue;
        }
        std::uint8_t xorSoFar = 0;
        for (std::size_t j = start; j < i; ++j)
            xorSoFar ^= static_cast<std::uint8_t>(stream[j]);
        out.push_back({xorSoFar == b ? FeedOutcome::Verified : FeedOutcome::BadChecksum, start});
        inFrame = false;
    }
    return out;
}

void CheckEndedFrame(const std::string& stream, std::size_t at, const Expected& expected, const FrameRecord& frame,
                     bool earlierFrameEnded)
{
    const std::string made = stream.substr(expected.frameStart, at + 1 - expected.frameStart);
    const auto byteAt = [&](std::size_t i) { return static_cast<std::uint8_t>(made[i]); };
    const std::string where = Describe(at, expected.outcome) + ", frame " + fuzz::Hex(made);
    FUZZ_CHECK_DETAIL(frame.start == FRAME_START, where);
    FUZZ_CHECK_DETAIL(frame.command == byteAt(1), where);
    FUZZ_CHECK_DETAIL(frame.length == byteAt(2), where);
    FUZZ_CHECK_DETAIL(frame.address == (byteAt(3) << 8 | byteAt(4)), where);
    FUZZ_CHECK_DETAIL(frame.checksum == byteAt(made.size() - 1), where);
    for (std::size_t i = 0; i < frame.length; ++i)
        FUZZ_CHECK_DETAIL(frame.data[i] == byteAt(5 + i), where);
    const std::uint8_t unused = earlierFrameEnded ? 0xFF : 0x00;
    for (std::size_t i = frame.length; i < 255; ++i)
        FUZZ_CHECK_DETAIL(frame.data[i] == unused, where + ", data byte " + std::to_string(i));
    FUZZ_CHECK_DETAIL(frame.data[255] == 0, where);

    const Bytes encoded = EncodeRecord(frame);
    const std::string reencoded(encoded.begin(), encoded.end());
    if (expected.outcome == FeedOutcome::Verified) {
        FUZZ_CHECK_DETAIL(reencoded == made, where + ", re-encoded " + fuzz::Hex(reencoded));
    } else {
        FUZZ_CHECK_DETAIL(reencoded.size() == made.size(), where);
        FUZZ_CHECK_DETAIL(reencoded.substr(0, made.size() - 1) == made.substr(0, made.size() - 1), where);
        FUZZ_CHECK_DETAIL(reencoded.back() != made.back(), where);
    }
}

// Feeds the whole stream to one receiver and checks every byte; `results`
// gets what each byte did.
FrameReceiver CheckByteByByte(const std::string& stream, const std::vector<Expected>& expected,
                              std::vector<FeedResult>& results)
{
    FrameReceiver receiver;
    long bad = 0;
    bool frameEnded = false;
    std::uint8_t xorSoFar = 0;
    std::size_t frameStart = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(stream[i]);
        const FeedResult& result = results.emplace_back(receiver.Feed(b));
        const std::string where = Describe(i, result.outcome);
        FUZZ_CHECK_DETAIL(result.outcome == expected[i].outcome,
                          where + ", expected " + std::to_string(static_cast<int>(expected[i].outcome)));
        const bool ends = result.outcome == FeedOutcome::Verified || result.outcome == FeedOutcome::BadChecksum;
        FUZZ_CHECK_DETAIL(result.frame.has_value() == ends, where);
        if (ends)
            CheckEndedFrame(stream, i, expected[i], *result.frame, frameEnded);
        bad += result.outcome == FeedOutcome::BadChecksum ? 1 : 0;
        FUZZ_CHECK_DETAIL(receiver.BadChecksums() == bad, where);

        if (result.outcome == FeedOutcome::Started) {
            frameStart = i;
            xorSoFar = b;
        } else if (result.outcome == FeedOutcome::Taken) {
            xorSoFar ^= b;
        } else if (ends) {
            frameEnded = true;
            xorSoFar = 0;
        }
        const bool inFrame = result.outcome == FeedOutcome::Started || result.outcome == FeedOutcome::Taken;
        FUZZ_CHECK_DETAIL(receiver.InFrame() == inFrame, where);
        FUZZ_CHECK_DETAIL(receiver.RxIndex() == (inFrame ? static_cast<int>(i - frameStart + 1) : 0), where);
        FUZZ_CHECK_DETAIL(receiver.RxChecksum() == xorSoFar, where);
    }
    return receiver;
}

// The stream in chunks whose sizes come from a small generator seeded by the
// input, 1 to 300 bytes, so that chunks both split frames and hold several.
std::vector<std::string> Chunks(const std::string& stream, std::uint8_t seed, std::size_t most)
{
    std::vector<std::string> chunks;
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t at = 0; at < stream.size();) {
        state = state * 1103515245u + 12345u;
        const std::size_t size = std::min<std::size_t>(1 + (state >> 16) % most, stream.size() - at);
        chunks.push_back(stream.substr(at, size));
        at += size;
    }
    return chunks;
}

// A host that accepts everything and runs no events: the engine stays idle,
// so its verified frames drive nothing and only its receiver works.
class IdleHost : public TransferHost, public TransferListener {
public:
    std::optional<kv73::Failure> OpenComm(const std::string&) override { return std::nullopt; }
    void CloseComm() override {}
    void WriteComm(std::span<const std::uint8_t>) override { ++writes; }
    void StartTimer(Timer) override {}
    void StopTimer(Timer) override {}
    void ProcessPendingEvents() override {}
    void LampChanged(Lamp, LampColour colour) override { lamp = colour; }
    void ShowStatus(const std::string&, const std::string&) override {}
    void ShowMessage(const std::string&) override { ++messages; }
    void Report(const TransferReport&) override {}

    FieldTexts form;
    LampColour lamp = LampColour::Red;
    int writes = 0;
    int messages = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::uint8_t seed = input.U8();
    const std::string stream = input.Rest();

    const std::vector<Expected> expected = ParseStream(stream);
    std::vector<FeedResult> results;
    results.reserve(stream.size());
    const FrameReceiver whole = CheckByteByByte(stream, expected, results);

    // Outcomes and frames again, chunk by chunk on copies of the receiver.
    FrameReceiver current;
    std::size_t at = 0;
    for (const std::string& chunk : Chunks(stream, seed, 300)) {
        FrameReceiver next = current;
        for (const char c : chunk) {
            const FeedResult result = next.Feed(static_cast<std::uint8_t>(c));
            FUZZ_CHECK_DETAIL(result.outcome == results[at].outcome, Describe(at, result.outcome));
            FUZZ_CHECK_DETAIL(result.frame.has_value() == results[at].frame.has_value(), Describe(at, result.outcome));
            if (result.frame)
                FUZZ_CHECK_DETAIL(SameFrame(*result.frame, *results[at].frame), Describe(at, result.outcome));
            ++at;
        }
        current = next;
    }
    FUZZ_CHECK(SameState(current, whole));

    // The engine's chunk handler, idle, with chunks of at most 256 bytes.
    IdleHost host;
    TransferEngine engine(host, host.form, host);
    const std::vector<std::string> chunks = Chunks(stream, static_cast<std::uint8_t>(seed ^ 0x5A), 256);
    for (const std::string& chunk : chunks)
        engine.mycomReceiveData({reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size()});
    FUZZ_CHECK(SameState(engine.Receiver(), whole));
    FUZZ_CHECK(host.writes == 0 && host.messages == 0);
    // One flip of the activity lamp per chunk.
    FUZZ_CHECK(host.lamp == (chunks.size() % 2 == 1 ? LampColour::Green : LampColour::Red));
    return 0;
}
