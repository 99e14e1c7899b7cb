// What the window's edits let in, one rule for both windows, on UTF-16 text
// as the windows hold it: the key filter of the number edits
// (edt_key1KeyPress), and the fitting of text that arrives without typing
// (a paste, a drop, an input method's commit) into an edit's limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kv73 {

// The phone, password, time and interval edits: every setting but the SMS
// texts. The port box is none.
bool IsNumberField(std::string_view control);

// Digits and backspace pass; "+" passes only into an empty text, wherever
// the caret stands; every other character is swallowed. `text` is the edit's
// text before the character goes in.
bool edt_key1KeyPress(char16_t key, std::u16string_view text);

// `text` up to its first line break, without the control characters (C0,
// DEL, C1: tab, NUL and the like) that stand in that part.
std::u16string PastedLine(std::u16string_view text);

// How many UTF-16 units may still go into a text of `length` units that
// takes at most `limit`, `selected` of them being replaced: none into a text
// already longer than the limit.
std::size_t Room(std::size_t length, std::size_t selected, std::size_t limit);

// What a paste of `clip` inserts into such a text: the pasted line, cut to
// the room left, never between the two halves of a surrogate pair.
std::u16string FittingPaste(std::u16string_view clip, std::size_t length, std::size_t selected, std::size_t limit);

} // namespace kv73
