// The unit's memory kept in a file between runs: exactly its bytes, nothing
// around them.
#pragma once

#include "simulated_unit.h"

#include <string>

// A missing file leaves `memory` as it is. A file of another size is an error.
bool LoadMemory(const std::string& path, UnitMemory& memory, std::string& error);

// Writes a temporary file beside `path` and renames it over `path`, so a
// reader never sees half a memory.
bool SaveMemory(const std::string& path, const UnitMemory& memory, std::string& error);
