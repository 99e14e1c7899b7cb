// The serial link to the unit on Windows: 38400 baud, 8 data bits, no
// parity, one stop bit, no flow control, DTR and RTS on, opened for
// exclusive use; every byte passes unchanged.
//
// One I/O thread per open port does the overlapped reads and writes. It
// waits for received bytes in one of the ways of WinReadWait and hands them
// on in chunks of 1 to MaxChunkSize bytes, in order, about as soon as they
// arrive. The thread keeps the chunks in order and posts one notice message
// at a time to the window given to Attach; the owner's thread then takes
// them with TakeChunk. Writes are queued and go out in order, each
// completely; Write never waits for the line.
//
// When a read or write fails while the port is open (an adapter pulled out,
// a device gone), the thread posts the lost message and ends: nothing spins.
// Everything but the I/O thread runs on the owner's thread. The contract is
// the Linux port's (src/host/serial_port.h).
#pragma once

#include "failure.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// "com1".."com5" in any letter case, and any "COMn" (n from 1, no leading
// zero), open \\.\COMn, so COM10 and up work too; any other name, such as
// \\.\CNCA0, is passed through. The name is trimmed of blanks first.
std::wstring WinPortPath(std::wstring_view name);

// How the I/O thread waits for received bytes.
enum class WinReadWait {
    // A read ends after 256 bytes or once the line has been idle for
    // WinSerialPort::ReadIntervalTimeout.
    IdleGap,
    // A read ends as soon as a byte is there, with what the driver holds.
    FirstByte,
    // A read returns at once with what the driver holds; when it holds
    // nothing, WaitCommEvent on EV_RXCHAR comes first.
    CommEvent,
};

class WinSerialPort {
public:
    static constexpr DWORD MaxChunkSize = 256;
    // IdleGap: milliseconds of silence after a byte that end a read.
    static constexpr DWORD ReadIntervalTimeout = 1;
    // FirstByte: milliseconds after which a read that got nothing ends, to be
    // made anew.
    static constexpr DWORD FirstByteTimeout = 1000;
    // The way the program reads; the others are kept for the benchmark,
    // which sets them against each other.
    static constexpr WinReadWait DefaultReadWait = WinReadWait::CommEvent;

    explicit WinSerialPort(WinReadWait readWait = DefaultReadWait)
        : readWait_(readWait)
    {
    }
    ~WinSerialPort();
    WinSerialPort(const WinSerialPort&) = delete;
    WinSerialPort& operator=(const WinSerialPort&) = delete;

    // Where the I/O thread posts: `chunkMessage` when chunks wait,
    // `lostMessage` (wParam: the session it ended; lParam: the system's error
    // code) when the port failed.
    void Attach(HWND window, UINT chunkMessage, UINT lostMessage);

    // Closes first if open. Discards whatever input and output the driver
    // holds. A device that refuses DTR or RTS is opened all the same. A
    // failure names the port as the user knows it ("COM3", without "\\.\")
    // with the system's sentence ("Access is denied").
    std::optional<kv73::Failure> Open(std::wstring_view name);
    // Never fails. Stops the I/O thread and drops unsent bytes and chunks
    // not yet taken.
    void Close();
    // Queues a copy and returns at once; dropped when the port is closed.
    void Write(const std::uint8_t* data, std::size_t size);
    bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

    // The oldest chunk not yet taken; empty when none waits. Each chunk holds
    // 1 to MaxChunkSize bytes.
    std::vector<std::uint8_t> TakeChunk();
    // Counts the opens, so a lost notice can be matched to its session.
    WPARAM Session() const { return session_; }

private:
    void Run(HANDLE file, HANDLE stop, HANDLE wake, WPARAM session);
    void Deliver(const std::uint8_t* data, DWORD size);
    bool NextWrite(std::vector<std::uint8_t>& bytes);

    const WinReadWait readWait_;
    HWND window_ = nullptr;
    UINT chunkMessage_ = 0;
    UINT lostMessage_ = 0;

    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE stop_ = nullptr; // set by Close: the thread cancels its I/O and ends
    HANDLE wake_ = nullptr; // set by Write: bytes wait in writes_
    std::thread io_;
    WPARAM session_ = 0;

    std::mutex mutex_; // guards what follows, shared with the I/O thread
    std::deque<std::vector<std::uint8_t>> chunks_;
    std::deque<std::vector<std::uint8_t>> writes_;
    bool noticePosted_ = false;
};
