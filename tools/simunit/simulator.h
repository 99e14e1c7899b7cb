// The simulated unit's run: its port, its memory file and its log around a
// SimulatedUnit, until SIGINT or SIGTERM.
#pragma once

#include "options.h"

// Returns the exit status: 0 after SIGINT or SIGTERM, 1 when it cannot start.
int RunSimulator(const SimOptions& options);
