// The settings of a profile or of a memory image as kv73ctl shows, compares
// and checks them, each with the label the window gives it. Texts are
// Windows-1252, as in the rest of the core.
#pragma once

#include "failure.h"
#include "field_texts.h"
#include "profile.h"
#include "settings_image.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Setting {
    std::string_view control;
    std::string_view label;
    std::string shown;  // as the window shows it, or the unit's byte as a number
    std::string stored; // what the unit holds, or would hold after a download
};

// A file given to kv73ctl: a profile, or the unit's transferred memory.
struct Source {
    enum class Kind { Profile, Image };
    Kind kind = Kind::Profile;
    kv73::ProfileRead read;    // a profile's keys as the file holds them
    kv73::FieldTexts fields;   // a profile as the window loads it
    kv73::SettingsImage image; // an image's bytes, 0xFF past them
};

// A file of exactly TransferEnd bytes is an image; any other file a profile,
// unless NotAProfile says otherwise. "-" is standard input, read to its
// end. A profile's texts that lost a character on their way to bytes are
// marked (FieldTexts::MarkLost).
kv73::Result<Source> ReadSource(const std::string& file);
// Bytes read elsewhere as a profile, whatever their size; `name` names them
// in failures.
Source ProfileSourceOf(std::string bytes, std::string name);
// The profile of a file given where only a profile will do: an image is
// FailureCode::TakenAsImage, which says that its size made it one.
kv73::Result<Source> ReadProfileSource(const std::string& file);

// The port name (a profile's only), then the 53 settings in memory-map order.
std::vector<Setting> SettingsOf(const Source& source);
// A profile's 53 settings, without its port name, as a download would
// write them.
std::vector<Setting> SettingsOfFields(const kv73::FormFields& fields);
std::vector<Setting> SettingsOfImage(const kv73::SettingsImage& image);

struct Difference {
    std::string_view control;
    std::string_view label;
    std::string a;
    std::string b;
};
// The settings present on both sides whose stored values differ.
std::vector<Difference> Differences(const std::vector<Setting>& a, const std::vector<Setting>& b);

// What a download of a profile would refuse or change, one sentence each:
// texts the unit cannot store (RefusedTexts), values that the range clamps
// or the byte's width change, a port name's characters with no Windows-1252
// byte, missing keys.
struct Finding {
    enum class Kind { Refused, Changed, Missing };
    Kind kind;
    std::string text;
    std::string_view control;
    std::string_view label;
    // A text field's most characters, a number field's clamp bound; none for
    // the port name.
    std::optional<int> limit;
    // Characters of the file's text; none for a missing key.
    std::optional<int> length;
};
std::vector<Finding> CheckProfile(const Source& profile);
