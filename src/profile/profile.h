// Settings profiles: the 54 fields of the window saved to and loaded from an
// INI file (".sf").
#pragma once

#include "failure.h"
#include "form_fields.h"
#include "ini_document.h"
#include "ini_file.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

struct ProfileKey {
    std::string_view section, key, control, defaultValue;
};

// In the order in which the keys are written and read. The default is the
// text a load gives a control whose key the file lacks.
extern const std::array<ProfileKey, 54> ProfileKeys;

// Writes the 54 keys, with the result of writing them one by one in table
// order, keeping every other line of an existing file, its line ends and its
// character set, through EditIniFile. A field that holds a line break is
// FailureCode::LineBreak, and nothing is written.
std::optional<Failure> SaveProfile(const std::string& fileName, const FormFields& form,
                                   FileCalls& calls = SystemFileCalls());

// A key's text is in Windows-1252 as a load gives it, its row's default when
// the file lacks it.
using ProfileValue = IniValue;

struct ProfileRead {
    std::string file;                                    // as the read named it
    std::optional<Failure> failure;                      // why the file could not be read
    std::array<ProfileValue, ProfileKeys.size()> values; // in ProfileKeys order
    bool holdsNul = false;                               // a NUL byte, which no text file holds

    // Whether the file holds any of the 54 keys.
    bool AnyKey() const;
};

// The 54 keys of a file as a load reads them, and what it found. A missing
// file, one that is no regular file or cannot be read gives the failure and
// every default; an empty file gives every default and no failure.
ProfileRead ReadProfile(const std::string& fileName, FileCalls& calls = SystemFileCalls());
// The same from a profile's bytes held in memory (read from standard input),
// named `name` in what is said of it.
ProfileRead ReadProfileBytes(std::string bytes, std::string name);

// The bytes SaveProfile writes into a new file.
Result<std::string> ProfileBytes(const FormFields& form);

// Why a file read is taken for no profile: it could not be read, it holds a
// NUL byte (FailureCode::HoldsNul), or it holds none of the 54 keys, as an
// empty file or a picture (FailureCode::NotAProfile). Empty for a profile.
std::optional<Failure> NotAProfile(const ProfileRead& read);

// The message panel's line after a load that found nothing to load, naming
// the file as `shownName` gives it: it could not be read, or it holds none of
// the profile's settings. Empty after a load that found any. UTF-8, with the
// name's bytes as they are.
std::optional<std::string> LoadNotice(const std::string& shownName, const ProfileRead& read);

// Sets the 54 controls from ReadProfile's texts in table order; each
// control's range clamp has run before the next control is set. A file that
// cannot be read gives the defaults, and no word of it.
void LoadProfile(const std::string& fileName, FormFields& form);
// The same from texts already read.
void LoadProfile(const ProfileRead& read, FormFields& form);

} // namespace kv73
