/*
 * Limits what enters an edit control in two independent ways, by a check on each typed key and by
 * FittingPaste, which works out the room left, takes the first line from PastedLine and shortens
 * it to fit.
 */
#include "edit_rules.h"

#include <algorithm>

namespace {

bool IsLineBreak(wchar_t c)
{
    return c == L'\n' || c == L'\r' || c == 0x2028 || c == 0x2029;
}

// C0, DEL and C1: the characters that stand for no glyph.
bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

} // namespace

bool edt_key1KeyPress(wchar_t key, std::wstring_view text)
{
    if (key == L'\b' || (key >= L'0' && key <= L'9'))
        return true;
    return key == L'+' && text.empty();
}

std::wstring PastedLine(std::wstring_view text)
{
    std::wstring line;
    for (const wchar_t c : text) {
        if (IsLineBreak(c))
            break;
        if (!IsControl(c))
            line += c;
    }
    return line;
}

std::wstring FittingPaste(std::wstring_view clip, std::size_t length, std::size_t selected, std::size_t limit)
{
    // With length 8, selected 3 and limit 10, kept is 5 and room is 5; std::min and the test
    // against limit keep these unsigned subtractions from wrapping round.
    const std::size_t kept = length - std::min(selected, length);
    const std::size_t room = limit > kept ? limit - kept : 0;
    std::wstring line = PastedLine(clip);
    if (line.size() > room) {
        line.resize(room);
        // Half a character would go in as a lone surrogate.
        if (!line.empty() && IsHighSurrogate(line.back()))
            line.pop_back();
    }
    return line;
}
