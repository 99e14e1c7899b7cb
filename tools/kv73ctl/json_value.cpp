/*
 * Holds JSON values and writes them as indented text. JsonObject puts each new member in its
 * sorted place, so the output does not depend on the order in which members were set, and its
 * binary search relies on that order. Indented starts Write, which calls itself for the values
 * inside arrays and objects and leaves strings to JsonString and doubles to JsonNumber.
 */
#include "json_value.h"

#include "windows1252.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int IndentWidth = 4;
constexpr char Hex[] = "0123456789abcdef";
// The control characters with an escape of their own, and its letter.
constexpr std::string_view Named = "\b\f\n\r\t";
// Each letter stands at the index of its character in Named, so both must keep the same order and
// length.
constexpr std::string_view NamedLetters = "bfnrt";
// "e+20": where an exponent is no longer than the zeros it saves, the
// number is written with one.
constexpr int ExponentWidth = 4;

std::string Indent(int level)
{
    return std::string(static_cast<std::size_t>(level * IndentWidth), ' ');
}

} // namespace

// Defaulted here because JsonValue, which the members hold, is still incomplete where the header
// defines JsonObject.
JsonObject::JsonObject() = default;
JsonObject::JsonObject(const JsonObject& other) = default;
JsonObject::JsonObject(JsonObject&& other) noexcept = default;
JsonObject& JsonObject::operator=(const JsonObject& other) = default;
JsonObject& JsonObject::operator=(JsonObject&& other) noexcept = default;
JsonObject::~JsonObject() = default;

JsonObject::JsonObject(std::initializer_list<Member> members)
{
    // A key given twice ends with its last value.
    for (const Member& member : members)
        (*this)[member.first] = member.second;
}

JsonValue& JsonObject::operator[](const std::string& key)
{
    // Keys compare by their bytes, so "Z" comes before "a".
    const auto at = std::lower_bound(members_.begin(), members_.end(), key,
                                     [](const Member& m, const std::string& k) { return m.first < k; });
    if (at != members_.end() && at->first == key)
        return at->second;
    // The place lower_bound found is where the key belongs, so inserting there keeps the order. It
    // can move other members, which ends references from earlier calls.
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

// Without this overload a string literal would become a bool, a conversion C++ prefers to building
// a std::string. The pointer must not be null.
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

// The caller has already written what stands before the value, an indent or a key, so only inner
// lines and the closing bracket are indented here.
void JsonValue::Write(std::string& out, int level) const
{
    if (const auto* array = std::get_if<JsonArray>(&value_)) {
        // An empty array still takes two lines, the brackets with a line end between them.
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
    const std::u16string text = kv73::Utf8ToUtf16(utf8);
    std::string out = "\"";
    std::u16string kept; // characters beyond ASCII, written out together
    for (const char16_t c : text) {
        // Both halves of a surrogate pair are above 0x80, so they gather in `kept` and are
        // converted together. Any ASCII character first writes out what was kept, which preserves
        // the order.
        if (c >= 0x80) {
            kept += c;
            continue;
        }
        out += kv73::Utf16ToUtf8(kept);
        kept.clear();
        if (c == u'"' || c == u'\\') {
            out += {'\\', static_cast<char>(c)};
        } else if (c < 0x20) {
            const std::size_t named = Named.find(static_cast<char>(c));
            if (named != std::string_view::npos)
                out += {'\\', NamedLetters[named]};
            else
                out += {'\\', 'u', '0', '0', Hex[c >> 4], Hex[c & 0xF]};
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + kv73::Utf16ToUtf8(kept) + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    // The shortest digits that read back the same, and the decimal point's
    // place after the first of them.
    char buffer[32];
    // Taking the absolute value keeps the sign out of the digits. The longest result, 17 digits
    // with a point and "e-308", fits the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::abs(value), std::chars_format::scientific).ptr;
    const std::string_view scientific(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = scientific.find('e');
    std::string digits(scientific.substr(0, e));
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
    // 1234.5 is "1.2345e+03": digits "12345", exponent 3, point 4, and so "1234" + "." + "5" at
    // the end.
    const int point = exponent + 1; // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    // Whole numbers that fit 64 bits are written out; others as printf's %g
    // would with as many digits, where the exponent's 4 characters make it
    // no longer.
    const bool whole = std::trunc(value) == value && std::abs(value) < 18446744073709551616.0;
    // 0.0001 has point -3, and 1 + 3 is within 4, so it is written out; 0.00001 has point -4 and
    // becomes "1e-05". 1e20 is past 2^64 with point 21 against 1 + 4, and becomes "1e+20".
    const bool decimal = whole || (point <= 0 ? 1 - point <= ExponentWidth : point <= count + ExponentWidth);
    std::string out = value < 0 && value != 0 ? "-" : "";
    if (!decimal) {
        out += digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "") + "e" + (exponent < 0 ? "-" : "+");
        const std::string power = std::to_string(std::abs(exponent));
        // The exponent has at least two digits, as printf writes it.
        return out + (power.size() < 2 ? "0" : "") + power;
    }
    if (point <= 0)
        return out + "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    // Zeros fill the places after the last digit: 1500 has digits "15" and point 4.
    if (point >= count)
        return out + digits + std::string(static_cast<std::size_t>(point - count), '0');
    return out + digits.substr(0, static_cast<std::size_t>(point)) + "."
           + digits.substr(static_cast<std::size_t>(point));
}
