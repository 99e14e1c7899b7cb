// Conversion between the window's 53 setting edits and the settings image.
#pragma once

#include "form_fields.h"
#include "settings_image.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kv73 {

// Writes the text's bytes from offset on; nothing after them is touched.
void PutText(SettingsImage& image, std::string_view text, int offset);
void PutByte(SettingsImage& image, std::uint8_t value, int offset);
// The text from offset up to the first 0x00 or 0xFF, at most width bytes.
// Empty when the range lies outside the image.
std::string GetText(const SettingsImage& image, int offset, int width);
std::uint8_t GetByte(const SettingsImage& image, int offset);

// Writes every field into an image that the caller has cleared. A text longer
// than its field (see RefusedTexts) is skipped whole and leaves the field as
// it was. A byte
// field that holds no number ends the conversion there.
void FormToImage(const FormFields& form, SettingsImage& image);
// Sets every edit from the image; byte fields as plain decimal numbers.
void ImageToForm(const SettingsImage& image, FormFields& form);

} // namespace kv73
