// The text helpers of output.h, which need no system.
#include "output.h"

#include "windows1252.h"

#include <algorithm>

namespace {

constexpr char Hex[] = "0123456789ABCDEF";

bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The code point that starts at `at` and its length in bytes; a byte that
// starts no UTF-8 sequence is U+FFFD, as Qt reads it.
std::pair<char32_t, std::size_t> CodePoint(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {lead, 1};
    const std::size_t length = lead >= 0xC2 && lead < 0xE0   ? 2
                               : lead >= 0xE0 && lead < 0xF0 ? 3
                               : lead >= 0xF0 && lead < 0xF5 ? 4
                                                             : 1;
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (at + i >= text.size() || (static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return {0xFFFD, 1};
        c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    }
    return {length == 1 ? 0xFFFD : c, length};
}

std::size_t Units(char32_t c)
{
    return c >= 0x10000 ? 2 : 1;
}

} // namespace

std::string Text(std::string_view cp1252)
{
    return kv73::Cp1252ToUtf8(cp1252);
}

std::string Visible(std::string_view utf8)
{
    std::string shown;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, length] = CodePoint(utf8, at);
        if (IsControl(c))
            shown += {'\\', 'x', Hex[c >> 4], Hex[c & 0xF]};
        else
            shown.append(utf8.substr(at, length));
        at += length;
    }
    return shown;
}

std::size_t Width(std::string_view utf8)
{
    std::size_t width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, length] = CodePoint(utf8, at);
        width += Units(c);
        at += length;
    }
    return width;
}

std::string Left(std::string_view utf8, std::size_t width)
{
    std::size_t at = 0;
    for (std::size_t taken = 0; at < utf8.size();) {
        const auto [c, length] = CodePoint(utf8, at);
        if ((taken += Units(c)) > width)
            break;
        at += length;
    }
    return std::string(utf8.substr(0, at));
}

std::string Padded(std::string_view utf8, std::size_t width)
{
    const std::size_t has = Width(utf8);
    return std::string(utf8) + std::string(has < width ? width - has : 0, ' ');
}

std::string Table(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::vector<std::string>> shown;
    std::vector<std::size_t> widths;
    for (const auto& row : rows) {
        shown.emplace_back();
        widths.resize(std::max(widths.size(), row.size()));
        for (std::size_t c = 0; c < row.size(); ++c) {
            shown.back().push_back(Visible(row[c]));
            widths[c] = std::max(widths[c], Width(shown.back().back()));
        }
    }
    std::string out;
    for (const auto& row : shown) {
        for (std::size_t c = 0; c < row.size(); ++c)
            out += c + 1 < row.size() ? Padded(row[c], widths[c] + 2) : row[c];
        out += "\n";
    }
    return out;
}
