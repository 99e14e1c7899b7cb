#include "command_line.h"

#include "exit_status.h"

#include <QCommandLineParser>

#include <algorithm>
#include <array>

namespace {

enum Option : unsigned {
    Port = 1,
    Output = 2,
    Image = 4,
    Verify = 8,
    Wait = 16,
    Json = 32,
    MaxTime = 64,
};

struct OptionSpec {
    Option option;
    QStringList names;
    const char* value; // nullptr: a flag
    const char* help;
};

const std::array<OptionSpec, 7> Options = {{
    {Port,
     {"p", "port"},
     "PORT",
     "the unit's serial port, as typed in the window's \"Com Port\"\n"
     "      (com1, ttyUSB0, /dev/ttyUSB0); several times for several units at once"},
    {Output, {"o", "output"}, "FILE", "save what the unit holds as a profile (.sf)"},
    {Image, {"image"}, "FILE", "save the unit's 3584 bytes of memory"},
    {Verify, {"verify"}, nullptr, "read the unit back after the download and compare"},
    {Wait,
     {"wait"},
     "SECONDS",
     "give up when the unit has not answered within SECONDS\n      (default: wait until interrupted)"},
    {MaxTime,
     {"max-time"},
     "SECONDS",
     "stop a unit's transfer, as \"Stopp\" does, when it has not finished\n"
     "      within SECONDS of its start (default: no limit)"},
    {Json, {"json"}, nullptr, "print the result as JSON on standard output"},
}};

struct CommandSpec {
    const char* name;
    const char* synopsis;
    const char* summary;
    unsigned options;
    int files; // exactly this many file arguments
};

const std::array<CommandSpec, 6> Commands = {{
    {"download",
     "--port PORT [--port PORT]... [--verify] [--wait SECONDS] [--max-time SECONDS] [--json]\n"
     "         PROFILE.sf",
     "Writes the profile into the unit, as \"Laste inn profil\" and then\n"
     "\"Lagre innstillinger\" in the window would.",
     Port | Verify | Wait | MaxTime | Json, 1},
    {"upload",
     "--port PORT [--port PORT]... [-o OUT.sf] [--image OUT.bin] [--wait SECONDS]\n"
     "         [--max-time SECONDS] [--json]",
     "Reads the unit and saves what it holds, as \"Lese Innstillinger\" and then\n"
     "\"Lagre profil\" in the window would. With several ports, each file name gets\n"
     "the port's name before its extension: OUT-ttyUSB0.sf, OUT-dev_ttyUSB1.sf.",
     Port | Output | Image | Wait | MaxTime | Json, 0},
    {"verify", "--port PORT [--port PORT]... [--wait SECONDS] [--max-time SECONDS] [--json] PROFILE.sf",
     "Reads the unit and lists every setting whose value differs from the profile.", Port | Wait | MaxTime | Json, 1},
    {"show", "[--json] FILE", "Lists the settings of a profile or of a 3584-byte memory image.", Json, 1},
    {"diff", "[--json] FILE FILE", "Lists the settings that differ between two profiles or images.", Json, 2},
    {"check", "[--json] PROFILE.sf",
     "Lists what a download of the profile would refuse or change: texts the unit\n"
     "cannot store (too long for their field, or holding a control character, the\n"
     "byte 0xFF or a character with no Windows-1252 byte), values the range clamps\n"
     "change, and keys the file lacks.",
     Json, 1},
}};

const CommandSpec* FindCommand(const QString& name)
{
    const auto it = std::find_if(Commands.begin(), Commands.end(),
                                 [&](const CommandSpec& c) { return name == QLatin1String(c.name); });
    return it == Commands.end() ? nullptr : &*it;
}

std::string ExitStatusHelp()
{
    std::string text = "\nExit status:\n";
    for (const ExitStatusRow& row : ExitStatuses())
        text += "  " + std::to_string(static_cast<int>(row.status))
                + (static_cast<int>(row.status) < 10 ? "    " : "  ") + row.meaning + "\n";
    return text
           + "With several ports: 0 when every unit succeeded, else the status of the\n"
             "first unit (in --port order) that did not.\n";
}

std::string GeneralHelp()
{
    std::string text = "Usage: kv73ctl COMMAND [OPTION]... [FILE]...\n"
                       "Configures KV73 alarm units over their serial cable without the window.\n\nCommands:\n";
    for (const CommandSpec& c : Commands)
        text += std::string("  kv73ctl ") + c.name + " " + c.synopsis + "\n";
    text += "\n'kv73ctl COMMAND --help' tells more of a command.\n";
    return text + ExitStatusHelp();
}

std::string CommandHelp(const CommandSpec& command)
{
    std::string text = std::string("Usage: kv73ctl ") + command.name + " " + command.synopsis + "\n" + command.summary
                       + "\n\nOptions:\n";
    for (const OptionSpec& o : Options) {
        if (!(command.options & o.option))
            continue;
        std::string names;
        for (const QString& n : o.names)
            names += (names.empty() ? "" : ", ") + std::string(n.size() == 1 ? "-" : "--") + n.toStdString();
        if (o.value)
            names += std::string(" ") + o.value;
        text += "  " + names + "\n      " + o.help + "\n";
    }
    text += "  -h, --help\n      show this help\n";
    if (command.options & Port)
        text += "\nWhile the tool waits for a unit, press the unit's \"on\" button. Ctrl+C stops\n"
                "every transfer, as \"Stopp\" does, and closes the ports.\n";
    return text + ExitStatusHelp();
}

std::optional<int> PositiveNumber(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

std::vector<std::string> Strings(const QStringList& list)
{
    std::vector<std::string> strings;
    for (const QString& s : list)
        strings.push_back(s.toLocal8Bit().toStdString());
    return strings;
}

// The options the command takes; the others are rejected by name.
std::string CheckedLine(const CommandSpec& spec, const QCommandLineParser& parser, CommandLine& line)
{
    for (const OptionSpec& o : Options) {
        if (!(spec.options & o.option) && parser.isSet(o.names.last()))
            return "the " + std::string(spec.name) + " command takes no --" + o.names.last().toStdString();
    }
    if (static_cast<int>(line.files.size()) != spec.files)
        return std::string(spec.name) + " takes " + std::to_string(spec.files) + " file argument(s), not "
               + std::to_string(line.files.size());
    if ((spec.options & Port) && line.ports.empty())
        return std::string(spec.name) + " needs --port";
    std::vector<std::string> sorted = line.ports;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return "a port is given twice";
    if (line.command == "upload" && line.output.empty() && line.image.empty())
        return "upload needs -o FILE or --image FILE";
    if (parser.isSet(QStringLiteral("wait")) && !line.waitSeconds)
        return "--wait takes a whole number of seconds above 0";
    if (parser.isSet(QStringLiteral("max-time")) && !line.maxSeconds)
        return "--max-time takes a whole number of seconds above 0";
    return {};
}

} // namespace

ParsedCommandLine ParseCommandLine(const QStringList& arguments)
{
    ParsedCommandLine parsed;
    const QString name = arguments.value(1);
    if (name.isEmpty() || name == QLatin1String("--help") || name == QLatin1String("-h")
        || name == QLatin1String("help")) {
        parsed.help = GeneralHelp();
        return parsed;
    }
    const CommandSpec* spec = FindCommand(name);
    if (!spec) {
        parsed.error = "unknown command '" + name.toStdString() + "'";
        return parsed;
    }

    QCommandLineParser parser;
    for (const OptionSpec& o : Options)
        parser.addOption(o.value ? QCommandLineOption(o.names, QString(), QLatin1String(o.value))
                                 : QCommandLineOption(o.names));
    parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), QStringLiteral("help")}));
    QStringList rest = arguments.mid(2);
    rest.prepend(arguments.value(0));
    if (!parser.parse(rest)) {
        parsed.error = parser.errorText().toStdString();
        return parsed;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        parsed.help = CommandHelp(*spec);
        return parsed;
    }

    CommandLine line;
    line.command = spec->name;
    line.ports = Strings(parser.values(QStringLiteral("port")));
    line.files = Strings(parser.positionalArguments());
    line.output = parser.value(QStringLiteral("output")).toLocal8Bit().toStdString();
    line.image = parser.value(QStringLiteral("image")).toLocal8Bit().toStdString();
    line.verify = parser.isSet(QStringLiteral("verify"));
    line.json = parser.isSet(QStringLiteral("json"));
    line.waitSeconds = PositiveNumber(parser.value(QStringLiteral("wait")));
    line.maxSeconds = PositiveNumber(parser.value(QStringLiteral("max-time")));
    parsed.error = CheckedLine(*spec, parser, line);
    if (parsed.error.empty())
        parsed.line = std::move(line);
    return parsed;
}
