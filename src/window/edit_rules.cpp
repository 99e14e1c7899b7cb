/*
 * These functions work on the text and lengths they are given and keep nothing between calls.
 * FittingPaste joins two of the others: Room says how much still fits, PastedLine cleans the
 * incoming text, and the result is cut to that room.
 */
#include "edit_rules.h"

#include "memory_map.h"

#include <algorithm>

namespace kv73 {

namespace {

constexpr char16_t Backspace = 0x08;

bool IsLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029;
}

bool IsControlUnit(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c < 0xDC00;
}

} // namespace

bool IsNumberField(std::string_view control)
{
    const MapField* field = FindField(control);
    // A control that FindField does not know is no number field.
    return field && field->width != SmsWidth;
}

bool edt_key1KeyPress(char16_t key, std::u16string_view text)
{
    if (key == Backspace || (key >= u'0' && key <= u'9'))
        return true;
    return key == u'+' && text.empty();
}

std::u16string PastedLine(std::u16string_view text)
{
    std::u16string line;
    for (const char16_t c : text) {
        if (IsLineBreak(c))
            break;
        if (!IsControlUnit(c))
            line += c;
    }
    return line;
}

std::size_t Room(std::size_t length, std::size_t selected, std::size_t limit)
{
    // A selection longer than the text counts as the whole text, so the unsigned subtraction
    // cannot wrap. With length 10, 4 selected and limit 12, 6 units are kept and 6 more fit.
    const std::size_t kept = length - std::min(selected, length);
    return limit > kept ? limit - kept : 0;
}

std::u16string FittingPaste(std::u16string_view clip, std::size_t length, std::size_t selected, std::size_t limit)
{
    const std::size_t room = Room(length, selected, limit);
    std::u16string line = PastedLine(clip);
    if (line.size() > room) {
        line.resize(room);
        if (!line.empty() && IsHighSurrogate(line.back()))
            line.pop_back();
    }
    return line;
}

} // namespace kv73
