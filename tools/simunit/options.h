// The command line of kv73sim.
#pragma once

#include "failure.h"
#include "faults.h"

#include <optional>
#include <string>
#include <vector>

inline constexpr int LineBaud = 38400;

struct SimOptions {
    std::string linkPath;
    std::string memoryFile; // empty: the memory lives for this run only
    std::string logTarget;  // empty: no log; "-": standard error
    // Connect requests ignored before the unit switches itself on; empty:
    // only SIGUSR1 switches it on.
    std::optional<int> beaconsBeforeOn = 0;
    int baud = 0;            // 0: replies unpaced
    bool keepUnread = false; // bytes a client leaves unread stay for the next
    std::vector<Fault> faults;
};

struct ParsedCommandLine {
    std::optional<SimOptions> options; // empty: see help, or failure
    bool help = false;
    bool version = false;
    std::optional<kv73::Failure> failure; // FailureCode::Usage, saying what is wrong
};

ParsedCommandLine ParseCommandLine(int argc, char** argv);

std::string HelpText();

// $XDG_RUNTIME_DIR/kv73sim, or /tmp/kv73sim-$USER without a runtime folder.
std::string DefaultLinkPath();
