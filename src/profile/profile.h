// Settings profiles: the 54 fields of the window saved to and loaded from an
// INI file (".sf").
#pragma once

#include "form_fields.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

struct ProfileKey {
    std::string_view section, key, control, defaultValue;
};

// In the order in which the keys are written and read. The default is the
// text a load gives a control whose key the file lacks.
extern const std::array<ProfileKey, 54> ProfileKeys;

// Writes the 54 keys, with the result of writing them one by one in table
// order, keeping every other line of an existing file. The whole new content
// goes to a temporary file in the same folder, which is then renamed over the
// old file; on any failure the old file is untouched and the result holds the
// system's reason in plain English ("Permission denied"). Empty on success.
std::optional<std::string> SaveProfile(const std::string& fileName, const FormFields& form);

// Sets the 54 controls from the file's keys in table order; each control's
// range clamp has run before the next control is set. A missing or
// unreadable file gives the defaults.
void LoadProfile(const std::string& fileName, FormFields& form);
