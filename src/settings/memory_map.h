// The unit's memory map: where each of the 53 settings lies, how wide it is,
// which window control holds it and what the window calls it.
#pragma once

#include <array>
#include <string_view>

namespace kv73 {

enum class FieldKind { Text, Byte };

// One piece of a field's label: the text of a label control of the window,
// or one of its blank-separated words (counted from 0).
struct LabelPart {
    std::string_view control;
    int word = -1; // -1: the whole text
};

struct MapField {
    int offset;
    int width; // bytes; 1 for every byte field
    FieldKind kind;
    std::string_view control; // object name of the window's edit
    int upperBound;           // byte fields: the range clamp's bound; 0 for texts
    // The labels that name the field in the window: its own, or for a time
    // its row's and its column's.
    std::array<LabelPart, 3> labelParts;
};

inline constexpr int PasswordWidth = 4;
inline constexpr int PhoneWidth = 20;
inline constexpr int SmsWidth = 64;
inline constexpr int HourBound = 24;
inline constexpr int MinuteBound = 59;
inline constexpr int IntervalBound = 240;

// In the order in which the fields are converted: the twelve phone numbers,
// the fifteen SMS texts, the password, then the byte fields by offset.
extern const std::array<MapField, 53> MemoryMap;

// The row of a control, or nullptr.
const MapField* FindField(std::string_view control);

// What a field is called for a person, in messages, `show` and `verify`: its
// label parts as the window shows them, each without its surrounding blanks
// and closing colon, joined by a blank; in Windows-1252, like every text of
// the core. "1. Livstegns sone:  " names edt_wdt1 "1. Livstegns sone"; the
// hour of the first detector's start is "1. Livstegnsdetektor Start tid time".
std::string_view FieldLabel(const MapField& field);

} // namespace kv73
