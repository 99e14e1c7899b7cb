// The port box (cbox_com): an editable drop-down whose items are the
// model's port list, each item's description drawn dimmed after its name.
// Every change of its text is told, however it came: typed, chosen from the
// list, or set by a program such as a screen reader (the box itself tells
// of typing only). The window fills the list afresh each time it opens
// (CBN_DROPDOWN); a typed name stays as typed, and a list closed without a
// choice (CBN_SELENDCANCEL) gives back the text typed before it opened, which
// the list's own selection would otherwise have replaced.
#pragma once

#include "port_list.h"

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class WinPortBox {
public:
    // The height of a list item, and how many the open list shows, at 96 dpi.
    static constexpr int ItemHeight = 16;
    static constexpr int ListItems = 8;

    // `textChanged` runs after each change of the box's text.
    WinPortBox(HWND box, std::function<void()> textChanged);
    ~WinPortBox();
    WinPortBox(const WinPortBox&) = delete;
    WinPortBox& operator=(const WinPortBox&) = delete;

    HWND Box() const { return box_; }
    // The box's own edit, which holds the text and the caret.
    HWND Edit() const { return EditOf(box_); }
    static HWND EditOf(HWND box);

    // Shows these items in a window at `dpi`, the one that `text` names
    // selected. The box's text is the caller's to set again after: the
    // selection gives it the item's letter case.
    void SetItems(const std::vector<kv73::PortItem>& items, UINT dpi, std::u16string_view text);
    void DrawItem(const DRAWITEMSTRUCT& item, UINT dpi) const;

    // The list opens over `typed`; a choice from it keeps the chosen item.
    void ListOpening(std::u16string typed) { typedBeforeList_ = std::move(typed); }
    void ListChosen() { typedBeforeList_.reset(); }
    // After a list closed without a choice: the text typed before it opened.
    std::optional<std::u16string> TakeTypedBeforeList();

private:
    static LRESULT CALLBACK WatchProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                      DWORD_PTR self);

    HWND box_;
    std::function<void()> textChanged_;
    std::vector<kv73::PortItem> items_;
    std::optional<std::u16string> typedBeforeList_;
};

// Places the box at `r` with its list below: a combo box's window reaches
// down over its list, and its closed height follows the height of its
// selection field.
void PlacePortBox(HWND box, const RECT& r, int itemHeight);
