// One way to fail, for every layer that reaches the system or reads what a
// person gave it: the profile files, both serial ports, the journal, kv73ctl
// and the simulator. A failure says what went wrong (a code), in the
// system's own words where it gave any, and which file or port it concerns.
// Every code has its sentence and its advice in one table (failure.cpp).
//
// How a failure is returned, everywhere:
// - a call that only acts returns std::optional<Failure>: empty, it worked;
// - a call that returns something returns a struct with the value and a
//   member `std::optional<Failure> failure` (always so named): Result<T> for
//   one value, a struct of its own where there is more to say (what a profile
//   read found beside its values). While `failure` is set, the value holds
//   nothing of use unless its struct says otherwise.
// Nothing throws a failure, and no failure is told as a bool or a text
// alone. Error numbers (errno, GetLastError) stay within the calls that
// wrap the system (FileCalls, the serial ports' own calls), which turn them
// into a Failure before they return.
//
// Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

enum class FailureCode {
    // A serial port.
    NoPortNamed,      // nothing was typed or chosen
    NoSuchPort,       // no device by that name
    PortDenied,       // the device's access rights keep this user out
    PortInUse,        // another program holds the port
    NotAPort,         // a device or file that is no serial port
    PortNameTooLong,  // a path longer than the system takes
    LockNameTooLong,  // a path too long to name the port's lock file after
    PortNotAnswering, // the port's device does not answer its driver
    PortLost,         // an open port failed (an adapter pulled out)
    PortFailed,       // the port cannot be opened for another reason
    // A file or folder.
    NotFound,     // no such file or folder
    AccessDenied, // the system's access rights say no
    InUse,        // another program holds the file
    NotAFile,     // a folder, device or pipe where a regular file belongs
    NoSpace,      // the disk is full
    ReadOnly,     // a read-only file system
    NameTooLong,  // a path or name longer than the system takes
    // What a file holds.
    NotAProfile,  // none of the profile's keys
    HoldsNul,     // a NUL byte, which no text file holds
    TakenAsImage, // exactly as long as a memory image, and read as one
    LineBreak,    // a text that a line of a profile cannot hold
    Refused,      // a text the unit cannot store
    Damaged,      // a line or file that does not hold what was written there
    BadSetting,   // a value in the program's own settings that it does not take
    // The program.
    Usage,  // a command line the program does not take
    System, // anything else: the system's words say what
};

struct Failure {
    FailureCode code = FailureCode::System;
    // The system's own words ("Permission denied"), or what was found where
    // the code alone does not say it; no full stop. May be empty.
    std::string words;
    // The file or port concerned, as the user named it. May be empty.
    std::string subject;

    bool operator==(const Failure&) const = default;
};

// A call's one value, or why there is none.
template <typename T> struct Result {
    T value{};
    std::optional<Failure> failure;
};

// Where a sentence puts the system's words when it also names its subject.
// Windows programs lead with the system's own sentence ("COM3: Access is
// denied. The port is in use ..."); elsewhere they follow in brackets
// ("/dev/ttyS0 cannot be opened (Is a directory); ...").
enum class FailureLayout { WordsAfter, WordsFirst };
#ifdef _WIN32
inline constexpr FailureLayout SystemLayout = FailureLayout::WordsFirst;
#else
inline constexpr FailureLayout SystemLayout = FailureLayout::WordsAfter;
#endif

// The sentence for the user, naming the subject, with what to do about it:
// "/dev/ttyUSB0 is in use by another program; close that program and try
// again."
std::string FailureText(const Failure& failure, FailureLayout layout = SystemLayout);

// Why, in a few words, for a sentence that names the subject itself
// ("The profile could not be saved to FILE: REASON."): the failure's words,
// or where it has none the code's own ("not a regular file").
std::string FailureReason(const Failure& failure);

// A failure from errno after a call on `subject`, with strerror's words.
Failure ErrnoFailure(int error, std::string subject);

} // namespace kv73
