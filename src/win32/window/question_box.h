// The question asked before unsaved edits are lost: a modal box captioned
// "Information" with the buttons `discard` and "Cancel", Cancel the default
// and the answer to Escape and to the close button.
#pragma once

#include <windows.h>

#include <string>

inline constexpr int DiscardId = 100;

// True when the user chose Discard.
bool AskDiscard(HWND owner, const std::wstring& question, const std::wstring& discard);
