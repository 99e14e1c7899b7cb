// The window's modal boxes and dialogs. Each runs its own event loop, so
// timers and received chunks go on being handled while it waits.
// - The information box: caption MessageCaption, the text, one OK button
//   and no icon.
// - The unsaved-edits question: DiscardQuestion with the buttons
//   DiscardButton and "Cancel", Cancel the default and the answer to Escape
//   and to the close button.
// - The profile dialogs: the one file type, and a name typed without an
//   extension gets ".sf".
#pragma once

#include "window_view.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// The question's Discard button.
inline constexpr int DiscardId = 100;

void ShowInformationBox(HWND owner, std::u16string_view text);

// True when the user chose Discard.
bool AskDiscardBox(HWND owner);

// Runs a profile dialog opened at `startFile` (UTF-8; empty the first time,
// when it opens where Windows offers): the chosen file's full path in UTF-8,
// or nothing when the user cancelled. The open dialog takes a name that does
// not exist, and the save dialog asks nothing before an existing file is
// chosen.
std::optional<std::string> RunProfileDialog(HWND owner, kv73::ProfileDialog dialog, const std::string& startFile);
