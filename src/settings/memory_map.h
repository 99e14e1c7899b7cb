// The unit's memory map: where each of the 53 settings lies, how wide it is,
// which window control holds it and what the window calls it.
#pragma once

#include <array>
#include <string_view>

namespace kv73 {

enum class FieldKind { Text, Byte };

struct MapField {
    int offset;
    int width; // bytes; 1 for every byte field
    FieldKind kind;
    std::string_view control; // object name of the window's edit
    int upperBound;           // byte fields: the range clamp's bound; 0 for texts
    std::string_view label;   // the field's label in the window, for messages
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

} // namespace kv73
