/*
 * Builds the waiting, time-out and failure texts from plain counts and a TransferReport, keeping
 * no state between calls. The button hint is worded once and capitalised where it opens a
 * sentence. A failure's sentence is turned from UTF-8 into Windows-1252 before it joins a text.
 */
#include "host_texts.h"

#include "windows1252.h"

#include <cctype>

namespace kv73 {

namespace {

constexpr const char* PressOnButton = "press its \"on\" button";

// 1 gives "1 second"; 0 and every other number take the plural.
std::string Count(int n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Capitalised(std::string text)
{
    // The shift holds only for a first letter from a to z, as in PressOnButton, which both callers
    // pass.
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The failure's sentence in the engine's bytes.
std::string SentenceOf(const Failure& failure)
{
    return Utf8ToCp1252(FailureText(failure));
}

} // namespace

std::string WaitingTip(int waitedSeconds)
{
    return "Waiting for the unit for " + std::to_string(waitedSeconds) + " s. " + Capitalised(PressOnButton) + ".";
}

std::string WaitingLine(int waitedSeconds)
{
    return std::string("waiting for the unit: ") + PressOnButton + " (" + std::to_string(waitedSeconds) + " s)";
}

std::string NoAnswerLine(int waitSeconds)
{
    return "The unit did not answer within " + Count(waitSeconds, "second", "seconds") + ". "
           + Capitalised(PressOnButton) + " a few seconds after starting.";
}

// The two request counts are used only when `transferring` is set, as in "after 12 of 35
// requests".
std::string MaxTimeLine(int maxSeconds, bool transferring, int done, int total)
{
    std::string line = "The transfer did not finish within " + Count(maxSeconds, "second", "seconds")
                       + " (--max-time) and was stopped";
    if (transferring)
        line += " after " + std::to_string(done) + " of " + std::to_string(total) + " requests";
    return line + ".";
}

std::string ComErrorTip(const TransferReport& report)
{
    return report.failure ? SentenceOf(*report.failure) : std::string();
}

// A failure in the report takes precedence over stray replies, and these over plain silence.
std::string GaveUpTip(const TransferReport& report)
{
    std::string tip = "The unit acknowledged " + std::to_string(report.done) + " of the " + std::to_string(report.total)
                      + " requests; ";
    // Requests are acknowledged in order, so the one that ended the transfer follows the last one
    // done: 12 done gives "request 13".
    const std::string request = "request " + std::to_string(report.done + 1);
    // A unit that answered, only never to the request, has not fallen silent.
    if (report.failure) {
        // The cast below keeps Windows-1252 bytes above 127 within the range that tolower accepts.
        std::string sentence = SentenceOf(*report.failure);
        // A sentence that does not begin with its subject's name goes on the tip's.
        if (report.failure->subject.empty())
            sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
        tip += "then " + sentence;
    } else if (report.strayReplies > 0)
        tip += request + " got " + Count(report.strayReplies, "reply", "replies")
               + " that named another request or fell short of its block, and none that answered it.";
    else
        tip += request + " got no answer.";
    // An upload only reads from the unit, so its tip goes without this warning.
    if (report.download)
        tip += std::string("\n") + PartlyWrittenLine;
    return tip;
}

} // namespace kv73
