/*
 * Turns failures into sentences for the user, and errno values into failures. The wording comes
 * from one constant table indexed by the failure code's number, whose order is checked at compile
 * time. FailureText builds a whole sentence with advice from a row, while FailureReason yields
 * just a fragment for a sentence the caller builds. ErrnoFailure works the other way, choosing a
 * code for a system error and keeping the system's words beside it.
 */
#include "failure.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace kv73 {

namespace {

// What each code says, and what to do about it. `named` names the subject at
// "{}"; `plain` is said of a subject already named, or of none.
struct FailureSentence {
    FailureCode code;
    std::string_view named;
    std::string_view plain;
    // FailureText puts "; " before it and "." after it, so it starts in lower case and has no full
    // stop of its own.
    std::string_view advice;
};

constexpr std::string_view ChooseCabledPort = "choose the port the unit is cabled to";

// In the order of FailureCode, one row for each.
constexpr std::array Sentences = {
    FailureSentence{FailureCode::NoPortNamed, "no port is named", "no port is named",
                    "type or choose the port the unit is cabled to"},
    FailureSentence{FailureCode::NoSuchPort, "there is no serial port {}", "there is no such port",
                    "check the port name and that the cable is plugged in"},
    FailureSentence{FailureCode::PortDenied, "permission to use {} is denied", "permission to use the port is denied",
                    "add your user to the dialout group (sudo usermod -aG dialout $USER), then log out and in again"},
    FailureSentence{FailureCode::PortInUse, "{} is in use by another program", "the port is in use by another program",
                    "close that program and try again"},
    FailureSentence{FailureCode::NotAPort, "{} is not a serial port", "it is not a serial port", ChooseCabledPort},
    FailureSentence{FailureCode::PortNameTooLong, "the port name {} is too long for the system",
                    "the port name is too long for the system", "check the port name"},
    FailureSentence{FailureCode::LockNameTooLong,
                    "the port name {} is too long for the lock file that keeps other programs off the port",
                    "the port name is too long for the lock file that keeps other programs off the port",
                    "open it by a shorter name"},
    FailureSentence{FailureCode::PortNotAnswering, "the device of {} does not answer",
                    "the port's device does not answer", "plug the cable in again"},
    FailureSentence{FailureCode::PortLost, "{} went away", "the port went away", "check the cable, then start again"},
    FailureSentence{FailureCode::PortFailed, "{} cannot be opened", "the port cannot be opened", "check the port name"},
    FailureSentence{FailureCode::NotFound, "{} does not exist", "it does not exist", "check the name"},
    FailureSentence{FailureCode::AccessDenied, "{} may not be used by this user", "it may not be used by this user",
                    "check its permissions"},
    FailureSentence{FailureCode::InUse, "{} is in use by another program", "it is in use by another program",
                    "close that program and try again"},
    FailureSentence{FailureCode::NotAFile, "{} is not a regular file", "not a regular file", "choose a file"},
    FailureSentence{FailureCode::NoSpace, "{} cannot be written: the disk is full", "the disk is full",
                    "make room and try again"},
    FailureSentence{FailureCode::ReadOnly, "{} cannot be written: the disk is read-only", "the disk is read-only",
                    "choose another place"},
    FailureSentence{FailureCode::NameTooLong, "{} has a name too long for the system",
                    "the name is too long for the system", "choose a shorter name"},
    FailureSentence{FailureCode::NotAProfile, "{} is not a profile: it holds none of the profile's settings",
                    "not a profile: it holds none of the profile's settings", "choose a .sf file"},
    FailureSentence{FailureCode::HoldsNul, "{} is not a profile: it holds a NUL byte",
                    "not a profile: it holds a NUL byte", "choose a .sf file"},
    FailureSentence{
        FailureCode::TakenAsImage, "{} is not a profile: a file of exactly 3584 bytes is taken as a memory image",
        "not a profile: a file of exactly 3584 bytes is taken as a memory image", "add a blank line to the profile"},
    FailureSentence{FailureCode::LineBreak, "a field of {} holds a line break", "a field holds a line break",
                    "remove the line break from the field"},
    FailureSentence{FailureCode::Refused, "{} holds a text the unit cannot store", "a text the unit cannot store",
                    "shorten or change the text"},
    FailureSentence{FailureCode::Damaged, "{} is damaged", "it is damaged", "it is left out and the rest is kept"},
    FailureSentence{FailureCode::BadSetting, "{} is not a value this program takes",
                    "it is not a value this program takes", "the default is used instead"},
    FailureSentence{FailureCode::Usage, "the command line {} is not one the program takes",
                    "the command line is not one the program takes", "see its --help"},
    FailureSentence{FailureCode::System, "{} cannot be used", "it cannot be used", "try again"},
};

// True when row i holds the code of value i and the table ends with System. The loop finds a row
// that is swapped, doubled or left out in the middle; the last test finds rows missing at the end,
// which the loop alone would let pass. With System at 25 the table must have 26 rows. System has
// to stay the last code, because the size is measured against it.
constexpr bool InCodeOrder()
{
    for (std::size_t i = 0; i < Sentences.size(); ++i) {
        if (static_cast<std::size_t>(Sentences[i].code) != i)
            return false;
    }
    return static_cast<std::size_t>(FailureCode::System) + 1 == Sentences.size();
}
static_assert(InCodeOrder(), "every failure code has its sentence, in the order of FailureCode");

// The index has no check at run time: it relies on the assertion above and on `code` being one of
// the enumerators.
const FailureSentence& SentenceFor(FailureCode code)
{
    return Sentences[static_cast<std::size_t>(code)];
}

// Changes only a first letter from a to z, whatever the locale: "the disk is full" becomes "The
// disk is full", while a text that starts with "/" or a UTF-8 multibyte character comes back as it
// was.
std::string Capitalised(std::string text)
{
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The sentence with the subject at "{}".
std::string Named(std::string_view sentence, const std::string& subject)
{
    std::string text(sentence);
    // Only the first "{}" is replaced, and the inserted subject is not searched again, so a "{}"
    // within a file name stays. A sentence without the mark, such as that of NoPortNamed, is
    // returned unchanged.
    if (const std::size_t at = text.find("{}"); at != std::string::npos)
        text.replace(at, 2, subject);
    return text;
}

} // namespace

// The subject and the words may each be empty, and the sentence closes up around what is absent.
// WordsFirst takes effect only when both are present; otherwise both layouts give the same text.
std::string FailureText(const Failure& failure, FailureLayout layout)
{
    const FailureSentence& s = SentenceFor(failure.code);
    const std::string advice = "; " + std::string(s.advice) + ".";
    const bool named = !failure.subject.empty();
    // The subject already leads here, so `plain` follows rather than `named`. PortInUse with
    // subject "COM3" and words "Access is denied" gives "COM3: Access is denied. The port is in
    // use by another program; close that program and try again." The words must come without a
    // full stop, as one is added.
    if (layout == FailureLayout::WordsFirst && named && !failure.words.empty())
        return failure.subject + ": " + failure.words + ". " + Capitalised(std::string(s.plain)) + advice;
    // NoSpace with subject "/tmp/a.sf" and words "No space left on device" gives "/tmp/a.sf cannot
    // be written: the disk is full (No space left on device); make room and try again."
    std::string text = Capitalised(named ? Named(s.named, failure.subject) : std::string(s.plain));
    if (!failure.words.empty())
        text += " (" + failure.words + ")";
    return text + advice;
}

// Neither capitalised nor ended with a full stop, so that it fits inside the caller's sentence. It
// uses `plain`, since the caller names the subject.
std::string FailureReason(const Failure& failure)
{
    return failure.words.empty() ? std::string(SentenceFor(failure.code).plain) : failure.words;
}

// Picks from the codes for files and folders, never from those for ports, so a caller working on a
// port has to choose its code itself. The error comes in as a value, so later calls that change
// errno do not affect it.
Failure ErrnoFailure(int error, std::string subject)
{
    FailureCode code = FailureCode::System;
    switch (error) {
    case ENOENT:
    // A path that runs through something that is not a folder leads to no file either, so it
    // counts as not found.
    case ENOTDIR:
        code = FailureCode::NotFound;
        break;
    case EACCES:
    case EPERM:
        code = FailureCode::AccessDenied;
        break;
    case EBUSY:
        code = FailureCode::InUse;
        break;
    case EISDIR:
        code = FailureCode::NotAFile;
        break;
    case ENOSPC:
        code = FailureCode::NoSpace;
        break;
    case EROFS:
        code = FailureCode::ReadOnly;
        break;
    case ENAMETOOLONG:
        code = FailureCode::NameTooLong;
        break;
    // The code stays System, whose sentence is general; strerror's words then carry the detail.
    default:
        break;
    }
    // strerror may reuse its buffer at the next call; the words are copied into the failure's own
    // string here.
    return {code, std::strerror(error), std::move(subject)};
}

} // namespace kv73
