// The number and field conversions and Windows-1252. The first byte picks
// the part; the rest is its input. Invariants:
// - ParseNumber agrees with a reference built on std::from_chars, and
//   ClampedText follows from it ("0", the bound's digits, or the text);
// - FormToImage writes each text that fits at its field's offset and
//   nothing after it, skips a text too long for its field, writes the low 8
//   bits of each byte field's number and stops at the first byte field that
//   holds no number, and touches no byte outside the fields;
// - ImageToForm reads each text up to its first 0x00 or 0xFF within its
//   width and each byte as its decimal number through the field's clamp,
//   and what it reads converts back to the same image and the same fields;
// - Windows-1252 to UTF-8 and back gives the same bytes; UTF-8 to
//   Windows-1252 agrees with a decoder of well-formed UTF-8 written here, a
//   "?" for each character without a byte and for each byte of a malformed
//   sequence; a character's byte maps back to that character.

#include "fuzz_support.h"
#include "raw_form.h"

#include "field_rules.h"
#include "field_texts.h"
#include "form_conversion.h"
#include "memory_map.h"
#include "number.h"
#include "settings_image.h"
#include "windows1252.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace kv73;

namespace {

// Optional spaces, an optional sign, decimal digits or hexadecimal ones
// after "$", "x" or "0x", nothing more, and within 32 signed bits.
std::optional<std::int64_t> ReferenceNumber(std::string_view s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    s.remove_prefix(first);
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    } else if (!s.empty() && (s[0] == '$' || s[0] == 'x' || s[0] == 'X')) {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu))
        return std::nullopt;
    return negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
}

std::string ReferenceClamp(const std::string& text, int bound)
{
    const std::optional<std::int64_t> number = ReferenceNumber(text);
    if (!number)
        return "0";
    return *number > bound ? std::to_string(bound) : text;
}

void CheckNumbers(const std::string& text)
{
    const std::optional<std::int32_t> parsed = ParseNumber(text);
    const std::optional<std::int64_t> expected = ReferenceNumber(text);
    FUZZ_CHECK_DETAIL(parsed.has_value() == expected.has_value(), fuzz::Hex(text));
    if (parsed)
        FUZZ_CHECK_DETAIL(*parsed == *expected, fuzz::Hex(text));
    for (const int bound : {HourBound, MinuteBound, IntervalBound}) {
        const std::string clamped = ClampedText(text, bound);
        FUZZ_CHECK_DETAIL(clamped == ReferenceClamp(text, bound), fuzz::Hex(text));
        FUZZ_CHECK(ClampedText(clamped, bound) == clamped);
    }
}

std::string ReferenceText(const SettingsImage& image, const MapField& field)
{
    std::string text;
    for (int i = field.offset; i < field.offset + field.width && image[i] != 0x00 && image[i] != 0xFF; ++i)
        text += static_cast<char>(image[i]);
    return text;
}

std::string ReferenceFieldText(const SettingsImage& image, const MapField& field)
{
    if (field.kind == FieldKind::Text)
        return ReferenceText(image, field);
    return ReferenceClamp(std::to_string(image[field.offset]), field.upperBound);
}

// ImageToForm, checked field by field; then the fields back into a cleared
// image and out again.
void CheckReadBack(const SettingsImage& image)
{
    FieldTexts form;
    ImageToForm(image, form);
    for (const MapField& field : MemoryMap)
        FUZZ_CHECK_DETAIL(form.Text(field.control) == ReferenceFieldText(image, field), std::string(field.control));

    SettingsImage again;
    ClearImage(again);
    FormToImage(form, again);
    SettingsImage expected;
    ClearImage(expected);
    for (const MapField& field : MemoryMap) {
        const std::string text = form.Text(field.control);
        if (field.kind == FieldKind::Text)
            std::copy(text.begin(), text.end(), expected.begin() + field.offset);
        else
            expected[field.offset] = static_cast<std::uint8_t>(std::stoi(text));
    }
    FUZZ_CHECK(again == expected);
    FieldTexts back;
    ImageToForm(again, back);
    for (const MapField& field : MemoryMap)
        FUZZ_CHECK_DETAIL(back.Text(field.control) == form.Text(field.control), std::string(field.control));
}

void CheckFormToImage(fuzz::Input& input)
{
    fuzz::RawForm form;
    for (const MapField& field : MemoryMap) {
        if (field.kind == FieldKind::Byte && input.U8() < 0xC0)
            form.SetText(field.control, std::to_string(static_cast<std::int16_t>(input.U16())));
        else
            form.SetText(field.control, input.Text(field.kind == FieldKind::Text ? field.width + 4 : 12));
    }
    const std::uint8_t seed = input.U8();
    SettingsImage image;
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = seed == 0 ? 0xFF : static_cast<std::uint8_t>((i * 167 + seed) >> 3);
    SettingsImage expected = image;
    FormToImage(form, image);

    for (const MapField& field : MemoryMap) {
        const std::string text = form.Text(field.control);
        if (field.kind == FieldKind::Text) {
            if (text.size() <= static_cast<std::size_t>(field.width))
                std::copy(text.begin(), text.end(), expected.begin() + field.offset);
            continue;
        }
        const std::optional<std::int64_t> number = ReferenceNumber(text);
        if (!number)
            break;
        expected[field.offset] = static_cast<std::uint8_t>(*number & 0xFF);
    }
    for (std::size_t i = 0; i < image.size(); ++i)
        FUZZ_CHECK_DETAIL(image[i] == expected[i], "image byte " + std::to_string(i));
    CheckReadBack(image);
}

