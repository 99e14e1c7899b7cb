// kv73sim: a simulated alarm unit on a pseudo-terminal, for running and
// testing the configuration tool without a unit on the desk.
#include "options.h"
#include "program_version.h"
#include "simulator.h"

#include <cstdio>

using namespace kv73;

int main(int argc, char** argv)
{
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    if (parsed.help || parsed.version) {
        std::fputs((parsed.help ? HelpText() : VersionText("kv73sim")).c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "kv73sim: %s\nTry 'kv73sim --help'.\n", FailureReason(*parsed.failure).c_str());
        return 2;
    }
    return RunSimulator(*parsed.options);
}
