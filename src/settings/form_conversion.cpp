/*
 * Carries the settings between form and image by walking MemoryMap in both directions, so one
 * table fixes place, width and kind for either way. Texts are copied as bytes, and byte fields go
 * through ParseNumber one way and std::to_string the other. No end mark is written after a text:
 * the 0xFF of the cleared image serves as one.
 */
#include "form_conversion.h"

#include "memory_map.h"
#include "number.h"

#include <algorithm>

namespace kv73 {

void PutText(SettingsImage& image, std::string_view text, int offset)
{
    // A text that would run past the image is dropped whole, not cut.
    if (offset < 0 || static_cast<std::size_t>(offset) + text.size() > image.size())
        return;
    std::copy(text.begin(), text.end(), image.begin() + offset);
}

void PutByte(SettingsImage& image, std::uint8_t value, int offset)
{
    if (offset >= 0 && static_cast<std::size_t>(offset) < image.size())
        image[offset] = value;
}

std::string GetText(const SettingsImage& image, int offset, int width)
{
    if (offset < 0 || width < 0 || static_cast<std::size_t>(offset) + width > image.size())
        return {};
    std::string text;
    for (int i = offset; i < offset + width && image[i] != 0x00 && image[i] != 0xFF; ++i)
        text.push_back(static_cast<char>(image[i]));
    return text;
}

std::uint8_t GetByte(const SettingsImage& image, int offset)
{
    // at() throws std::out_of_range for an offset outside the image; a negative one turns into a
    // huge index.
    return image.at(offset);
}

void FormToImage(const FormFields& form, SettingsImage& image)
{
    for (const MapField& field : MemoryMap) {
        const std::string text = form.Text(field.control);
        if (field.kind == FieldKind::Text) {
            if (text.size() <= static_cast<std::size_t>(field.width))
                PutText(image, text, field.offset);
            continue;
        }
        const auto number = ParseNumber(text);
        if (!number)
            return;
        // Only the low eight bits are kept: 300 would give 44, and -1 gives 0xFF.
        PutByte(image, static_cast<std::uint8_t>(*number & 0xFF), field.offset);
    }
}

void ImageToForm(const SettingsImage& image, FormFields& form)
{
    for (const MapField& field : MemoryMap) {
        if (field.kind == FieldKind::Text)
            form.SetText(field.control, GetText(image, field.offset, field.width));
        else
            form.SetText(field.control, std::to_string(GetByte(image, field.offset)));
    }
}

} // namespace kv73
