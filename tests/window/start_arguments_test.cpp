/*
 * Runs a table of command lines through ParseStartArguments() and checks the action chosen,
 * together with the profile to open or the error text.
 */
#include "start_arguments.h"

#include <gtest/gtest.h>

using namespace kv73;

namespace {

TEST(StartArguments, AProfileOrAnAnswerOrWhatIsWrong)
{
    using Action = StartArguments::Action;
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        const char* profile; // or the error
    };
    // A lone "-" is a profile name, not an option, and "-h" asks for help even after a profile.
    const Case cases[] = {
        {{}, Action::OpenWindow, ""},
        {{"mor.sf"}, Action::OpenWindow, "mor.sf"},
        {{"Bj\xc3\xb8rnstad.sf"}, Action::OpenWindow, "Bj\xc3\xb8rnstad.sf"},
        {{"-"}, Action::OpenWindow, "-"},
        {{"--help"}, Action::Help, ""},
        {{"mor.sf", "-h"}, Action::Help, ""},
        {{"--version"}, Action::Version, ""},
        {{"--bogus"}, Action::Refuse, "unknown option '--bogus'"},
        {{"mor.sf", "-x"}, Action::Refuse, "unknown option '-x'"},
        {{"a.sf", "b.sf"}, Action::Refuse, "one profile at a time: 'b.sf' is one too many"},
    };
    for (const Case& c : cases) {
        const StartArguments start = ParseStartArguments(c.arguments);
        EXPECT_EQ(start.action, c.action);
        // The third column is the error for a refusal and the profile otherwise; value_or("") lets
        // an empty string stand for no profile.
        if (c.action == Action::Refuse)
            EXPECT_EQ(start.error, c.profile);
        else
            EXPECT_EQ(start.profile.value_or(""), c.profile);
    }
}

} // namespace
