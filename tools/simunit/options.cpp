/*
 * Turns the command line into SimOptions and builds the help text. ParseCommandLine asks
 * getopt_long for one option at a time and passes its code to TakeOption, which fills in the
 * options or returns a failure; the first failure, or a request for help or version, ends the
 * parsing. LongOptions, TakeOption and HelpText take the fault options from the table of
 * FaultOptions(), so a row there gives an option, its parsing and its help. The options are handed
 * over only when the whole line was good.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <getopt.h>

using namespace kv73;

namespace {

// Fault options get the codes 1000, 1001 and so on in the order of FaultOptions(), clear of the
// character codes that stand for the other options.
constexpr int FaultOptionBase = 1000;

const char* const Intro = R"(Usage: kv73sim [OPTION]...
A simulated KV73 alarm unit on a pseudo-terminal. Prints the path of its port
(a symbolic link to the pseudo-terminal) as one line on standard output, then
answers connect, prepare-page, write-block and read requests until SIGINT or
SIGTERM, when it saves its memory and removes the link.

  -l, --link=PATH       the port's path (default: $XDG_RUNTIME_DIR/kv73sim,
                        or /tmp/kv73sim-$USER without XDG_RUNTIME_DIR)
  -m, --memory=FILE     the unit's 3584 bytes of memory: loaded at start if FILE
                        exists (else all 0xFF), saved after every accepted write
                        and at exit
  -s, --switch-on=WHEN  when the unit's "on" button is pressed: now (default);
                        N, a number: after ignoring N connect requests, so that
                        connect request N+1 is answered; signal: on SIGUSR1 only.
                        SIGUSR1 switches the unit on at any time. While off the
                        unit answers nothing.
  -p, --paced[=BAUD]    model the serial line at BAUD (default 38400), ten bit
                        times a byte: a reply starts no earlier than the last byte
                        of its request would have arrived, and its bytes go out
                        one every ten bit times. Without it replies go out at once.
  -L, --log=FILE        log every frame received and sent to FILE ("-": standard
                        error); see below
      --keep-unread     keep what a client leaves unread for the next client,
                        which a real line drops; takes no inotify instance, of
                        which a user has few, so that hundreds of units can run
  -h, --help            show this help and exit
      --version         show the version and exit

Faults, each applied once; several may be given, of one kind or of several:
)";

const char* const Outro = R"(
Requests (prepare page, write block, read) are numbered from 1 after the unit
is switched on and again after every connect request it accepts (status 1), so
that request k is the k-th request of a download (1 to 35) or of an upload
(1 to 28). Resends and refused requests count. The connect requests that the
unit answers are numbered on their own, from 1, over the whole run (ignored
beacons do not count). Several faults on one reply
combine: first the delay, then the stray bytes, then the reply, split if asked.

The unit accepts a write block that lies within its memory, and a prepare-page
request for an address within it; it answers a read request with the 128 bytes
from the address on (0xFF past the end of its memory).

Log: one line per event, "<time> <event> key=value...", <time> in microseconds
on CLOCK_MONOTONIC. Events:
  start link= pty= baud=       baud=0: unpaced
  on by=start|beacons|signal   off by=stop-after
  rx first= len= req=K|connect=N|ignored bytes=   a verified frame
  bad first= len= bytes=                          a frame whose checksum failed
  tx first= len= [fault=...] bytes=               a reply
  stray first= len= bytes=                        bytes before a reply
  drop first= len= fault=... bytes=               a reply not sent
  exit
In rx lines <time> is when the frame's last byte was read; in tx and stray lines
when the last byte was written. first= is the same for the first byte. bytes=
is the frame in hexadecimal.

Exit status: 0 after SIGINT or SIGTERM, 1 on a failure to start, 2 on a wrong
command line.
)";

// Reads a decimal number that fills the whole text. from_chars takes no leading space or plus sign
// and reports overflow, so "", " 5", "+5", "12ms" and a number too large for int all give an empty
// result, as does one below min.
std::optional<int> ParseCount(const char* text, int min)
{
    int value = 0;
    const char* end = text + std::char_traits<char>::length(text);
    const auto [at, ec] = std::from_chars(text, end, value);
    if (ec != std::errc() || at != end || value < min)
        return std::nullopt;
    return value;
}

std::vector<option> LongOptions()
{
    // The codes V and k do not appear in the short option string of ParseCommandLine, so --version
    // and --keep-unread have no short form.
    std::vector<option> options = {
        {"link", required_argument, nullptr, 'l'},      {"memory", required_argument, nullptr, 'm'},
        {"switch-on", required_argument, nullptr, 's'}, {"paced", optional_argument, nullptr, 'p'},
        {"log", required_argument, nullptr, 'L'},       {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},         {"keep-unread", no_argument, nullptr, 'k'},
    };
    int value = FaultOptionBase;
    for (const FaultOption& fault : FaultOptions())
        options.push_back({fault.name, required_argument, nullptr, value++});
    options.push_back({nullptr, 0, nullptr, 0});
    return options;
}

// "now" means the same as the number 0. A text that is no number leaves beaconsBeforeOn empty,
// which otherwise means "signal", so the caller must heed the false result.
bool SetSwitchOn(const std::string& when, SimOptions& options)
{
    if (when == "now") {
        options.beaconsBeforeOn = 0;
    } else if (when == "signal") {
        options.beaconsBeforeOn.reset();
    } else {
        options.beaconsBeforeOn = ParseCount(when.c_str(), 0);
        return options.beaconsBeforeOn.has_value();
    }
    return true;
}

kv73::Failure Usage(std::string words)
{
    return {kv73::FailureCode::Usage, std::move(words), {}};
}

// Takes one option; a mistake is the failure.
std::optional<kv73::Failure> TakeOption(int code, const char* argument, SimOptions& options)
{
    switch (code) {
    case 'l':
        options.linkPath = argument;
        return std::nullopt;
    case 'm':
        options.memoryFile = argument;
        return std::nullopt;
    case 'L':
        options.logTarget = argument;
        return std::nullopt;
    case 'k':
        options.keepUnread = true;
        return std::nullopt;
    case 's':
        if (SetSwitchOn(argument, options))
            return std::nullopt;
        return Usage("--switch-on takes now, signal or a number, not '" + std::string(argument) + "'");
    case 'p': {
        // argument is null for a bare -p or --paced, which takes LineBaud. The minimum of 1 keeps
        // out 0, which in SimOptions stands for unpaced.
        const std::optional<int> baud = argument ? ParseCount(argument, 1) : LineBaud;
        options.baud = baud.value_or(0);
        if (baud)
            return std::nullopt;
        return Usage("--paced takes a baud rate, not '" + std::string(argument) + "'");
    }
    default:
        break;
    }
    // What no case took is a fault option: code 1002 is row 2 of the table. The caller must have
    // dealt with the codes for help, version and errors before, since they would give an index
    // outside it.
    const FaultOption& row = FaultOptions()[static_cast<std::size_t>(code - FaultOptionBase)];
    kv73::Result<Fault> fault = ParseFault(row.kind, argument);
    if (!fault.failure)
        options.faults.push_back(std::move(fault.value));
    return fault.failure;
}

// `head`, then `text` wrapped into a column that begins at `indent`.
std::string HangingParagraph(std::string head, const std::string& text)
{
    constexpr std::size_t indent = 26, width = 79;
    // At least two spaces follow the head: one of 12 characters is filled up to 26, one of 30
    // grows to 32.
    head.resize(std::max(head.size() + 2, indent), ' ');
    std::string out = head;
    std::size_t column = head.size();
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(at, end - at);
        // The 1 is the space before the word: at column 70 a word of 8 characters still fits,
        // ending at 79, and one of 9 goes to the next line. A word at the start of the column is
        // never moved, so an overlong one leaves no empty line before it.
        if (column > indent && column + 1 + word.size() > width) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        at = end + 1;
    }
    return out + "\n";
}

} // namespace

ParsedCommandLine ParseCommandLine(int argc, char** argv)
{
    ParsedCommandLine parsed;
    SimOptions options;
    options.linkPath = DefaultLinkPath();
    const std::vector<option> longOptions = LongOptions();
    // getopt's own messages are switched off; the failure carries the words instead.
    opterr = 0;
    optind = 1;
    int code = 0;
    // The leading colon makes getopt_long return ':' for a missing argument, apart from '?' for an
    // unknown option. The two colons after p make its argument optional, and it must then be
    // attached, as in -p9600; in "-p 9600" the number counts as an unexpected argument.
    while ((code = getopt_long(argc, argv, ":l:m:s:p::L:h", longOptions.data(), nullptr)) != -1) {
        // Help and version win over anything later on the line, but not over a mistake before
        // them.
        if (code == 'h' || code == 'V') {
            (code == 'h' ? parsed.help : parsed.version) = true;
            return parsed;
        }
        if (code == '?' || code == ':') {
            parsed.failure = Usage(std::string(code == '?' ? "unknown option " : "missing argument to ")
                                   + argv[optind - 1]);
            return parsed;
        }
        parsed.failure = TakeOption(code, optarg, options);
        if (parsed.failure)
            return parsed;
    }
    if (optind < argc) {
        parsed.failure = Usage(std::string("unexpected argument ") + argv[optind]);
        return parsed;
    }
    parsed.options = std::move(options);
    return parsed;
}

std::string HelpText()
{
    std::string text = Intro;
    for (const FaultOption& fault : FaultOptions())
        text += HangingParagraph(std::string("  --") + fault.name + "=" + FaultSyntax(fault), fault.help);
    return text + Outro;
}

std::string DefaultLinkPath()
{
    // A variable that is set but empty counts as unset; otherwise the link would land in the root
    // folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
        return std::string(runtime) + "/kv73sim";
    const char* user = std::getenv("USER");
    return std::string("/tmp/kv73sim-") + (user && *user ? user : "unknown");
}
