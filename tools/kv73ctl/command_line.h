// The command line of kv73ctl: a command, its options and its files.
#pragma once

#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    std::string command;            // download, upload, verify, show, diff or check
    std::vector<std::string> ports; // --port, in the order given
    std::vector<std::string> files; // the command's file arguments
    std::string output;             // -o: the profile an upload saves
    std::string image;              // --image: the memory image an upload saves
    bool verify = false;            // download --verify
    bool json = false;
    std::optional<int> waitSeconds; // --wait
    std::optional<int> maxSeconds;  // --max-time
};

struct ParsedCommandLine {
    std::optional<CommandLine> line; // empty: print `help`, or fail with `error`
    std::string help;
    std::string error;
};

// `arguments` as QCoreApplication::arguments() gives them, program first.
ParsedCommandLine ParseCommandLine(const QStringList& arguments);
