// The texts both windows show beside the fields, spelled once. UTF-16, as
// the windows hold their texts.
#pragma once

#include "failure.h"

#include <string>
#include <string_view>

namespace kv73 {

// The caption of every message box and question.
inline constexpr std::u16string_view MessageCaption = u"Information";

// The profile dialogs' one file type: its name, its pattern, and the
// extension a name typed without one gets.
inline constexpr std::u16string_view ProfileFilterName = u"Settings file(*.sf)";
inline constexpr std::u16string_view ProfilePattern = u"*.sf";
inline constexpr std::u16string_view ProfileSuffix = u"sf";

// The question before unsaved edits are lost, and its button beside "Cancel".
inline constexpr std::u16string_view DiscardQuestion =
    u"The settings have changes that are not saved or written to the unit. Discard them?";
inline constexpr std::u16string_view DiscardButton = u"Discard";

// "The profile could not be saved to /home/kari/mor.sf: Permission denied."
std::u16string SaveFailedText(std::u16string_view file, std::u16string_view reason);

// The message panel's tooltip after a transfer that the journal keeps: where
// it was recorded, or why it was not. UTF-8.
std::string RecordedText(const std::string& file);
std::string NotRecordedText(const Failure& failure);

} // namespace kv73
