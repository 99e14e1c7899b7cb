// The commands of kv73ctl. Each prints its result for people (tables) itself
// and returns what main prints beside it: the exit status, a failure, and
// with --json the members of the one JSON object.
#pragma once

#include "command_line.h"
#include "exit_status.h"

#include <QJsonObject>

#include <optional>
#include <string>

// Why a run failed before any unit was reached; `kind` names it in JSON.
struct Failure {
    enum class Kind { Usage, Unreadable, NotAProfile, Unwritable, Refused };
    ExitStatus status = ExitStatus::BadInput;
    Kind kind = Kind::Usage;
    std::string message; // plain words, UTF-8
    std::string file;    // the file it concerns, or empty
    std::string detail;  // more lines, or empty
};

struct Outcome {
    ExitStatus status = ExitStatus::Success;
    QJsonObject json; // the command's own members: units, settings, differences or findings
    std::optional<Failure> failure;
};

Outcome Failed(Failure failure);
const char* FailureKindName(Failure::Kind kind);

// download, upload and verify: one job per port, all at the same time.
Outcome RunUnits(const CommandLine& line);
// show, diff and check: files only.
Outcome RunFiles(const CommandLine& line);
