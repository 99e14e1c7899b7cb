// What the window's edits let in, as wide text: the key filter of the number
// edits (edt_key1KeyPress) and the rules for text that arrives without typing
// (a paste), which keep a pasted text to one line that fits the edit's limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Digits and backspace pass; "+" passes only into an empty text, wherever
// the caret stands; every other character is swallowed.
bool edt_key1KeyPress(wchar_t key, std::wstring_view text);

// `text` up to its first line break, without the control characters (tab
// and the like) that stand in that part.
std::wstring PastedLine(std::wstring_view text);

// What a paste inserts into an edit of `length` characters, `selected` of
// them selected and replaced, that takes at most `limit`: the pasted line, cut
// to the room left. Into a text already longer than the limit nothing goes.
std::wstring FittingPaste(std::wstring_view clip, std::size_t length, std::size_t selected, std::size_t limit);
