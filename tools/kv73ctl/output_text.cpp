// The text helpers of output.h, which need no system.
#include "output.h"

#include "windows1252.h"

#include <algorithm>

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

// Covers the C0 controls, DEL and the C1 controls. No value it accepts exceeds 0x9F, so two hex
// digits are enough to write one in Visible.
bool IsControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::string Text(std::string_view cp1252)
{
    return kv73::Cp1252ToUtf8(cp1252);
}

// Texts are measured and cut in UTF-16 units, as the tables always were.
std::string Visible(std::string_view utf8)
{
    const std::u16string text = kv73::Utf8ToUtf16(utf8);
    if (std::none_of(text.begin(), text.end(), IsControl))
        return kv73::Utf16ToUtf8(text);
    std::u16string shown;
    for (const char16_t c : text) {
        // ESC, 0x1B, splits into 1 and 11 and becomes the four characters \x1B, which no longer
        // act on a terminal.
        if (IsControl(c))
            shown += {u'\\', u'x', static_cast<char16_t>(Hex[c >> 4]), static_cast<char16_t>(Hex[c & 0xF])};
        else
            shown += c;
    }
    return kv73::Utf16ToUtf8(shown);
}

std::size_t Width(std::string_view utf8)
{
    return kv73::Utf8ToUtf16(utf8).size();
}

std::string Left(std::string_view utf8, std::size_t width)
{
    return kv73::Utf16ToUtf8(kv73::Utf8ToUtf16(utf8).substr(0, width));
}

std::string Padded(std::string_view utf8, std::size_t width)
{
    // A text as wide as asked, or wider, comes back whole; testing first keeps the unsigned
    // subtraction from wrapping round.
    const std::size_t has = Width(utf8);
    return std::string(utf8) + std::string(has < width ? width - has : 0, ' ');
}

std::string Table(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::vector<std::string>> shown;
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        shown.emplace_back();
        // Rows may differ in length: the widths grow to the longest row so far, and a new column
        // starts at 0.
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            shown.back().push_back(Visible(row[c]));
            widths[c] = std::max(widths[c], Width(shown.back().back()));
        }
    }
    std::string out;
    for (const auto& row : shown) {
        // The last cell of a row gets no padding, so a line has no added spaces at its end.
        for (std::size_t c = 0; c < row.size(); ++c)
            out += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        out += "\n";
    }
    return out;
}
