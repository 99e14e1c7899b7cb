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
    const bool clamped = field && field->kind == FieldKind::Byte;
    texts_[std::string(control)] = clamped ? ClampedText(text, field->upperBound) : text;
}

} // namespace kv73
