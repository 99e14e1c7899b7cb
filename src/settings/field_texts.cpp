/*
 * Keeps the texts in one map and the characters they lost in another, both searched by control
 * name.
 */
#include "field_texts.h"

#include "field_rules.h"
#include "memory_map.h"

namespace kv73 {

std::string FieldTexts::Text(std::string_view control) const
{
    const auto it = texts_.find(control);
    return it != texts_.end() ? it->second : std::string();
}

void FieldTexts::SetText(std::string_view control, const std::string& text)
{
    const MapField* field = FindField(control);
    // A control without a row in MemoryMap, such as the port box, is stored as given.
    const bool clamped = field && field->kind == FieldKind::Byte;
    texts_[std::string(control)] = clamped ? ClampedText(text, field->upperBound) : text;
    // A mark belongs to one text, so MarkLost has to come after SetText, which erases it here.
    if (const auto it = lost_.find(control); it != lost_.end())
        lost_.erase(it);
}

std::optional<char32_t> FieldTexts::LostCharacter(std::string_view control) const
{
    const auto it = lost_.find(control);
    return it != lost_.end() ? std::optional<char32_t>(it->second) : std::nullopt;
}

void FieldTexts::MarkLost(std::string_view control, char32_t character)
{
    lost_[std::string(control)] = character;
}

} // namespace kv73
