/*
 * Compares encoded frames with fixed bytes, and checks what loading and resetting a FrameRecord
 * leave untouched. Short requests and replies are encoded directly, while a block write goes
 * through a record that LoadWriteBlock fills from the settings image and EncodeRecord turns into
 * bytes. Encoding leaves the record as it was, so it can be sent again.
 */
#include "frame.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using namespace kv73;

namespace {

// Takes two-digit hex bytes parted by single spaces. Each step of three passes the digits and the
// space; the last pair needs no space after it.
Bytes Hex(const std::string& text)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < text.size() + 1; i += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

Bytes Concat(Bytes a, const Bytes& b, const Bytes& c)
{
    a.insert(a.end(), b.begin(), b.end());
    a.insert(a.end(), c.begin(), c.end());
    return a;
}

Bytes WriteBlockBytes(int address, const SettingsImage& image)
{
    FrameRecord tx;
    LoadWriteBlock(tx, image, address, BlockSize);
    return EncodeRecord(tx);
}

} // namespace

TEST(Frames, WorkedExamples)
{
    SettingsImage blank;
    ClearImage(blank);
    SettingsImage counting;
    ClearImage(counting);
    std::iota(counting.begin() + 0x80, counting.begin() + 0x100, 0);
    const Bytes ff128(128, 0xFF);
    Bytes counting128(128);
    std::iota(counting128.begin(), counting128.end(), 0);
    const std::uint8_t status1 = 1;

    struct Row {
        const char* name;
        Bytes built;
        Bytes expected;
    };
    // The last byte is the XOR of all before it: for connect 0B ^ 07 ^ 01 = 0D. 128 bytes of FF
    // cancel out, and so do 00 to 7F, so the checksum of these block writes comes from the five
    // header bytes alone, as in 0B ^ 01 ^ 80 = 8A.
    const Row rows[] = {
        {"connect", ShortRequest(CMD_CONNECT, 0), Hex("0B 07 01 00 00 00 0D")},
        {"prepare 0x0000", ShortRequest(CMD_PREPARE_PAGE, 0x0000), Hex("0B 05 01 00 00 00 0F")},
        {"prepare 0x0200", ShortRequest(CMD_PREPARE_PAGE, 0x0200), Hex("0B 05 01 02 00 00 0D")},
        {"read 0x0000", ShortRequest(CMD_READ_BLOCK, 0x0000), Hex("0B 03 01 00 00 00 09")},
        {"read 0x0080", ShortRequest(CMD_READ_BLOCK, 0x0080), Hex("0B 03 01 00 80 00 89")},
        {"write 0x0000 FF", WriteBlockBytes(0x0000, blank), Concat(Hex("0B 01 80 00 00"), ff128, Hex("8A"))},
        {"write 0x0D80 FF", WriteBlockBytes(0x0D80, blank), Concat(Hex("0B 01 80 0D 80"), ff128, Hex("07"))},
        {"write 0x0080 00..7F", WriteBlockBytes(0x0080, counting),
         Concat(Hex("0B 01 80 00 80"), counting128, Hex("0A"))},
        {"connect reply", EncodeFrame(RSP_CONNECT, 0, {&status1, 1}), Hex("0B 08 01 00 00 01 03")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.built, row.expected);
    }
}

TEST(Frames, WriteBlockRecordKeepsItsRestAndResendsIdentically)
{
    SettingsImage image;
    ClearImage(image);
    image[0x200] = 0x0B; // sent unescaped
    FrameRecord tx;
    // LoadWriteBlock fills the header and 128 data bytes, so the checksum and data[200] must come
    // through it unchanged.
    tx.checksum = 0x55;
    tx.data[200] = 0x42;
    LoadWriteBlock(tx, image, 0x200, BlockSize);
    EXPECT_EQ(tx.start, FRAME_START);
    EXPECT_EQ(tx.command, CMD_WRITE_BLOCK);
    EXPECT_EQ(tx.length, 128);
    EXPECT_EQ(tx.address, 0x200);
    EXPECT_EQ(tx.checksum, 0x55);
    EXPECT_EQ(tx.data[200], 0x42);

    const Bytes first = EncodeRecord(tx);
    ASSERT_EQ(first.size(), 134u);
    EXPECT_EQ(first[5], 0x0B);
    EXPECT_EQ(EncodeRecord(tx), first);
}

TEST(Frames, ResetFrameClearsHeaderAndFillsDataWithFF)
{
    FrameRecord frame;
    frame.command = 4;
    frame.length = 9;
    frame.address = 77;
    frame.checksum = 3;
    frame.data[255] = 0x12;
    ResetFrame(frame);
    EXPECT_EQ(frame.start, 0);
    EXPECT_EQ(frame.command, 0);
    EXPECT_EQ(frame.length, 0);
    EXPECT_EQ(frame.address, 0);
    EXPECT_EQ(frame.checksum, 0);
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(frame.data[i], 0xFF);
    // The fill ends at data[254], the last byte a length of 255 can use.
    EXPECT_EQ(frame.data[255], 0x12);
}
