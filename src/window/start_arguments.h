// What the window program makes of its command line: "kv73config
// [PROFILE.sf]", as a desktop starts it for a double-clicked profile, and
// the two answers that need no window.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kv73 {

struct StartArguments {
    enum class Action { OpenWindow, Help, Version, Refuse };
    Action action = Action::OpenWindow;
    std::optional<std::string> profile; // OpenWindow: the profile to load at start
    std::string error;                  // Refuse: what is wrong, "unknown option '--bogus'"
};

// `arguments` without the program's name, the toolkit's own options taken
// out already; UTF-8.
StartArguments ParseStartArguments(const std::vector<std::string>& arguments);

// The help text (--help, -h), with a trailing line break.
extern const char* const StartHelp;

} // namespace kv73
