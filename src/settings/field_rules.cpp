/*
 * Decides what a field's text may be, in two separate ways: a byte field's text is brought under
 * its bound, while a text field's is only judged and never changed. The judging walks MemoryMap,
 * tests the length first and then each character.
 */
#include "field_rules.h"

#include "blank.h"
#include "number.h"
#include "windows1252.h"

#include <optional>

namespace kv73 {

namespace {

constexpr std::uint8_t EndOfText = 0xFF;

// The first character of the control's text that the unit cannot store. One
// that became "?" on its way to bytes is seen through LostCharacter.
std::optional<char32_t> FirstUnstorable(const FormFields& form, std::string_view control)
{
    // Asked first: the lost character stands in the text as "?", which is storable and would pass
    // the loop below.
    if (const std::optional<char32_t> lost = form.LostCharacter(control))
        return lost;
    for (const char b : form.Text(control)) {
        const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(b));
        if (!IsStorable(c))
            return c;
    }
    return std::nullopt;
}

} // namespace

std::string ClampedText(std::string_view text, int bound)
{
    const auto number = ParseNumber(text);
    if (!number)
        return "0";
    // The value counts, not the digits: with bound 24, "0x20" (32) becomes "24" and "0x10" (16)
    // stays as typed.
    if (*number > bound)
        return std::to_string(bound);
    return std::string(text);
}

bool IsStorable(char32_t character)
{
    const std::optional<std::uint8_t> byte = UnicodeToCp1252(character);
    // IsControl needs the character, not its byte: "€" passes as U+20AC, though 0x80 itself lies
    // in the C1 range.
    return byte && *byte != EndOfText && !IsControl(character);
}

std::vector<RefusedText> RefusedTexts(const FormFields& form)
{
    std::vector<RefusedText> refused;
    for (const MapField& field : MemoryMap) {
        if (field.kind != FieldKind::Text)
            continue;
        if (form.Text(field.control).size() > static_cast<std::size_t>(field.width))
            refused.push_back({&field, RefusedText::Reason::TooLong});
        else if (const std::optional<char32_t> c = FirstUnstorable(form, field.control))
            refused.push_back({&field, RefusedText::Reason::Unstorable, *c});
    }
    return refused;
}

} // namespace kv73
