// What a field admits, one rule for every host of the fields: the window's
// edits and the command line's field texts.
#pragma once

#include "form_fields.h"
#include "memory_map.h"

#include <string>
#include <string_view>
#include <vector>

namespace kv73 {

// The text that a byte field's range clamp leaves in its edit: "0" for an
// empty text or one that is no number, the bound's digits for a number above
// the bound, and the text unchanged otherwise ("00" stays "00", "-1" stays).
std::string ClampedText(std::string_view text, int bound);

// The text fields whose text is longer than the field (possible only through
// a profile), in conversion order. A download refuses to start while any is.
std::vector<const MapField*> TooLongTexts(const FormFields& form);

} // namespace kv73
