// The window's sizes at the DPI of its screen: the layout table's pixels are
// at 96 dpi and scale by dpi / 96.
#pragma once

#include "window_layout.h"

#include <windows.h>

inline int Scaled(int pixels, UINT dpi)
{
    return MulDiv(pixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

// Edges are scaled, not sizes, so that controls that touch at 96 dpi touch
// at every scale.
inline RECT Scaled(const kv73::ControlRect& r, UINT dpi)
{
    return {Scaled(r.x, dpi), Scaled(r.y, dpi), Scaled(r.x + r.width, dpi), Scaled(r.y + r.height, dpi)};
}
