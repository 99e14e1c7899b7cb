// kv73ctl: the transfer engine of the window from the command line, for
// programming units in batches and for checking what a unit holds.
#include "command_line.h"
#include "commands.h"
#include "journal_commands.h"
#include "output.h"
#include "platform.h"

using namespace kv73;

namespace {

// With --json exactly one object on standard output, whatever happened;
// otherwise a failure in words on standard error.
int Finish(const std::string& command, bool json, const Outcome& outcome)
{
    const std::optional<Failure>& failure = outcome.failure;
    if (json) {
        // The command's own members stay even when it failed, so a purge that stopped midway still
        // tells its count. The names set below replace any the command used itself.
        JsonObject object = outcome.json;
        object["command"] = command;
        object["exitStatus"] = static_cast<int>(outcome.status);
        if (failure) {
            JsonObject error{{"kind", ErrorKindName(outcome)}, {"message", ErrorMessage(outcome)}};
            if (!failure->subject.empty())
                error["file"] = failure->subject;
            if (!outcome.detail.empty())
                error["detail"] = outcome.detail;
            object["error"] = error;
        }
        PrintJson(object);
    } else if (failure) {
        std::string text = "kv73ctl: " + (failure->subject.empty() ? "" : failure->subject + ": ")
                           + ErrorMessage(outcome) + "\n";
        if (!outcome.detail.empty())
            text += outcome.detail + "\n";
        // Only a mistake in the command line gets the hint at the help.
        if (failure->code == FailureCode::Usage)
            text += "Try 'kv73ctl --help'.\n";
        PrintError(text);
    }
    return static_cast<int>(outcome.status);
}

// A run whose standard output did not take all it was given ends as cat's
// does: with the reason on standard error, and status 2.
int Checked(int status)
{
    // Callers pass Finish's result in, so all printing is done before the kept failure is looked
    // up. It replaces any status the run had, a refusal included.
    if (const std::optional<Failure> failure = OutputFailure()) {
        PrintError("kv73ctl: " + failure->subject + ": " + FailureReason(*failure) + "\n");
        return static_cast<int>(ExitStatus::BadInput);
    }
    return status;
}

} // namespace

Outcome Failed(Failure failure, std::string detail)
{
    Outcome outcome;
    // Refused alone has its own status; every other code, Usage among them, gives BadInput. The
    // code is read before the failure is moved away.
    outcome.status = failure.code == FailureCode::Refused ? ExitStatus::Refused : ExitStatus::BadInput;
    outcome.failure = std::move(failure);
    outcome.detail = std::move(detail);
    return outcome;
}

Outcome FailedToWrite(Failure failure)
{
    Outcome outcome = Failed(std::move(failure));
    // This flag makes ErrorKindName say "unwritable" in place of "unreadable", and ErrorMessage
    // put "cannot be written: " before the reason.
    outcome.writing = true;
    return outcome;
}

const char* ErrorKindName(const Outcome& outcome)
{
    // An outcome without a failure counts as System and so reaches the default. The codes named
    // here win over the writing flag: a refused write is still "refused".
    switch (outcome.failure ? outcome.failure->code : FailureCode::System) {
    case FailureCode::Usage:
        return "usage";
    case FailureCode::Refused:
        return "refused";
    case FailureCode::NotAProfile:
    case FailureCode::HoldsNul:
    case FailureCode::TakenAsImage:
        return "not-a-profile";
    default:
        return outcome.writing ? "unwritable" : "unreadable";
    }
}

std::string ErrorMessage(const Outcome& outcome)
{
    const std::string reason = outcome.failure ? FailureReason(*outcome.failure) : std::string();
    return outcome.writing ? "cannot be written: " + reason : reason;
}

int main(int argc, char* argv[])
{
    KeepStandardStreams();
    const Platform platform(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(platform.Arguments());
    // Without a line there is either an error or, when its text is empty, help to print.
    if (!parsed.line) {
        if (!parsed.error.empty())
            return Checked(Finish(parsed.command, parsed.json, Failed({FailureCode::Usage, parsed.error, {}})));
        PrintOut(parsed.help);
        return Checked(static_cast<int>(ExitStatus::Success));
    }
    const CommandLine& line = *parsed.line;
    // Any command not named here or below goes to RunFiles, so a new one that talks to a unit must
    // be added to this test.
    const bool unit = line.command == "download" || line.command == "upload" || line.command == "verify";
    if (line.command == "journal")
        return Checked(Finish(line.command, line.json, RunJournal(line)));
    return Checked(Finish(line.command, line.json, unit ? RunUnits(line) : RunFiles(line)));
}
