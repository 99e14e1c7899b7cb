#include "json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int IndentWidth = 4;
constexpr char Hex[] = "0123456789abcdef";
// The control characters with an escape of their own, and its letter.
constexpr std::string_view Named = "\b\f\n\r\t";
constexpr std::string_view NamedLetters = "bfnrt";
// "e+20": where an exponent is no longer than the zeros it saves, the
// number is written with one.
constexpr int ExponentWidth = 4;

std::string Indent(int level)
{
    return std::string(static_cast<std::size_t>(level * IndentWidth), ' ');
}

// The UTF-8 sequence that starts at `at`, as its code point and length;
// a byte that starts none is 0 and length 1.
std::pair<char32_t, std::size_t> Decode(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0xC2 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 1;
    if (length == 1 || at + length > text.size())
        return {lead < 0x80 ? lead : 0, 1};
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return {0, 1};
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 1};
    return {c, length};
}

} // namespace

JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject::JsonObject(std::initializer_list<Member> members)
{
    for (const Member& member : members)
        (*this)[member.first] = member.second;
}

JsonValue& JsonObject::operator[](const std::string& key)
{
    const auto at = std::lower_bound(members_.begin(), members_.end(), key,
                                     [](const Member& m, const std::string& k) { return m.first < k; });
    if (at != members_.end() && at->first == key)
        return at->second;
    return members_.insert(at, Member{key, JsonValue()})->second;
}

JsonValue::JsonValue(bool value)
    : value_(value)
{
}

JsonValue::JsonValue(int value)
    : value_(std::int64_t{value})
{
}

JsonValue::JsonValue(double value)
    : value_(value)
{
}

JsonValue::JsonValue(std::string value)
    : value_(std::move(value))
{
}

JsonValue::JsonValue(const char* value)
    : value_(std::string(value))
{
}

JsonValue::JsonValue(JsonArray value)
    : value_(std::move(value))
{
}

JsonValue::JsonValue(JsonObject value)
    : value_(std::move(value))
{
}

std::string JsonValue::Indented() const
{
    std::string out;
    Write(out, 0);
    return out + "\n";
}

void JsonValue::Write(std::string& out, int level) const
{
    if (const auto* array = std::get_if<JsonArray>(&value_)) {
        out += "[\n";
        for (std::size_t i = 0; i < array->size(); ++i) {
            out += Indent(level + 1);
            (*array)[i].Write(out, level + 1);
            out += i + 1 < array->size() ? ",\n" : "\n";
        }
        out += Indent(level) + "]";
    } else if (const auto* object = std::get_if<JsonObject>(&value_)) {
        out += "{\n";
        const auto& members = object->Members();
        for (std::size_t i = 0; i < members.size(); ++i) {
            out += Indent(level + 1) + JsonString(members[i].first) + ": ";
            members[i].second.Write(out, level + 1);
            out += i + 1 < members.size() ? ",\n" : "\n";
        }
        out += Indent(level) + "}";
    } else if (const auto* text = std::get_if<std::string>(&value_)) {
        out += JsonString(*text);
    } else if (const auto* number = std::get_if<double>(&value_)) {
        out += JsonNumber(*number);
    } else if (const auto* whole = std::get_if<std::int64_t>(&value_)) {
        out += std::to_string(*whole);
    } else if (const auto* flag = std::get_if<bool>(&value_)) {
        out += *flag ? "true" : "false";
    } else {
        out += "null";
    }
}

// Control characters below 0x20, the quote and the backslash are escaped;
// everything else is kept as UTF-8. A byte that is no UTF-8 becomes U+FFFD.
std::string JsonString(std::string_view utf8)
{
    std::string out = "\"";
    for (std::size_t at = 0; at < utf8.size();) {
        const auto [c, length] = Decode(utf8, at);
        if (c == 0 && (length > 1 || utf8[at] != '\0')) {
            out += "\xEF\xBF\xBD";
        } else if (c == '"' || c == '\\') {
            out += {'\\', static_cast<char>(c)};
        } else if (c < 0x20) {
            const std::size_t named = Named.find(static_cast<char>(c));
            if (named != std::string_view::npos)
                out += {'\\', NamedLetters[named]};
            else
                out += {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xF]};
        } else {
            out.append(utf8.substr(at, length));
        }
        at += length;
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The shortest digits that read back the same, and the decimal point's
    // place after the first of them.
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits(scientific.substr(0, e));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    // Whole numbers that fit 64 bits are written out; others as printf's %g
    // would with as many digits, where the exponent's 4 characters make it
    // no longer.
    const bool whole = std::trunc(value) == value && std::abs(value) < 18446744073709551616.0;
    const bool decimal = whole || (point <= 0 ? 1 - point <= ExponentWidth : point <= count + ExponentWidth);
    std::string out = value < 0 && value != 0 ? "-" : "";
    if (!decimal) {
        out += digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "e" + (exponent < 0 ? "-" : "+");
        const std::string power = std::to_string(std::abs(exponent));
        return out + (power.size() < 2 ? "0" : "") + power;
    }
    if (point <= 0)
        return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    if (point >= count)
        return out + digits + std::string(static_cast<std::size_t>(point - count), '0');
    return out + digits.substr(0, static_cast<std::size_t>(point)) + "."
           + digits.substr(static_cast<std::size_t>(point));
}
