/*
 * Builds wire bytes and fills or clears the records behind them. ShortRequest, StatusReply and
 * EncodeRecord all go through EncodeFrame, the one place that lays out the header and computes the
 * checksum. LoadWriteBlock prepares a record that EncodeRecord can then turn into bytes.
 */
#include "frame.h"

namespace kv73 {

void ResetFrame(FrameRecord& frame)
{
    frame.start = 0;
    frame.command = 0;
    frame.length = 0;
    frame.address = 0;
    std::fill(frame.data.begin(), frame.data.begin() + 255, 0xFF);
    frame.checksum = 0;
}

Bytes EncodeFrame(std::uint8_t command, std::uint16_t address, std::span<const std::uint8_t> data)
{
    Bytes bytes;
    bytes.reserve(data.size() + FrameOverhead);
    bytes.push_back(FRAME_START);
    bytes.push_back(command);
    // The length field is one byte, so `data` may hold at most 255 bytes; 256 would be announced
    // as 0.
    bytes.push_back(static_cast<std::uint8_t>(data.size()));
    bytes.push_back(static_cast<std::uint8_t>(address >> 8));
    bytes.push_back(static_cast<std::uint8_t>(address & 0xFF));
    bytes.insert(bytes.end(), data.begin(), data.end());
    // For command 7, address 0 and one zero byte: 0x0B ^ 0x07 ^ 0x01 = 0x0D.
    std::uint8_t checksum = 0;
    for (std::uint8_t b : bytes)
        checksum ^= b;
    bytes.push_back(checksum);
    return bytes;
}

Bytes ShortRequest(std::uint8_t command, std::uint16_t address)
{
    const std::uint8_t zero = 0x00;
    return EncodeFrame(command, address, {&zero, 1});
}

Bytes StatusReply(std::uint8_t code, std::uint16_t address, std::uint8_t status)
{
    return EncodeFrame(code, address, {&status, 1});
}

void LoadWriteBlock(FrameRecord& tx, const SettingsImage& image, int address, int count)
{
    tx.start = FRAME_START;
    tx.command = CMD_WRITE_BLOCK;
    tx.length = static_cast<std::uint8_t>(count);
    tx.address = static_cast<std::uint16_t>(address);
    for (int i = 0; i < count && i < static_cast<int>(tx.data.size()); ++i) {
        // Taken from the full int address, while the record's address field keeps only its low 16
        // bits.
        const long at = static_cast<long>(address) + i;
        tx.data[i] = at >= 0 && at < static_cast<long>(image.size()) ? image[at] : 0xFF;
    }
}

Bytes EncodeRecord(const FrameRecord& frame)
{
    return EncodeFrame(frame.command, frame.address, {frame.data.data(), frame.length});
}

} // namespace kv73
