// The commands of kv73ctl. Each prints its result (a table, or JSON with
// --json) and returns the exit status.
#pragma once

#include "command_line.h"
#include "exit_status.h"

// download, upload and verify: one job per port, all at the same time.
ExitStatus RunUnits(const CommandLine& line);
// show, diff and check: files only.
ExitStatus RunFiles(const CommandLine& line);