void CheckImageToForm(fuzz::Input& input)
{
    const std::string bytes = input.Rest();
    SettingsImage image;
    ClearImage(image);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), image.size())),
              image.begin());
    CheckReadBack(image);
}

// The byte of every character that has one, from the forward table.
std::map<char32_t, std::uint8_t> Inverse()
{
    std::map<char32_t, std::uint8_t> inverse;
    for (int b = 0; b < 256; ++b) {
        const char32_t c = Cp1252ToUnicode(static_cast<std::uint8_t>(b));
        FUZZ_CHECK(b < 0x80 || b >= 0xA0 || c >= 0x80);
        FUZZ_CHECK((b >= 0x80 && b < 0xA0) || c == static_cast<char32_t>(b));
        FUZZ_CHECK(inverse.emplace(c, static_cast<std::uint8_t>(b)).second);
    }
    return inverse;
}

// The length of the well-formed UTF-8 sequence at the front of s, or 0: the
// table of well-formed byte sequences, lead byte by lead byte.
std::size_t WellFormed(std::string_view s)
{
    const auto at = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const auto in = [&](std::size_t i, std::uint8_t low, std::uint8_t high) {
        return i < s.size() && at(i) >= low && at(i) <= high;
    };
    const std::uint8_t lead = at(0);
    if (lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return in(1, 0x80, 0xBF) ? 2 : 0;
    if (lead == 0xE0)
        return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xED)
        return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (lead == 0xF0)
        return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (lead >= 0xF1 && lead <= 0xF3)
        return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (lead == 0xF4)
        return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

char32_t Decode(std::string_view s, std::size_t length)
{
    static constexpr std::uint8_t leadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t c = static_cast<std::uint8_t>(s[0]) & leadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        c = c << 6 | (static_cast<std::uint8_t>(s[i]) & 0x3F);
    return c;
}

void CheckWindows1252(fuzz::Input& input)
{
    static const std::map<char32_t, std::uint8_t> inverse = Inverse();
    const std::string bytes = input.Rest();

    // Every byte survives UTF-8 and back, one character each.
    const std::string utf8 = Cp1252ToUtf8(bytes);
    int lost = -1;
    FUZZ_CHECK(Utf8ToCp1252(utf8, &lost) == bytes && lost == 0);
    std::string_view rest = utf8;
    for (const char b : bytes) {
        const std::size_t length = rest.empty() ? 0 : WellFormed(rest);
        FUZZ_CHECK(length > 0);
        FUZZ_CHECK(Decode(rest, length) == Cp1252ToUnicode(static_cast<std::uint8_t>(b)));
        rest.remove_prefix(length);
    }
    FUZZ_CHECK(rest.empty());

    // The input as UTF-8.
    std::string expected;
    int expectedLost = 0;
    for (std::string_view s = bytes; !s.empty();) {
        const std::size_t length = WellFormed(s);
        const auto it = length > 0 ? inverse.find(Decode(s, length)) : inverse.end();
        expected += it != inverse.end() ? static_cast<char>(it->second) : '?';
        expectedLost += it != inverse.end() ? 0 : 1;
        s.remove_prefix(length > 0 ? length : 1);
    }
    FUZZ_CHECK_DETAIL(Utf8ToCp1252(bytes, &lost) == expected, fuzz::Hex(bytes));
    FUZZ_CHECK(lost == expectedLost);
    FUZZ_CHECK(Utf8ToCp1252(bytes) == expected);

    // Characters three bytes at a time.
    for (std::size_t i = 0; i + 3 <= bytes.size(); i += 3) {
        const char32_t c = static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i])) << 16
                           | static_cast<char32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8
                           | static_cast<std::uint8_t>(bytes[i + 2]);
        const std::optional<std::uint8_t> b = UnicodeToCp1252(c);
        const auto it = inverse.find(c);
        FUZZ_CHECK(b.has_value() == (it != inverse.end()));
        if (b)
            FUZZ_CHECK(*b == it->second && Cp1252ToUnicode(*b) == c);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    switch (input.U8() % 4) {
    case 0: {
        const std::string text = input.Rest();
        CheckNumbers(text);
        break;
    }
    case 1:
        CheckFormToImage(input);
        break;
    case 2:
        CheckImageToForm(input);
        break;
    default:
        CheckWindows1252(input);
        break;
    }
    return 0;
}
