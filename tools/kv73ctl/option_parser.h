// The options of a command line, read by the rules of Qt's
// QCommandLineParser (compacted short options, "--name=value", "--" before
// files), with its error texts, so that kv73ctl reads and answers the same
// on every system.
#pragma once

#include <string>
#include <vector>

class OptionParser {
public:
    // `names`: one letter for "-p", longer for "--port". `takesValue`: the
    // option is followed by its value, or has it after "=" (or, short,
    // straight after the letter).
    void AddOption(std::vector<std::string> names, bool takesValue);

    // The arguments after the program's name and the command; false when
    // they hold an unknown option or an option without its value.
    bool Parse(const std::vector<std::string>& arguments);
    std::string ErrorText() const;

    bool IsSet(const std::string& name) const;
    // Every value given to the option, in order; the last, or empty.
    std::vector<std::string> Values(const std::string& name) const;
    std::string Value(const std::string& name) const;
    const std::vector<std::string>& Positional() const { return positional_; }

private:
    struct Option {
        std::vector<std::string> names;
        bool takesValue;
        std::vector<std::string> values;
        bool set = false;
    };

    Option* Find(const std::string& name);
    const Option* Find(const std::string& name) const;
    // Marks the option named as found; an unknown name is kept for the error.
    Option* Found(const std::string& name);
    // The value of the option named in `argument`: after its "=", or the
    // next argument.
    bool TakeValue(Option* option, const std::string& argument, std::size_t& at,
                   const std::vector<std::string>& arguments);
    bool ReadShortOptions(const std::string& argument, std::size_t& at, const std::vector<std::string>& arguments);

    std::vector<Option> options_;
    std::vector<std::string> unknown_;
    std::vector<std::string> positional_;
    std::string error_;
};
