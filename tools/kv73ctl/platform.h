// What kv73ctl does differently on Linux and on Windows, each in a file of
// its own (platform_linux.cpp, platform_windows.cpp): the event loop and its
// timers, the interrupt, the arguments and the standard streams. Everything
// else of kv73ctl is the same on both. Text is UTF-8 throughout.
#pragma once

#include "exit_status.h"
#include "failure.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Made first in main and kept to its end: what the event loop and the
// engine's host need of the program (on Linux a QCoreApplication).
class Platform {
public:
    Platform(int argc, char* argv[]);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The arguments, the program first, in UTF-8.
    const std::vector<std::string>& Arguments() const { return arguments_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::vector<std::string> arguments_;
};

// A timer of the event loop: `fired` runs on the loop once the time is up,
// and again every `ms` for a repeating one.
class LoopTimer {
public:
    explicit LoopTimer(std::function<void()> fired);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    void Start(int ms, bool repeat);
    void Stop();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// Runs the event loop (timers, ports and interrupts) until Quit. While it
// runs, an interrupt (Ctrl+C and the others of StopCause) is given to
// `interrupted` on the loop; a second one ends the program at once.
class EventLoop {
public:
    explicit EventLoop(std::function<void(StopCause)> interrupted);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    void Run();
    void Quit();

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

enum class Stream { Output, Error };

// Writes all the text, or fails with the system's reason and `subject`. A
// console on Windows is given the text as characters, so that it shows
// every letter whatever its code page; a file or a pipe gets the bytes.
std::optional<kv73::Failure> WriteStream(Stream stream, std::string_view utf8, const std::string& subject);
bool IsTerminal(Stream stream);
// The columns of the terminal on standard error; 80 when it tells none.
std::size_t TerminalColumns();

// Before any port opens: a standard stream that is closed gets a stand-in
// that takes no bytes, so that no port takes its number and receives what
// was meant for it, and a write to it fails as on the closed stream.
void KeepStandardStreams();
