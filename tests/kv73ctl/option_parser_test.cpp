// kv73ctl reads its options by the rules it always had (those of Qt's
// QCommandLineParser), and says what is wrong in the same words: scripts
// and the manual page rely on both.
#include "option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the parser made of a line: "ERR text", or each value, flag and
// file in turn.
std::string Parsed(const std::vector<std::string>& arguments)
{
    OptionParser parser;
    parser.AddOption({"p", "port"}, true);
    parser.AddOption({"o", "output"}, true);
    parser.AddOption({"verify"}, false);
    parser.AddOption({"json"}, false);
    parser.AddOption({"h", "help"}, false);
    if (!parser.Parse(arguments))
        return "ERR " + parser.ErrorText();
    std::string out;
    for (const char* name : {"port", "output"}) {
        for (const std::string& value : parser.Values(name))
            out += std::string(name) + "=" + value + ";";
    }
    for (const char* name : {"verify", "json", "help"}) {
        if (parser.IsSet(name))
            out += std::string(name) + ";";
    }
    for (const std::string& file : parser.Positional())
        out += "file=" + file + ";";
    return out;
}

struct Case {
    std::vector<std::string> arguments;
    const char* parsed;
};

TEST(OptionParser, ReadsValuesFlagsAndFiles)
{
    const Case cases[] = {
        {{}, ""},
        {{"-p", "com1", "f.sf"}, "port=com1;file=f.sf;"},
        {{"-pcom1"}, "port=com1;"},
        {{"-p=com1"}, "port=com1;"},
        {{"--port=a=b"}, "port=a=b;"},
        {{"--json", "f", "--port", "a", "--port", "b"}, "port=a;port=b;json;file=f;"},
        {{"-ho", "f"}, "output=f;help;"},
        {{"-oh"}, "output=h;"},
        // A single-dash word is letters: -port is -p with "ort".
        {{"-port", "x"}, "port=ort;file=x;"},
        {{"-", "--json"}, "json;file=-;"},
        {{"--", "-p", "x"}, "file=-p;file=x;"},
        {{"--port", "--json"}, "port=--json;"},
        {{""}, "file=;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.arguments), c.parsed) << testing::PrintToString(c.arguments);
}

TEST(OptionParser, TellsWhatIsWrongInQtsWords)
{
    const Case cases[] = {
        {{"--port"}, "ERR Missing value after '--port'."},
        {{"-p"}, "ERR Missing value after '-p'."},
        {{"-xp"}, "ERR Missing value after '-xp'."},
        {{"-x"}, "ERR Unknown option 'x'."},
        {{"-xy"}, "ERR Unknown options: x, y."},
        {{"--bogus", "-z"}, "ERR Unknown options: bogus, z."},
        {{"--=x"}, "ERR Unknown option ''."},
        {{"--verify=1"}, "ERR Unexpected value after '--verify'."},
        {{"-h=1"}, "ERR Unexpected value after '-h'."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parsed(c.arguments), c.parsed) << testing::PrintToString(c.arguments);
}

} // namespace
