// The unit's frame: start byte 0x0B, command, length N, address (high byte
// first), N data bytes, and the XOR of every byte before the checksum. No
// terminator and no escaping: the length alone fixes where a frame ends.
#pragma once

#include "settings_image.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace kv73 {

inline constexpr std::uint8_t FRAME_START = 0x0B;

// Requests have odd codes; a reply carries its request's code plus one.
enum : std::uint8_t {
    CMD_WRITE_BLOCK = 1,
    RSP_WRITE_BLOCK = 2,
    CMD_READ_BLOCK = 3,
    RSP_READ_BLOCK = 4,
    CMD_PREPARE_PAGE = 5,
    RSP_PREPARE_PAGE = 6,
    CMD_CONNECT = 7,
    RSP_CONNECT = 8,
};

// Replies 2, 6 and 8 carry a status as their first data byte.
inline constexpr std::uint8_t STATUS_ACCEPTED = 1;

inline constexpr int FrameOverhead = 6; // start, header, checksum
inline constexpr int MaxFrameLength = 255 + FrameOverhead;
inline constexpr int ShortRequestLength = 7; // connect, prepare page, read

using Bytes = std::vector<std::uint8_t>;

struct FrameRecord {
    std::uint8_t start = 0;
    std::uint8_t command = 0;
    std::uint8_t length = 0;
    std::uint16_t address = 0;
    std::array<std::uint8_t, 256> data{}; // only the first `length` belong to the frame
    std::uint8_t checksum = 0;
};

// Header fields and checksum 0; data bytes 0..254 (all a frame can use) 0xFF.
void ResetFrame(FrameRecord& frame);

// The wire bytes of any frame, checksum included.
Bytes EncodeFrame(std::uint8_t command, std::uint16_t address, std::span<const std::uint8_t> data);

// A 7-byte request with the single data byte 0x00: connect, prepare page, read.
Bytes ShortRequest(std::uint8_t command, std::uint16_t address);
// A 7-byte reply whose single data byte is a status: connect, prepare page,
// write block.
Bytes StatusReply(std::uint8_t code, std::uint16_t address, std::uint8_t status);

// Fills `tx` as a write-block request for `count` image bytes from `address`.
// The checksum field and data bytes from `count` on keep their values.
// Addresses past the image end read as 0xFF.
void LoadWriteBlock(FrameRecord& tx, const SettingsImage& image, int address, int count);

// The wire bytes of a record: FRAME_START (not the record's start field), the
// header, the first `length` data bytes and a freshly computed checksum.
Bytes EncodeRecord(const FrameRecord& frame);

} // namespace kv73
