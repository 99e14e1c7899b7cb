// The guards of one of the window's edits, installed by subclassing it: the
// key filter on the number edits, the paste rules on every edit (and on the
// port box's edit), and a one-pixel frame in the skin's colours.
//
// The edit's own limit (EM_SETLIMITTEXT) bounds typing only; a text set by
// the program (WM_SETTEXT) goes in whole, however long.
#pragma once

#include <windows.h>

void InstallEditGuards(HWND edit, bool keyFilter, bool skinFrame);

// Pastes the clipboard's text into `edit` as the paste rules say.
void PasteFitting(HWND edit);
