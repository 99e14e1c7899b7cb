// The unit's memory kept in a file between runs: exactly its bytes, nothing
// around them.
#pragma once

#include "failure.h"
#include "simulated_unit.h"

#include <optional>
#include <string>

// A missing file gives a blank memory (every byte 0xFF). A file of another
// size is FailureCode::Damaged.
kv73::Result<UnitMemory> LoadMemory(const std::string& path);

// Writes a temporary file beside `path` and renames it over `path`, so a
// reader never sees half a memory.
std::optional<kv73::Failure> SaveMemory(const std::string& path, const UnitMemory& memory);
