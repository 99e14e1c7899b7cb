// The exit statuses of kv73ctl, on which scripts may rely.
#pragma once

#include <span>

enum class ExitStatus {
    Success = 0,
    BadInput = 2,      // bad arguments, a file that cannot be read or written, standard output that failed
    PortError = 3,     // the port cannot be opened
    NoAnswer = 4,      // the unit did not answer in time
    Differences = 5,   // verify found fields that differ
    Refused = 6,       // a text the unit cannot store
    HungUp = 129,      // SIGHUP: 128 and the signal's number, as the shell has it
    Interrupted = 130, // Ctrl+C (SIGINT)
    Terminated = 143,  // SIGTERM
};

struct ExitStatusRow {
    ExitStatus status;
    const char* name;    // in JSON output
    const char* meaning; // in --help
};

std::span<const ExitStatusRow> ExitStatuses();
const char* ExitStatusName(ExitStatus status);
// What stopped a run from outside: Ctrl+C (SIGINT; on Windows Ctrl+Break
// too), the closed terminal (SIGHUP; the console window closed) or SIGTERM
// (the session ending).
enum class StopCause { Interrupt, HangUp, Terminate };
ExitStatus StoppedBy(StopCause cause);
