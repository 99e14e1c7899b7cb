#include "field_rules.h"

#include "number.h"

namespace kv73 {

std::string ClampedText(std::string_view text, int bound)
{
    const auto number = ParseNumber(text);
    if (!number)
        return "0";
    if (*number > bound)
        return std::to_string(bound);
    return std::string(text);
}

std::vector<const MapField*> TooLongTexts(const FormFields& form)
{
    std::vector<const MapField*> fields;
    for (const MapField& field : MemoryMap) {
        if (field.kind == FieldKind::Text && form.Text(field.control).size() > static_cast<std::size_t>(field.width))
            fields.push_back(&field);
    }
    return fields;
}

} // namespace kv73
