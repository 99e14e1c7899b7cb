/*
 * Reads the argument of a fault option, such as 3:50, into a Fault. One table describes the
 * options, and ParseFault uses the row of its kind to split the argument, check the index and then
 * the value. The usage text in a failure is built from the same row, so what is accepted and what
 * is shown stay in step.
 */
#include "faults.h"

#include <algorithm>
#include <charconv>

using namespace kv73;

namespace {

// Each row gives the name, kind, index name, lowest index, value kind, default value and help
// text. A null default makes the value required, unless the option takes none. A default is parsed
// like typed text, so it must pass the same checks. The lowest index is 0 for stop-after alone,
// where it means that no request is answered.
const FaultOption Options[] = {
    {"refuse", FaultKind::Refuse, "REQ", 1, FaultValue::None, nullptr,
     "answer request REQ with status 0 (a read reply has no status: no effect on a read)"},
    {"drop", FaultKind::Drop, "REQ", 1, FaultValue::None, nullptr,
     "send no reply to request REQ (a write is still stored)"},
    {"bad-checksum", FaultKind::BadChecksum, "REQ", 1, FaultValue::None, nullptr,
     "send the reply to request REQ with its checksum byte inverted"},
    {"split", FaultKind::Split, "REQ", 1, FaultValue::Millis, "50",
     "send the reply to request REQ in two halves, MS milliseconds apart"},
    {"stray", FaultKind::Stray, "REQ", 1, FaultValue::Hex, "550B0000000000",
     "send the bytes HEX before the reply to request REQ; the default opens a frame "
     "with 0x0B that fails its checksum and ends before the reply"},
    {"delay", FaultKind::Delay, "REQ", 1, FaultValue::Millis, nullptr,
     "send the reply to request REQ MS milliseconds late"},
    {"connect-status", FaultKind::ConnectStatus, "N", 1, FaultValue::Status, nullptr,
     "answer connect request N with STATUS instead of 1"},
    {"stop-after", FaultKind::StopAfter, "REQ", 0, FaultValue::None, nullptr,
     "answer requests up to REQ, then switch off: silence until SIGUSR1"},
    {"short", FaultKind::Short, "REQ", 1, FaultValue::Count, "100",
     "answer read request REQ with only the first COUNT bytes of its block (no effect on other requests)"},
};

const char* ValueName(FaultValue value)
{
    switch (value) {
    case FaultValue::None:
        break;
    case FaultValue::Millis:
        return "MS";
    case FaultValue::Status:
        return "STATUS";
    case FaultValue::Hex:
        return "HEX";
    case FaultValue::Count:
        return "COUNT";
    }
    return "";
}

// The whole text must be one number within min and max, both included. Empty text, a leading space
// or plus sign, trailing characters as in 12x, and a number too large for an int all give none.
std::optional<int> ParseNumber(std::string_view text, int min, int max)
{
    int number = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (ec != std::errc() || end != text.data() + text.size() || number < min || number > max)
        return std::nullopt;
    return number;
}

// Two digits make one byte, so 550B gives 0x55 and 0x0B. Empty text and an odd number of digits
// are refused.
std::optional<Bytes> ParseHex(std::string_view text)
{
    if (text.empty() || text.size() % 2 != 0)
        return std::nullopt;
    Bytes bytes;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        std::uint8_t b = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, b, 16);
        // The end check catches a pair whose second character is no hex digit: 5G would otherwise
        // pass as 5. It refuses a 0x prefix in the same way.
        if (ec != std::errc() || end != text.data() + i + 2)
            return std::nullopt;
        bytes.push_back(b);
    }
    return bytes;
}

// Stores the value in fault.bytes for Hex and in fault.value for the other kinds, and leaves the
// fault as it was when the text is refused. None returns false, so callers must skip the call for
// options without a value.
bool ParseValue(FaultValue kind, std::string_view text, Fault& fault)
{
    std::optional<int> number;
    switch (kind) {
    case FaultValue::None:
        return false;
    case FaultValue::Millis:
        number = ParseNumber(text, 0, 3'600'000);
        break;
    case FaultValue::Status:
        number = ParseNumber(text, 0, 255);
        break;
    case FaultValue::Count:
        // One less than a block at most, so that the reply really is short.
        number = ParseNumber(text, 0, BlockSize - 1);
        break;
    case FaultValue::Hex: {
        std::optional<Bytes> bytes = ParseHex(text);
        if (bytes)
            fault.bytes = std::move(*bytes);
        return bytes.has_value();
    }
    }
    if (number)
        fault.value = *number;
    return number.has_value();
}

// Each FaultKind needs a row in Options: the search result is dereferenced without a check for the
// end.
const FaultOption& OptionFor(FaultKind kind)
{
    return *std::find_if(std::begin(Options), std::end(Options),
                         [kind](const FaultOption& o) { return o.kind == kind; });
}

} // namespace

std::span<const FaultOption> FaultOptions()
{
    return Options;
}

const char* FaultName(FaultKind kind)
{
    return OptionFor(kind).name;
}

// For example REQ for refuse, REQ:MS for delay, and REQ[:MS] for split, whose value has a default.
std::string FaultSyntax(const FaultOption& option)
{
    std::string syntax = option.indexName;
    if (option.value == FaultValue::None)
        return syntax;
    const std::string value = std::string(":") + ValueName(option.value);
    return syntax + (option.fallback ? "[" + value + "]" : value);
}

kv73::Result<Fault> ParseFault(FaultKind kind, std::string_view argument)
{
    const FaultOption& option = OptionFor(kind);
    // Built up front for every refusal below; --delay with 3 gives "--delay takes REQ:MS, not
    // '3'".
    const kv73::Result<Fault> wrong{{},
                                    kv73::Failure{kv73::FailureCode::Usage,
                                                  std::string("--") + option.name + " takes " + FaultSyntax(option)
                                                      + ", not '" + std::string(argument) + "'",
                                                  {}}};

    const std::size_t colon = argument.find(':');
    // With no colon, find gives npos and substr takes the whole argument as the index.
    const std::string_view indexText = argument.substr(0, colon);
    const bool hasValue = colon != std::string_view::npos;
    const bool valueAllowed = option.value != FaultValue::None;
    const bool valueNeeded = valueAllowed && !option.fallback;
    // So 3:1 is refused for refuse and a bare 3 for delay, while a bare 3 is accepted for split.
    if ((hasValue && !valueAllowed) || (!hasValue && valueNeeded))
        return wrong;

    Fault fault;
    fault.kind = kind;
    const std::optional<int> index = ParseNumber(indexText, option.firstIndex, 1'000'000);
    if (!index)
        return wrong;
    fault.index = *index;
    if (option.value != FaultValue::None) {
        // The default stands in only when there is no colon: split with 3 gets 50, but 3: passes
        // an empty value, which ParseValue refuses.
        const std::string_view value = hasValue ? argument.substr(colon + 1) : option.fallback;
        if (!ParseValue(option.value, value, fault))
            return wrong;
    }
    return {std::move(fault), std::nullopt};
}
