// Access to the window's edits by object name. The window model implements
// it; headless hosts and tests use FieldTexts. Texts are bytes, one byte per
// character (Windows-1252); the window converts at its edge.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

// The port box: not a setting of the unit, but one of the profile's fields.
inline constexpr std::string_view PortControl = "cbox_com";
inline constexpr std::string_view PortLabel = "Com Port";

class FormFields {
public:
    virtual ~FormFields() = default;
    virtual std::string Text(std::string_view control) const = 0;
    // A character with no Windows-1252 byte stands in Text as "?"; this is
    // the first such character of the control's text, so that a check can
    // tell it from a "?" and name it. Empty when the text has none.
    virtual std::optional<char32_t> LostCharacter(std::string_view control) const
    {
        (void)control;
        return std::nullopt;
    }
    // Runs the edit's change handler (a range clamp) before it returns
    // whenever the text differs from the one it held.
    virtual void SetText(std::string_view control, const std::string& text) = 0;
    // The port box's text in UTF-8, as a port is opened by it; a text that
    // holds characters with no Windows-1252 byte keeps them here.
    virtual std::string PortName() const;
};

} // namespace kv73
