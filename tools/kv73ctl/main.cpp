// kv73ctl: the transfer engine of the window from the command line, for
// programming units in batches and for checking what a unit holds.
#include "command_line.h"
#include "commands.h"
#include "output.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.line) {
        if (!parsed.error.empty()) {
            PrintError("kv73ctl: " + parsed.error + "\nTry 'kv73ctl --help'.\n");
            return static_cast<int>(ExitStatus::BadInput);
        }
        PrintOut(parsed.help);
        return static_cast<int>(ExitStatus::Success);
    }
    const CommandLine& line = *parsed.line;
    const bool unit = line.command == "download" || line.command == "upload" || line.command == "verify";
    return static_cast<int>(unit ? RunUnits(line) : RunFiles(line));
}
