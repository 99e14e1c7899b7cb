/*
 * Arguments are read from left to right, and the first that asks for help or the version, or that
 * is refused, decides the answer at once and drops a profile already read.
 */
#include "start_arguments.h"

namespace kv73 {

const char* const StartHelp = R"(Usage: kv73config [PROFILE.sf]
Opens the window that writes every setting of a KV73 home safety alarm unit
into the unit over a serial cable and reads them back. With PROFILE.sf the
window starts with that profile loaded.

  -h, --help     show this help and exit
      --version  show the version and exit

kv73ctl does the same from the command line.
)";

StartArguments ParseStartArguments(const std::vector<std::string>& arguments)
{
    StartArguments start;
    for (const std::string& argument : arguments) {
        // Order matters: "a.sf --help" gives Help, but "--bogus --help" is refused at its first
        // word.
        if (argument == "--help" || argument == "-h")
            return {StartArguments::Action::Help, {}, {}};
        if (argument == "--version")
            return {StartArguments::Action::Version, {}, {}};
        // A lone "-" is too short to be an option and is taken as a profile name.
        if (argument.size() > 1 && argument.front() == '-')
            return {StartArguments::Action::Refuse, {}, "unknown option '" + argument + "'"};
        if (start.profile)
            return {StartArguments::Action::Refuse, {}, "one profile at a time: '" + argument + "' is one too many"};
        start.profile = argument;
    }
    return start;
}

} // namespace kv73
