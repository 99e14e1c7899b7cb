/*
 * Sorts arguments, from left to right, into options with their values and positional words. Every
 * option must be added before Parse, which takes other names for unknown. Parse goes on after a
 * mistake so that all unknown names are gathered for ErrorText. Results add up in the object and
 * are not cleared, so a parser serves one Parse.
 */
#include "option_parser.h"

#include <algorithm>

void OptionParser::AddOption(std::vector<std::string> names, bool takesValue)
{
    options_.push_back({std::move(names), takesValue, {}});
}

OptionParser::Option* OptionParser::Find(const std::string& name)
{
    const auto it = std::find_if(options_.begin(), options_.end(),
                                 [&](const Option& o) { return std::ranges::count(o.names, name) > 0; });
    // The pointer leads into options_, so a later AddOption can invalidate it.
    return it == options_.end() ? nullptr : &*it;
}

const OptionParser::Option* OptionParser::Find(const std::string& name) const
{
    return const_cast<OptionParser*>(this)->Find(name);
}

OptionParser::Option* OptionParser::Found(const std::string& name)
{
    Option* option = Find(name);
    if (option)
        option->set = true;
    else
        unknown_.push_back(name);
    return option;
}

bool OptionParser::TakeValue(Option* option, const std::string& argument, std::size_t& at,
                             const std::vector<std::string>& arguments)
{
    // The first "=" divides, so "--name=a=b" has the value "a=b".
    const std::size_t assign = argument.find('=');
    if (!option->takesValue) {
        if (assign == std::string::npos)
            return true;
        error_ = "Unexpected value after '" + argument.substr(0, assign) + "'.";
        return false;
    }
    if (assign != std::string::npos) {
        option->values.push_back(argument.substr(assign + 1));
        return true;
    }
    // `at` is Parse's own loop index, so moving it on here keeps the value from being read as an
    // argument again. The next argument is taken even when it starts with "-".
    if (++at == arguments.size()) {
        error_ = "Missing value after '" + argument + "'.";
        return false;
    }
    option->values.push_back(arguments[at]);
    return true;
}

// "-vp COM1", "-pCOM1", "-p=COM1": letters up to the first that takes a
// value, which has the rest of the argument or the next one.
bool OptionParser::ReadShortOptions(const std::string& argument, std::size_t& at,
                                    const std::vector<std::string>& arguments)
{
    bool ok = true;
    Option* last = nullptr;
    for (std::size_t pos = 1; pos < argument.size(); ++pos) {
        last = Found(argument.substr(pos, 1));
        if (!last) {
            // An unknown letter fails the argument, but the letters after it are still read.
            ok = false;
            continue;
        }
        if (last->takesValue) {
            if (pos + 1 < argument.size()) {
                // The rest starts after the letter, or one further after "=": in "-p=COM1" pos is
                // 1 and the value starts at 3.
                last->values.push_back(argument.substr(pos + (argument[pos + 1] == '=' ? 2 : 1)));
                return ok;
            }
            break;
        }
        // In "-v=1" the letters end at v, so that TakeValue reports the unexpected value instead
        // of "=" and "1" being looked up as options.
        if (pos + 1 < argument.size() && argument[pos + 1] == '=')
            break;
    }
    // TakeValue stands before `ok`, so a value in the next argument is consumed even after an
    // unknown letter. `last` is null when the final letter was unknown.
    return (last ? TakeValue(last, argument, at, arguments) : true) && ok;
}

bool OptionParser::Parse(const std::vector<std::string>& arguments)
{
    bool ok = true;
    bool onlyFiles = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (onlyFiles || argument == "-" || argument.empty() || argument[0] != '-') {
            positional_.push_back(argument);
        } else if (argument == "--") {
            onlyFiles = true;
        } else if (argument.starts_with("--")) {
            // For "--port=COM1" the "=" is at 6, which leaves 4 characters of name. Without "="
            // the count is huge and substr stops at the end.
            Option* option = Found(argument.substr(2, argument.find('=') - 2));
            // `ok` comes last so that an earlier mistake does not skip TakeValue.
            ok = (option && TakeValue(option, argument, at, arguments)) && ok;
        } else {
            ok = ReadShortOptions(argument, at, arguments) && ok;
        }
    }
    return ok;
}

std::string OptionParser::ErrorText() const
{
    // A missing or unexpected value is told before any unknown names.
    if (!error_.empty())
        return error_;
    if (unknown_.size() == 1)
        return "Unknown option '" + unknown_.front() + "'.";
    std::string names;
    for (const std::string& name : unknown_)
        names += (names.empty() ? "" : ", ") + name;
    return names.empty() ? std::string() : "Unknown options: " + names + ".";
}

bool OptionParser::IsSet(const std::string& name) const
{
    const Option* option = Find(name);
    return option && option->set;
}

std::vector<std::string> OptionParser::Values(const std::string& name) const
{
    const Option* option = Find(name);
    return option ? option->values : std::vector<std::string>{};
}

std::string OptionParser::Value(const std::string& name) const
{
    const std::vector<std::string> values = Values(name);
    // An option given twice counts with its last value.
    return values.empty() ? std::string() : values.back();
}
