/*
 * Feeds byte streams to a FrameReceiver and checks the frames, the outcome of each byte and the
 * state left behind. The streams are encoded frames, some with noise, a stray start byte or a
 * damaged checksum. The receiver keeps its state from byte to byte and from call to call, so a
 * case that needs a fresh start makes a new receiver. FeedAll collects the verified frames; the
 * test of the other outcomes calls Feed itself.
 */
#include "frame_receiver.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kv73;

namespace {

// Goes by the outcome, not by whether a frame is there, since a frame with a bad checksum is
// handed out too. A frame still open after the last byte continues with the next call on the same
// receiver.
std::vector<FrameRecord> FeedAll(FrameReceiver& rx, const Bytes& bytes)
{
    std::vector<FrameRecord> frames;
    for (std::uint8_t b : bytes)
        if (FeedResult fed = rx.Feed(b); fed.outcome == FeedOutcome::Verified)
            frames.push_back(*fed.frame);
    return frames;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

} // namespace

TEST(FrameReceiver, AssemblesAFrameWhereverTheBytesAreCut)
{
    Bytes data(128);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i * 7 + 0x0B); // 0x0B among the data
    // The address puts another 0B into the header. With five header bytes, 128 of data and the
    // checksum the wire is 134 bytes long.
    const Bytes wire = EncodeFrame(RSP_READ_BLOCK, 0x0B80, data);

    // Both ends count as cuts, so one of the two parts is empty at 0 and at 134.
    for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        FrameReceiver rx;
        auto frames = FeedAll(rx, Bytes(wire.begin(), wire.begin() + cut));
        const auto rest = FeedAll(rx, Bytes(wire.begin() + cut, wire.end()));
        frames.insert(frames.end(), rest.begin(), rest.end());
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].command, RSP_READ_BLOCK);
        EXPECT_EQ(frames[0].address, 0x0B80);
        EXPECT_EQ(frames[0].length, 128);
        EXPECT_TRUE(std::equal(data.begin(), data.end(), frames[0].data.begin()));
        EXPECT_EQ(frames[0].checksum, wire.back());
        EXPECT_FALSE(rx.InFrame());
        EXPECT_EQ(rx.RxIndex(), 0);
    }
}

TEST(FrameReceiver, TakesFramesInOrderAndSkipsWhatLiesBetween)
{
    FrameReceiver rx;
    const auto frames = FeedAll(rx, Join({
                                        Bytes{0x00, 0x55, 0xFF}, // noise before a frame
                                        StatusReply(RSP_PREPARE_PAGE, 0x200, 1),
                                        StatusReply(RSP_WRITE_BLOCK, 0x280, 0),
                                    }));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].command, RSP_PREPARE_PAGE);
    EXPECT_EQ(frames[0].address, 0x200);
    EXPECT_EQ(frames[1].command, RSP_WRITE_BLOCK);
    EXPECT_EQ(frames[1].data[0], 0);
}

TEST(FrameReceiver, AStray0BStartsAFrameThatSwallowsTheRealOne)
{
    FrameReceiver rx;
    // The stray start reads 0B 08 01 00 as its header: length 8 runs into the
    // real frame, whose bytes become data; the checksum fails.
    const auto frames = FeedAll(rx, Join({Bytes{0x0B}, StatusReply(RSP_CONNECT, 0, 1)}));
    // Three of the eight data bytes (00 01 03) have come by now, so the list is empty while the
    // stray frame is still open.
    EXPECT_TRUE(frames.empty());

    // A stray 0B whose "frame" ends before the real one leaves it intact.
    FrameReceiver rx2;
    // The stray bytes read as a frame of length 0. The XOR of 0B 01 00 00 00 is 0A, the 00 after
    // them does not match, and the receiver is out of the frame again when the real 0B comes.
    const auto later = FeedAll(rx2, Join({Bytes{0x0B, 0x01, 0x00, 0x00, 0x00, 0x00}, StatusReply(RSP_CONNECT, 0, 1)}));
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].command, RSP_CONNECT);
}

TEST(FrameReceiver, LengthZeroAndLengthMaximum)
{
    FrameReceiver rx;
    const Bytes empty = EncodeFrame(RSP_CONNECT, 0, {});
    ASSERT_EQ(empty.size(), 6u);
    auto frames = FeedAll(rx, empty);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].length, 0);
    EXPECT_EQ(frames[0].data[0], 0x00); // nothing received yet: zero, so refused

    frames = FeedAll(rx, empty);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].data[0], 0xFF); // from the reset after the first frame

    // Inside a frame 0B is plain data, so 255 of them, the most a one-byte length can tell, must
    // not start anything.
    const Bytes full(255, 0x0B);
    frames = FeedAll(rx, EncodeFrame(RSP_READ_BLOCK, 0xFFFF, full));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].length, 255);
    EXPECT_EQ(frames[0].address, 0xFFFF);
    EXPECT_EQ(frames[0].data[254], 0x0B);
}

TEST(FrameReceiver, TellsWhatEachByteDid)
{
    using O = FeedOutcome;
    Bytes bad = StatusReply(RSP_WRITE_BLOCK, 0x80, 1);
    bad.back() ^= 0x01;
    const Bytes stream = Join({Bytes{0x55}, StatusReply(RSP_CONNECT, 0, 1), bad});
    // One noise byte, then two frames of seven bytes: each gives Started, five Taken and the
    // verdict on its checksum byte, 15 outcomes in all.
    const std::vector<O> expected = {O::Skipped, O::Started, O::Taken,    O::Taken,   O::Taken,
                                     O::Taken,   O::Taken,   O::Verified, O::Started, O::Taken,
                                     O::Taken,   O::Taken,   O::Taken,    O::Taken,   O::BadChecksum};
    FrameReceiver rx;
    std::vector<O> outcomes;
    std::vector<FrameRecord> frames;
    for (std::uint8_t b : stream) {
        FeedResult fed = rx.Feed(b);
        outcomes.push_back(fed.outcome);
        EXPECT_EQ(fed.frame.has_value(), fed.outcome == O::Verified || fed.outcome == O::BadChecksum);
        if (fed.frame)
            frames.push_back(*fed.frame);
    }
    EXPECT_EQ(outcomes, expected);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].command, RSP_WRITE_BLOCK);
    EXPECT_EQ(frames[1].address, 0x80);
    EXPECT_EQ(frames[1].checksum, bad.back()) << "the checksum byte that came";
    EXPECT_EQ(rx.BadChecksums(), 1);
}

TEST(FrameReceiver, BadChecksumDropsTheFrameAndResyncs)
{
    FrameReceiver rx;
    Bytes bad = StatusReply(RSP_WRITE_BLOCK, 0, 1);
    bad.back() ^= 0x01;
    EXPECT_TRUE(FeedAll(rx, bad).empty());
    EXPECT_FALSE(rx.InFrame());
    // The reset after a bad frame fills the data with FF, so the status 1 that was refused is no
    // longer there to read.
    EXPECT_EQ(rx.RxFrame().data[0], 0xFF);
    EXPECT_EQ(FeedAll(rx, StatusReply(RSP_WRITE_BLOCK, 0, 1)).size(), 1u);
}
