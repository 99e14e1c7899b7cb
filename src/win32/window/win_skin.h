// The owner-drawn controls of the window, painted in the colours of the Linux
// window's skin (skin_colours.h): the instruction panels, the status bar's
// panels, the lamps, the progress bar and the buttons; and the colours of
// the static controls that Windows paints itself. Each call paints what it
// is given; none reads anything back from the control.
#pragma once

#include "transfer_host.h"
#include "window_layout.h"
#include "window_model.h"

#include <windows.h>

#include <string_view>

void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
// One line of `text` in `control`'s font.
void DrawTextIn(HDC dc, HWND control, std::u16string_view text, RECT rect, UINT format, COLORREF colour);

// An instruction line: its caption centred on the skin's panel.
void DrawPanel(const DRAWITEMSTRUCT& item, std::u16string_view text, kv73::TextColour colour);
// A sunken section of the status bar, its text `indent` pixels in.
void DrawStatusPanel(const DRAWITEMSTRUCT& item, std::u16string_view text, int indent);
void DrawLamp(const DRAWITEMSTRUCT& item, kv73::LampColour colour);
// The bar filled by done of total, with "done of total" on it.
void DrawProgress(const DRAWITEMSTRUCT& item, const kv73::TransferProgress& progress);
// The skin's button: a light gradient in a grey-blue frame with corners of
// `corner` pixels, its caption centred.
void DrawButton(const DRAWITEMSTRUCT& item, std::u16string_view text, int corner);

// Answers WM_CTLCOLORSTATIC for a static control of the table (`row`; null
// for one beside it) in a window at `dpi`.
LRESULT ColourStatic(HDC dc, const kv73::ControlLayout* row, UINT dpi);
