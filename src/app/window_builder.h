// Makes the window's controls from the one description of its layout
// (window_layout.h): each control under its object name, in its parent, at
// its rectangle, with its caption and frame, in creation order. The fields'
// texts and the port box's items are the window model's, which the window
// shows; it applies the layout's fonts and colours itself, in a face Linux
// has.
#pragma once

#include <QWidget>

class LampShape;
class QPushButton;
class TMYStatusBar;
class TPortBox;

// The controls the window's code reaches by member rather than by name.
struct BuiltWindow {
    QPushButton* btn_down = nullptr;
    QPushButton* btn_load = nullptr;
    QPushButton* btn_save = nullptr;
    QPushButton* btn_read = nullptr;
    QPushButton* btn_stop = nullptr;
    QPushButton* btn_openc = nullptr;
    QPushButton* btn_closec = nullptr;
    TPortBox* cbox_com = nullptr;
    TMYStatusBar* MYSbar = nullptr;
    LampShape* s_com = nullptr;
    LampShape* s_status = nullptr;
};

// Builds every control of the layout into `window`, which becomes the fixed
// size window of the layout with its caption.
BuiltWindow BuildWindow(QWidget& window);
