// Faults the simulated unit works into its replies, each chosen by the number
// of the request it hits and each applied at most once.
//
// Numbering: requests (prepare page, write block, read) count from 1 after the
// unit is switched on and again after every connect request it accepts, so
// that with the tool request k is the k-th request of a download (1 to 35) or
// of an upload (1 to 28). Resends count like any request. Connect requests
// count on their own, from 1 after the unit is switched on, and never restart.
#pragma once

#include "failure.h"
#include "frame.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class FaultKind {
    Refuse,        // status 0 instead of 1
    Drop,          // the reply is not sent
    BadChecksum,   // the reply's checksum byte is wrong
    Split,         // the reply goes out in two halves with a gap (value: ms)
    Stray,         // bytes go out before the reply (bytes)
    Delay,         // the reply goes out late (value: ms)
    ConnectStatus, // a connect request is answered with this status (value)
    StopAfter,     // requests after this one get no answer until SIGUSR1
    Short,         // a read reply carries only the first bytes of its block (value: how many)
};

struct Fault {
    FaultKind kind = FaultKind::Refuse;
    int index = 0; // request, or for ConnectStatus connect request, it hits
    int value = 0;
    kv73::Bytes bytes;
    bool fired = false;
};

// What follows the index in an option's argument, after a colon.
enum class FaultValue { None, Millis, Status, Hex, Count };

struct FaultOption {
    const char* name; // the long option, without the dashes
    FaultKind kind;
    const char* indexName; // REQ, or N for connect requests
    int firstIndex;
    FaultValue value;
    const char* fallback; // the value when none is given; nullptr: required
    const char* help;
};

std::span<const FaultOption> FaultOptions();
const char* FaultName(FaultKind kind);
// The argument's form for the help text, such as "REQ[:MS]".
std::string FaultSyntax(const FaultOption& option);

// Parses an option's argument as `syntax` describes it; an argument of
// another form is FailureCode::Usage.
kv73::Result<Fault> ParseFault(FaultKind kind, std::string_view argument);
