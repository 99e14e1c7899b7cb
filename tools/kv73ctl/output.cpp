/*
 * Sends all standard output through WriteOut, which remembers the first failure. PrintOut and
 * PrintJson drop its result, so the failure must be asked for with OutputFailure at the end.
 */
#include "output.h"

#include "platform.h"

#include <cstdlib>

namespace {

constexpr const char* StandardOutput = "standard output";

// Once set it is never cleared, for the whole run.
std::optional<kv73::Failure> outputFailure;

} // namespace

bool EscapeCodesAllowed()
{
    const char* term = std::getenv("TERM");
    const char* noColor = std::getenv("NO_COLOR");
    return IsTerminal(Stream::Error) && term && *term && std::string_view(term) != "dumb" && !(noColor && *noColor);
}

std::optional<kv73::Failure> WriteOut(std::string_view bytes)
{
    // After a failure nothing more is written, so the output cannot go on with a gap in it.
    if (!outputFailure)
        outputFailure = WriteStream(Stream::Output, bytes, StandardOutput);
    return outputFailure;
}

void PrintOut(const std::string& text)
{
    WriteOut(text);
}

void PrintError(const std::string& text)
{
    // Nothing is left to tell of a failure here.
    [[maybe_unused]] const auto failure = WriteStream(Stream::Error, text, "standard error");
}

void PrintJson(const JsonObject& object)
{
    PrintOut(JsonValue(object).Indented());
}

std::optional<kv73::Failure> OutputFailure()
{
    return outputFailure;
}
