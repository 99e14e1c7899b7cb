// The command line of kv73ctl: a command, its options and its files.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    std::string command;            // download, upload, verify, show, diff, check or journal
    std::vector<std::string> ports; // --port, in the order given
    std::vector<std::string> files; // the command's file arguments (journal: its words); "-": standard input
    std::string output;             // -o: the profile an upload saves; "-": standard output
    std::string image;              // --image: the memory image an upload saves; "-": standard output
    bool verify = false;            // download --verify
    bool json = false;
    std::optional<int> waitSeconds; // --wait
    std::optional<int> maxSeconds;  // --max-time
    std::string before;             // journal purge --before
    bool all = false;               // journal purge --all
};

// The name a file argument or output option gives to standard input or output.
inline constexpr const char* StandardStream = "-";

struct ParsedCommandLine {
    std::optional<CommandLine> line; // empty: print `help`, or fail with `error`
    std::string help;                // --help, help COMMAND or --version
    std::string error;
    std::string command; // the command word as given, for the JSON of an error
    bool json = false;   // --json was given, whether or not the rest was right
};

// `arguments` in UTF-8, program first.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& arguments);
