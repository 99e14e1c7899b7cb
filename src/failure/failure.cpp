#include "failure.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace kv73 {

namespace {

// What each code says after its subject, and what to do about it.
struct FailureSentence {
    FailureCode code;
    std::string_view says;
    std::string_view advice;
};

constexpr std::array<FailureSentence, 14> Sentences = {{
    {FailureCode::NotFound, "does not exist", "check the name"},
    {FailureCode::AccessDenied, "may not be used by this user", "check its permissions"},
    {FailureCode::InUse, "is in use by another program", "close that program and try again"},
    {FailureCode::NotAPort, "is not a serial port", "choose the port the unit is cabled to"},
    {FailureCode::NotAFile, "is not a regular file", "choose a file"},
    {FailureCode::NoSpace, "cannot be written: the disk is full", "make room and try again"},
    {FailureCode::ReadOnly, "cannot be written: the disk is read-only", "choose another place"},
    {FailureCode::NameTooLong, "has a name too long for the system", "choose a shorter name"},
    {FailureCode::NoName, "is not named", "type or choose a name"},
    {FailureCode::PortLost, "went away", "check the cable, then start again"},
    {FailureCode::NotAProfile, "is not a settings profile", "choose a .sf file"},
    {FailureCode::Damaged, "is damaged", "it is left out and the rest is kept"},
    {FailureCode::BadSetting, "is not a value this program takes", "the default is used instead"},
    {FailureCode::System, "cannot be used", "try again"},
}};

const FailureSentence& SentenceFor(FailureCode code)
{
    for (const FailureSentence& s : Sentences) {
        if (s.code == code)
            return s;
    }
    return Sentences.back();
}

} // namespace

std::string FailureText(const Failure& failure)
{
    const FailureSentence& s = SentenceFor(failure.code);
    std::string text = failure.subject.empty() ? std::string("It") : failure.subject;
    text += " " + std::string(s.says);
    if (!failure.words.empty())
        text += " (" + failure.words + ")";
    return text + "; " + std::string(s.advice) + ".";
}

Failure ErrnoFailure(int error, std::string subject)
{
    FailureCode code = FailureCode::System;
    switch (error) {
    case ENOENT:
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
    default:
        break;
    }
    return {code, std::strerror(error), std::move(subject)};
}

} // namespace kv73
