// kv73ctl: the transfer engine of the window from the command line, for
// programming units in batches and for checking what a unit holds.
#include "command_line.h"
#include "commands.h"
#include "output.h"

#include <QCoreApplication>

#include <array>

namespace {

const std::array<const char*, 5> FailureKindNames = {"usage", "unreadable", "not-a-profile", "unwritable", "refused"};

// With --json exactly one object on standard output, whatever happened;
// otherwise a failure in words on standard error.
int Finish(const std::string& command, bool json, const Outcome& outcome)
{
    const std::optional<Failure>& failure = outcome.failure;
    const ExitStatus status = failure ? failure->status : outcome.status;
    if (json) {
        QJsonObject object = outcome.json;
        object[QStringLiteral("command")] = QString::fromLocal8Bit(command);
        object[QStringLiteral("exitStatus")] = static_cast<int>(status);
        if (failure) {
            QJsonObject error{{"kind", FailureKindName(failure->kind)},
                              {"message", QString::fromStdString(failure->message)}};
            if (!failure->file.empty())
                error[QStringLiteral("file")] = QString::fromLocal8Bit(failure->file);
            if (!failure->detail.empty())
                error[QStringLiteral("detail")] = QString::fromStdString(failure->detail);
            object[QStringLiteral("error")] = error;
        }
        PrintJson(object);
    } else if (failure) {
        std::string text = "kv73ctl: " + (failure->file.empty() ? "" : failure->file + ": ") + failure->message + "\n";
        if (!failure->detail.empty())
            text += failure->detail + "\n";
        if (failure->kind == Failure::Kind::Usage)
            text += "Try 'kv73ctl --help'.\n";
        PrintError(text);
    }
    return static_cast<int>(status);
}

} // namespace

Outcome Failed(Failure failure)
{
    Outcome outcome;
    outcome.status = failure.status;
    outcome.failure = std::move(failure);
    return outcome;
}

const char* FailureKindName(Failure::Kind kind)
{
    return FailureKindNames[static_cast<std::size_t>(kind)];
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    if (!parsed.line) {
        if (!parsed.error.empty())
            return Finish(parsed.command, parsed.json,
                          Failed({ExitStatus::BadInput, Failure::Kind::Usage, parsed.error, {}, {}}));
        PrintOut(parsed.help);
        return static_cast<int>(ExitStatus::Success);
    }
    const CommandLine& line = *parsed.line;
    const bool unit = line.command == "download" || line.command == "upload" || line.command == "verify";
    return Finish(line.command, line.json, unit ? RunUnits(line) : RunFiles(line));
}
