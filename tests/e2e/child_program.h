// A program run as a child process with its standard output and error
// caught, for tests of command-line programs.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ProgramResult {
    int exitStatus = -1; // -1: killed by a signal or not started
    std::string out;
    std::string err;
    double cpuSeconds = 0; // user and system time of the program
};

// Where the program's standard output goes: caught, a full disk
// (/dev/full), or nowhere (closed).
enum class Output { Caught, Full, Closed };

class ChildProgram {
public:
    // argv[0] is the program's path.
    explicit ChildProgram(std::vector<std::string> argv, Output output = Output::Caught);
    ~ChildProgram(); // kills it if it still runs
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    // Reads its standard error until it holds `text`; false when the program
    // ended or `timeout` passed first.
    bool WaitForError(const std::string& text, std::chrono::milliseconds timeout);
    void Signal(int signal) const;
    // Reads both outputs to their end and waits for the exit; a program still
    // running after `timeout` is killed.
    ProgramResult Finish(std::chrono::milliseconds timeout);

private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline);

    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    ProgramResult result_;
};

// Runs a program to its end.
ProgramResult RunProgram(std::vector<std::string> argv,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(60000),
                         Output output = Output::Caught);
