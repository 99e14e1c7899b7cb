// The colours of the Linux window's skin (mxskn) that the native window takes
// over where Windows lets it draw them cheaply.
#pragma once

#include <windows.h>

inline constexpr COLORREF SkinEditFrame = RGB(0x9a, 0xa6, 0xb3);
inline constexpr COLORREF SkinFocusFrame = RGB(0x3a, 0x6e, 0xa5);
inline constexpr COLORREF SkinGroupTitle = RGB(0x1e, 0x35, 0x50);
inline constexpr COLORREF SkinPanelBack = RGB(0xfb, 0xfb, 0xf8);
inline constexpr COLORREF SkinPanelFrame = RGB(0xb9, 0xc2, 0xcc);
inline constexpr COLORREF SkinStatusShadow = RGB(0x8e, 0x99, 0xa5);
inline constexpr COLORREF SkinStatusLight = RGB(0xff, 0xff, 0xff);
inline constexpr COLORREF SkinProgressChunk = RGB(0x9f, 0xc0, 0xe0);
inline constexpr COLORREF SkinButtonText = RGB(0x15, 0x28, 0x3d);
inline constexpr COLORREF SkinButtonTop = RGB(0xfb, 0xfc, 0xfd);
inline constexpr COLORREF SkinButtonBottom = RGB(0xdc, 0xe3, 0xea);
inline constexpr COLORREF SkinButtonFrame = RGB(0x7f, 0x8e, 0x9e);
inline constexpr COLORREF SkinButtonPressed = RGB(0xcd, 0xd7, 0xe1);
inline constexpr COLORREF LampRed = RGB(255, 0, 0);
inline constexpr COLORREF LampGreen = RGB(0, 128, 0);
