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

// Whether the unit stores the character in a text and gives it back: it has
// a Windows-1252 byte, that byte is not 0xFF ("ÿ", where the unit's texts
// end), and it is no control character (see IsControl). "€" (0x80) is one.
bool IsStorable(char32_t character);

// A text field whose text a download cannot write as it stands: longer than
// the field (possible only through a profile), which the conversion would
// leave out, or holding a character the unit cannot store.
struct RefusedText {
    enum class Reason { TooLong, Unstorable };
    const MapField* field;
    Reason reason;
    char32_t character = 0; // Unstorable: the first such character
};

// Every text field a download refuses, once each, in conversion order; a
// field that is too long is named for its length. A download refuses to
// start while any is.
std::vector<RefusedText> RefusedTexts(const FormFields& form);

} // namespace kv73
