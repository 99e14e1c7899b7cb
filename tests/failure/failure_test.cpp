// The sentences users read when something fails: each layout of a failure
// with and without a subject and the system's words, and the sentences that
// the ports and files have always given.
#include "failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace kv73;

namespace {

// One failure, the layout to word it in, and the whole sentence expected, punctuation included.
struct TextCase {
    const char* name;
    // The braces in the rows fill the code, the system's words and the subject, in that order. The
    // last two are both text, so swapping them still compiles.
    Failure failure;
    FailureLayout layout;
    const char* text;
};

// The rows pin the exact wording, so a changed sentence needs its row changed too. Empty words
// drop out together with their brackets or colon, and an empty subject gives way to a general one
// such as "The port" or "It".
TEST(FailureText, NamesTheSubjectSaysWhatHappenedAndWhatToDo)
{
    using enum FailureCode;
    // Here the system's words follow in brackets: "/tmp cannot be opened (Is a directory)".
    constexpr auto after = FailureLayout::WordsAfter;
    // Here the subject and the system's words lead, as in "COM3: Access is denied." The rows give
    // the words without a full stop, so FailureText must add it. A lost port has no subject to
    // lead with and keeps the brackets in this layout too.
    constexpr auto first = FailureLayout::WordsFirst;
    const TextCase cases[] = {
        {"port in use",
         {PortInUse, "", "/dev/ttyUSB0"},
         after,
         "/dev/ttyUSB0 is in use by another program; close that program and try again."},
        {"port in use, Windows",
         {PortInUse, "Access is denied", "COM3"},
         first,
         "COM3: Access is denied. The port is in use by another program; close that program and try again."},
        {"no such port",
         {NoSuchPort, "", "/nonexistent/ttyUSB9"},
         after,
         "There is no serial port /nonexistent/ttyUSB9; check the port name and that the cable is plugged in."},
        {"no such port, Windows",
         {NoSuchPort, "The system cannot find the file specified", "COM9"},
         first,
         "COM9: The system cannot find the file specified. There is no such port; check the port name and that the "
         "cable is plugged in."},
        {"no permission",
         {PortDenied, "", "/dev/ttyS0"},
         after,
         "Permission to use /dev/ttyS0 is denied; add your user to the dialout group (sudo usermod -aG dialout "
         "$USER), then log out and in again."},
        {"not a serial port",
         {NotAPort, "", "/dev/null"},
         after,
         "/dev/null is not a serial port; choose the port the unit is cabled to."},
        {"lock name too long",
         {LockNameTooLong, "", "/tmp/p"},
         after,
         "The port name /tmp/p is too long for the lock file that keeps other programs off the port; open it by a "
         "shorter name."},
        {"no port named",
         {NoPortNamed, "", ""},
         after,
         "No port is named; type or choose the port the unit is cabled to."},
        {"no port named, Windows",
         {NoPortNamed, "", ""},
         first,
         "No port is named; type or choose the port the unit is cabled to."},
        {"another reason",
         {PortFailed, "Is a directory", "/tmp"},
         after,
         "/tmp cannot be opened (Is a directory); check the port name."},
        {"device that does not answer, Windows",
         {PortNotAnswering, "A device attached to the system is not functioning", "COM4"},
         first,
         "COM4: A device attached to the system is not functioning. The port's device does not answer; plug the "
         "cable in again."},
        {"port lost",
         {PortLost, "Input/output error", ""},
         after,
         "The port went away (Input/output error); check the cable, then start again."},
        {"port lost, Windows",
         {PortLost, "The device does not recognize the command", ""},
         first,
         "The port went away (The device does not recognize the command); check the cable, then start again."},
        {"damaged line",
         {Damaged, "", "Line 7 of index.tsv"},
         after,
         "Line 7 of index.tsv is damaged; it is left out and the rest is kept."},
        {"nothing known", {System, "", ""}, after, "It cannot be used; try again."},
    };
    for (const TextCase& c : cases) {
        // The sentences alone don't tell which layout a row used, so the trace adds the row's name
        // to a failure message.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureText(c.failure, c.layout), c.text);
    }
}

// There is no layout here: a reason is a bare phrase, without the subject or any advice.
struct ReasonCase {
    Failure failure;
    const char* reason;
};

// The system's words win whenever there are some. NotAFile shows both ways: with no words it reads
// "not a regular file", and with "it is a folder" it gives those words instead.
TEST(FailureReason, IsTheSystemsWordsElseTheCodesOwn)
{
    using enum FailureCode;
    const ReasonCase cases[] = {
        {{NotFound, "No such file or directory", "missing.sf"}, "No such file or directory"},
        {{NotAFile, "", "/dev/full"}, "not a regular file"},
        {{NotAFile, "it is a folder", "C:\\Profiles"}, "it is a folder"},
        {{HoldsNul, "", "a.sf"}, "not a profile: it holds a NUL byte"},
        {{NotAProfile, "", "a.png"}, "not a profile: it holds none of the profile's settings"},
        {{TakenAsImage, "", "a.sf"}, "not a profile: a file of exactly 3584 bytes is taken as a memory image"},
        {{LineBreak, "", "a.sf"}, "a field holds a line break"},
    };
    // No trace is set in this loop, so the expected reason is printed to identify the row.
    for (const ReasonCase& c : cases)
        EXPECT_EQ(FailureReason(c.failure), c.reason) << c.reason;
}

// Different error numbers may share a code: ENOENT and ENOTDIR both become NotFound, EACCES and
// EPERM both AccessDenied. EIO stands for the errors without a closer code and becomes System.
TEST(ErrnoFailure, TellsTheSystemsNoByItsMeaning)
{
    const std::pair<int, FailureCode> cases[] = {
        {ENOENT, FailureCode::NotFound},    {ENOTDIR, FailureCode::NotFound}, {EACCES, FailureCode::AccessDenied},
        {EPERM, FailureCode::AccessDenied}, {EBUSY, FailureCode::InUse},      {EISDIR, FailureCode::NotAFile},
        {ENOSPC, FailureCode::NoSpace},     {EROFS, FailureCode::ReadOnly},   {ENAMETOOLONG, FailureCode::NameTooLong},
        {EIO, FailureCode::System},
    };
    for (const auto& [error, code] : cases) {
        const Failure failure = ErrnoFailure(error, "f.sf");
        EXPECT_EQ(failure.code, code) << error;
        // The expected words are asked for at run time because strerror's text differs between
        // platforms and locales. They also keep errors apart that share a code.
        EXPECT_EQ(failure.words, std::strerror(error));
        // The subject comes back just as it was passed in, ready for the sentence that names it.
        EXPECT_EQ(failure.subject, "f.sf");
    }
}

} // namespace
