// One way to fail, for every layer that reaches the system or reads what a
// person gave it: the profile files, both serial ports, the journal, kv73ctl
// and the simulator. A failure says what went wrong (a code), in the
// system's own words where it gave any, and which file or port it concerns.
// FailureText turns it into the sentence the user reads, with what to do
// about it; every code has its sentence in one table.
//
// Texts are UTF-8. A call that can fail returns std::optional<Failure>
// (empty: it worked), or a result that holds one beside its value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

enum class FailureCode {
    NotFound,     // no such file, folder or port
    AccessDenied, // the system's access rights say no
    InUse,        // a port another program holds
    NotAPort,     // a device that is no serial port
    NotAFile,     // a folder, device or pipe where a regular file belongs
    NoSpace,      // the disk is full
    ReadOnly,     // a read-only file system
    NameTooLong,  // a path or name longer than the system takes
    NoName,       // no port or file was named
    PortLost,     // an open port failed (an adapter pulled out)
    NotAProfile,  // a file that holds no settings profile
    Damaged,      // a line or file that does not hold what was written there
    BadSetting,   // a value in the program's own settings that it does not take
    System,       // anything else: the system's words say what
};

struct Failure {
    FailureCode code = FailureCode::System;
    std::string words;   // the system's own words, without a full stop; may be empty
    std::string subject; // the file or port concerned, as the user named it; may be empty
};

// The sentence for the user: the subject, what happened and what to do,
// "/dev/ttyUSB0 is in use by another program; close that program and try
// again."
std::string FailureText(const Failure& failure);

// A failure from errno after a call on `subject`, with strerror's words.
Failure ErrnoFailure(int error, std::string subject);

} // namespace kv73
