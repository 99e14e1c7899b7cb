// The commands of kv73ctl. Each prints its result for people (tables) itself
// and returns what main prints beside it: the exit status, a failure before
// any unit was reached, and with --json the members of the one JSON object.
#pragma once

#include "command_line.h"
#include "exit_status.h"
#include "failure.h"
#include "json_value.h"
#include "settings_view.h"

#include <optional>
#include <string>

struct Outcome {
    ExitStatus status = ExitStatus::Success;
    JsonObject json; // the command's own members: units, settings, differences or findings
    // Why the run failed before any unit was reached.
    std::optional<kv73::Failure> failure{};
    bool writing = false; // the failure concerns a file the run would write
    std::string detail{}; // more lines of the failure, UTF-8, or empty
};

// A run that failed before any unit was reached, with the exit status of
// the failure's code: 6 for a text the unit cannot store, else 2.
Outcome Failed(kv73::Failure failure, std::string detail = {});
// The same for a file the run would write.
Outcome FailedToWrite(kv73::Failure failure);

// The failure's name in JSON ("error.kind"): usage, unreadable,
// not-a-profile, unwritable or refused.
const char* ErrorKindName(const Outcome& outcome);
// What is said of the failure after the file's name, UTF-8.
std::string ErrorMessage(const Outcome& outcome);

// download, upload and verify: one job per port, all at the same time.
Outcome RunUnits(const CommandLine& line);
// show, diff and check: files only.
Outcome RunFiles(const CommandLine& line);
// show and diff of files read already, named by line.files.
Outcome Show(const CommandLine& line, const Source& source);
Outcome Diff(const CommandLine& line, const Source& a, const Source& b);
