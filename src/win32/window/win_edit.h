// An edit of the window (or the port box's edit) as a view of its field in
// the window model, by subclassing it. What may go in is the model's to say:
// - a typed character (WM_CHAR) goes in when the model's key filter lets it
//   pass and typing has room for it; a surrogate pair goes in whole or not
//   at all; the number edits take no input method, whose text would go in
//   unseen;
// - a paste (WM_PASTE, which the context menu sends, Ctrl+V, Shift+Insert)
//   inserts what the model fits of the clipboard's text.
// The change that follows (EN_CHANGE) is the window's to tell the model.
//
// A framed edit (one of the table's) also has a one-pixel frame in the
// skin's colours and its text centred vertically, as in the Linux window.
// The edit's own limit stays the table's; a text set by the program goes in
// whole, however long.
#pragma once

#include <windows.h>

#include <string_view>

namespace kv73 {
class WindowModel;
}

enum class EditLook { Plain, Framed };

// `model` must outlive the edit.
void BindEdit(HWND edit, const kv73::WindowModel& model, std::string_view control, EditLook look);
