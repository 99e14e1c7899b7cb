/*
 * Turns the argument list into one of three results: a checked CommandLine, a help text to print,
 * or an error message. Two tables drive the work: the parser is filled from Options, each row of
 * Commands holds a mask of the options it accepts, and the help texts are built from the same
 * rows. ParseCommandLine settles help, version and unknown commands first, then parses the words
 * after the command and lets CheckedLine judge the filled line before handing it out. File and
 * port names are passed on as text, without being opened.
 */
#include "command_line.h"

#include "exit_status.h"
#include "journal_commands.h"
#include "option_parser.h"
#include "program_version.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>

namespace {

// Each option has its own bit, so a command's set is one number, joined with | and tested with &:
// a mask of Json | Before | All is 32 + 128 + 256 = 416, and 416 & Port is 0.
enum Option : unsigned {
    Port = 1,
    Output = 2,
    Image = 4,
    Verify = 8,
    Wait = 16,
    Json = 32,
    MaxTime = 64,
    Before = 128,
    All = 256,
};

// The long name must come last in names: CheckedLine asks the parser for names.back() and prints
// it after two dashes.
struct OptionSpec {
    Option option;
    std::vector<std::string> names;
    const char* value; // nullptr: a flag
    const char* help;
};

const std::array<OptionSpec, 9> Options = {{
    {Port,
     {"p", "port"},
     "PORT",
     "the unit's serial port, as typed in the window's \"Com Port\"\n"
     "(com1, ttyUSB0, /dev/ttyUSB0); several times for several\n"
     "units at once"},
    {Output, {"o", "output"}, "FILE", "save what the unit holds as a profile (.sf); - for standard output"},
    {Image, {"image"}, "FILE", "save the unit's 3584 bytes of memory; - for standard output"},
    {Verify, {"verify"}, nullptr, "read the unit back after the download and compare"},
    {Wait,
     {"wait"},
     "SECONDS",
     "give up when the unit has not answered within SECONDS\n(default: wait until interrupted)"},
    {MaxTime,
     {"max-time"},
     "SECONDS",
     "stop a unit's transfer, as \"Stopp\" does, when it has not finished\n"
     "within SECONDS of its start (default: no limit)"},
    {Json, {"json"}, nullptr, "print the result as JSON on standard output"},
    {Before,
     {"before"},
     "DATE",
     "journal purge: remove the records made before DATE: 2026-12-17\n"
     "(local midnight), 2026-12-17T16:28:49 (local) or with Z or +01:00"},
    {All, {"all"}, nullptr, "journal purge: remove every record"},
}};

// A mask that holds Port does more than allow --port: CheckedLine then requires it, and
// CommandHelp adds the paragraph on waiting for a unit.
struct CommandSpec {
    const char* name;
    const char* synopsis;
    const char* summary;
    unsigned options;
    int files; // exactly this many file arguments; AnyFiles: the command checks them
};

constexpr int AnyFiles = -1;

// The rows appear in the general help in this order. The array size must match their number, since
// a spare element would have a null name, which FindCommand compares with a string.
const std::array<CommandSpec, 7> Commands = {{
    {"download", "--port PORT [--port PORT]... [--verify] [--wait SECONDS] [--max-time SECONDS] [--json] PROFILE.sf",
     "Writes the profile into the unit, as \"Laste inn profil\" and then\n"
     "\"Lagre innstillinger\" in the window would.",
     Port | Verify | Wait | MaxTime | Json, 1},
    {"upload",
     "--port PORT [--port PORT]... [-o OUT.sf] [--image OUT.bin] [--wait SECONDS] [--max-time SECONDS] [--json]",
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
    {"journal", "[show N | diff N M | diff N FILE | purge --before DATE | purge --all] [--json]", JournalSummary,
     Json | Before | All, AnyFiles},
}};

// "help" is no command of its own in the table: it takes no options.
constexpr const char* HelpSynopsis = "help COMMAND";
constexpr const char* HelpSummary = "Prints the help of COMMAND, as 'kv73ctl COMMAND --help' does.";

const CommandSpec* FindCommand(const std::string& name)
{
    const auto it = std::find_if(Commands.begin(), Commands.end(),
                                 [&](const CommandSpec& c) { return name == c.name; });
    // The pointer leads into the constant table, so callers may keep it but do not own it.
    return it == Commands.end() ? nullptr : &*it;
}

std::string ExitStatusHelp()
{
    std::string text = "\nExit status:\n";
    // A one-digit status is followed by four spaces and a three-digit one by two, so every meaning
    // starts after seven characters: 2 + 1 + 4 or 2 + 3 + 2.
    for (const ExitStatusRow& row : ExitStatuses())
        text += "  " + std::to_string(static_cast<int>(row.status))
                + (static_cast<int>(row.status) < 10 ? "    " : "  ") + row.meaning + "\n";
    return text
           + "With several ports: 0 when every unit succeeded, else the status of the\n"
             "first unit (in --port order) that did not.\n";
}

constexpr std::size_t HelpColumn = 22;

// "  -o, --output FILE   help", its further lines under the first, in the
// layout that help2man turns into the manual page's option list.
std::string OptionLine(std::string names, std::string_view help)
{
    names = "  " + names;
    // At least two spaces part the names from the help, and resize never cuts them, because the
    // target is larger than their length. "  -o, --output FILE" has 19 characters and is padded to
    // 22; names longer than 20 push their first help line to the right.
    names.resize(std::max(names.size() + 2, HelpColumn), ' ');
    std::string text = names;
    for (const char c : help)
        text += c == '\n' ? "\n" + std::string(HelpColumn, ' ') : std::string(1, c);
    return text + "\n";
}

std::string OptionHelp(const OptionSpec& option)
{
    std::string names;
    // A one-letter name gets one dash and a longer one two, so {"o", "output"} with the value FILE
    // becomes "-o, --output FILE".
    for (const std::string& n : option.names)
        names += (names.empty() ? "" : ", ") + std::string(n.size() == 1 ? "-" : "--") + n;
    if (option.value)
        names += std::string(" ") + option.value;
    return OptionLine(names, option.help);
}

// The synopsis as lines of at most 80 columns, each further line indented
// under the command's first option.
std::string WrappedSynopsis(const std::string& head, std::string_view synopsis)
{
    constexpr std::size_t width = 80;
    // One more than the head, for the space that follows it: "Usage: kv73ctl upload" has 21
    // characters, so further lines start after 22 spaces.
    const std::string indent(head.size() + 1, ' ');
    std::string text = head;
    std::size_t column = text.size();
    std::size_t at = 0;
    while (at < synopsis.size()) {
        std::size_t end = synopsis.find(' ', at);
        if (end == std::string_view::npos)
            end = synopsis.size();
        const std::string_view word = synopsis.substr(at, end - at);
        // The 1 counts the space before the word. In upload's synopsis "OUT.bin]" is reached at
        // column 71, and 71 + 1 + 8 = 80 still fits; "[--wait" then starts a new line. The second
        // test keeps the first word beside the head, whose length is below the indent, so a long
        // word cannot leave a line empty.
        if (column + 1 + word.size() > width && column > indent.size()) {
            text += "\n" + indent;
            column = indent.size();
        } else {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
        // Steps over the space; after the last word this lies beyond the end and stops the loop.
        at = end + 1;
    }
    return text + "\n";
}

// One line for each command, as help2man reads a synopsis.
std::string GeneralHelp()
{
    std::string text;
    // The text is empty only for the first command, which gets "Usage: "; the others get "  or:
    // ", of the same width, so the commands line up. The synopses are not wrapped here.
    for (const CommandSpec& c : Commands)
        text += std::string(text.empty() ? "Usage: " : "  or:  ") + "kv73ctl " + c.name + " " + c.synopsis + "\n";
    text += std::string("  or:  kv73ctl ") + HelpSynopsis + "\n"
            + "Configures KV73 alarm units over their serial cable without the window.\n"
              "\nOptions (each command takes those its usage names):\n";
    for (const OptionSpec& o : Options)
        text += OptionHelp(o);
    // Help and version are not in the Options table, because no command's mask has to allow them;
    // they are therefore added by hand here, in CommandHelp and in the parser set-up.
    text += OptionLine("-h, --help", "show this help, or with a command that command's");
    text += OptionLine("--version", "print the version");
    text += "\nA FILE of - is standard input. 'kv73ctl help COMMAND' or 'kv73ctl COMMAND --help'\n"
            "tells more of a command; 'kv73ctl --version' prints the version.\n";
    return text + ExitStatusHelp();
}

std::string CommandHelp(const CommandSpec& command)
{
    std::string text = WrappedSynopsis(std::string("Usage: kv73ctl ") + command.name, command.synopsis)
                       + command.summary + "\n\nOptions:\n";
    // Walks the whole table and not the mask, so options keep the same order in every command's
    // help.
    for (const OptionSpec& o : Options) {
        if (command.options & o.option)
            text += OptionHelp(o);
    }
    text += OptionLine("-h, --help", "show this help");
    text += OptionLine("--version", "print the version");
    if (command.options & Port)
        text += "\nWhile the tool waits for a unit, press the unit's \"on\" button. Ctrl+C\n"
                "(or SIGTERM, SIGHUP) stops every transfer, as \"Stopp\" does, and closes the ports.\n";
    return text + ExitStatusHelp();
}

std::string HelpOfHelp()
{
    return std::string("Usage: kv73ctl ") + HelpSynopsis + "\n" + HelpSummary + "\n";
}

// A whole number above 0, as Qt's QString::toInt reads it: in decimal, a
// sign allowed, spaces around it ignored.
std::optional<int> PositiveNumber(const std::string& text)
{
    // The cast is needed because isspace is undefined for a negative char, which a byte of UTF-8
    // text can be.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), space);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
    // For a text of spaces only, first is the end and last the beginning; taking the larger of the
    // two gives an empty range instead of a reversed one.
    std::string number(first, std::max(first, last));
    if (!number.empty() && number[0] == '+')
        number.erase(0, 1);
    // Ten digits are enough for INT_MAX, 2147483647, and keep stoll from overflowing and throwing.
    // A minus sign, a second plus or a space between digits fails the digit test.
    if (number.empty() || number.size() > 10
        || !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long long value = std::stoll(number);
    // Ten digits can still exceed an int: 3000000000 passes the test above and is turned down
    // here, as is 0.
    return value > 0 && value <= INT_MAX ? std::optional<int>(static_cast<int>(value)) : std::nullopt;
}

// The options the command takes; the others are rejected by name.
std::string CheckedLine(const CommandSpec& spec, const OptionParser& parser, CommandLine& line)
{
    // Runs before the other checks, so that a misplaced option is named first. Of several, the one
    // earliest in the table is reported.
    for (const OptionSpec& o : Options) {
        if (!(spec.options & o.option) && parser.IsSet(o.names.back()))
            return "the " + std::string(spec.name) + " command takes no --" + o.names.back();
    }
    if (spec.files != AnyFiles && static_cast<int>(line.files.size()) != spec.files)
        return std::string(spec.name) + " takes " + std::to_string(spec.files) + " file argument(s), not "
               + std::to_string(line.files.size());
    if ((spec.options & Port) && line.ports.empty())
        return std::string(spec.name) + " needs --port";
    // A copy is sorted to bring equal names together; line.ports must keep the order given, which
    // decides the exit status when several units fail.
    std::vector<std::string> sorted = line.ports;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end())
        return "a port is given twice";
    if (line.command == "upload" && line.output.empty() && line.image.empty())
        return "upload needs -o FILE or --image FILE";
    if (std::ranges::count(line.files, StandardStream) > 1)
        return "standard input (-) can be read once";
    // Counts how many of the two upload files go to standard output, 0 to 2. Two files, the files
    // of several units or the JSON object would run together in one stream, so each of these is
    // refused.
    const int toStdout = (line.output == StandardStream) + (line.image == StandardStream);
    if (toStdout > 0 && (toStdout > 1 || line.json || line.ports.size() > 1))
        return "standard output (-) takes one file of one unit, and no --json";
    // PositiveNumber's empty result is an error only if the option was given, hence the question
    // to the parser; --wait 0 and --wait abc end here.
    if (parser.IsSet("wait") && !line.waitSeconds)
        return "--wait takes a whole number of seconds above 0";
    if (parser.IsSet("max-time") && !line.maxSeconds)
        return "--max-time takes a whole number of seconds above 0";
    // An empty text means that the line may be used.
    return {};
}

// The help that `help` prints: of help itself, of a command, or the
// command's name is wrong.
void HelpCommand(const std::vector<std::string>& arguments, ParsedCommandLine& parsed)
{
    // The program and the word help are skipped; the minimum keeps the start within a shorter
    // list.
    const std::vector<std::string> rest(arguments.begin() + std::min<std::ptrdiff_t>(2, std::ssize(arguments)),
                                        arguments.end());
    if (rest.empty()) {
        parsed.help = GeneralHelp();
    } else if (rest.size() > 1) {
        parsed.error = "help takes one command";
    } else if (rest[0] == "help" || rest[0] == "--help" || rest[0] == "-h") {
        // Asked before FindCommand, which does not know help and would report an unknown command.
        parsed.help = HelpOfHelp();
    } else if (const CommandSpec* spec = FindCommand(rest[0])) {
        parsed.help = CommandHelp(*spec);
    } else {
        parsed.error = "unknown command '" + rest[0] + "'";
    }
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments)
{
    ParsedCommandLine parsed;
    const std::string name = arguments.size() > 1 ? arguments[1] : std::string();
    parsed.command = name.starts_with('-') ? std::string() : name;
    // Searches the raw words, because an error can be found before the parser has run or in the
    // parser itself, and its caller must still know whether to report it as JSON.
    parsed.json = arguments.size() > 1
                  && std::find(arguments.begin() + 1, arguments.end(), "--json") != arguments.end();
    if (name == "--version") {
        parsed.help = VersionText("kv73ctl");
        return parsed;
    }
    if (name == "--help" || name == "-h") {
        parsed.help = GeneralHelp();
        return parsed;
    }
    // Holds for a missing command as well as for an empty first argument.
    if (name.empty()) {
        parsed.error = "no command given";
        return parsed;
    }
    // The version and help options have returned by now, so any other leading dash is an option
    // placed before its command.
    if (name.starts_with('-')) {
        parsed.error = "the command comes first: kv73ctl COMMAND [OPTION]... (" + name + ")";
        return parsed;
    }
    if (name == "help") {
        HelpCommand(arguments, parsed);
        return parsed;
    }
    const CommandSpec* spec = FindCommand(name);
    if (!spec) {
        parsed.error = "unknown command '" + name + "'";
        return parsed;
    }

    OptionParser parser;
    // Every option is registered, not just those of this command, so that CheckedLine can say
    // which command does not take it.
    for (const OptionSpec& o : Options)
        parser.AddOption(o.names, o.value != nullptr);
    parser.AddOption({"h", "help"}, false);
    parser.AddOption({"version"}, false);
    // A non-empty name proves that there are at least two arguments, so the range after program
    // and command is valid.
    if (!parser.Parse({arguments.begin() + 2, arguments.end()})) {
        parsed.error = parser.ErrorText();
        return parsed;
    }
    // Comes before CheckedLine, so "upload --help" works without a port or an output file.
    if (parser.IsSet("help")) {
        parsed.help = CommandHelp(*spec);
        return parsed;
    }
    if (parser.IsSet("version")) {
        parsed.help = VersionText("kv73ctl");
        return parsed;
    }

    CommandLine line;
    line.command = spec->name;
    line.ports = parser.Values("port");
    line.files = parser.Positional();
    line.output = parser.Value("output");
    line.image = parser.Value("image");
    line.verify = parser.IsSet("verify");
    line.json = parser.IsSet("json");
    line.waitSeconds = PositiveNumber(parser.Value("wait"));
    line.maxSeconds = PositiveNumber(parser.Value("max-time"));
    line.before = parser.Value("before");
    line.all = parser.IsSet("all");
    // The line is handed over only when no rule is broken; otherwise parsed.line stays empty and
    // the caller has just the error.
    parsed.error = CheckedLine(*spec, parser, line);
    if (parsed.error.empty())
        parsed.line = std::move(line);
    return parsed;
}
