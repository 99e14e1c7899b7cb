// The window's fields without a window: the 53 setting texts and the port
// name, by control name. A byte field's text passes its range clamp on every
// set, as the window's edit would leave it.
#pragma once

#include "form_fields.h"

#include <map>
#include <string>
#include <string_view>

namespace kv73 {

class FieldTexts : public FormFields {
public:
    // Empty for a control that was never set.
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    std::optional<char32_t> LostCharacter(std::string_view control) const override;
    // Marks `character` as the first one that the control's text lost on its
    // way to bytes (a profile's UTF-8 value read as "?"), until the text is
    // next set.
    void MarkLost(std::string_view control, char32_t character);

protected:
    std::map<std::string, std::string, std::less<>> texts_;
    std::map<std::string, char32_t, std::less<>> lost_;
};

} // namespace kv73
