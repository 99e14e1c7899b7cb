// The window's controls, described once: what each one is, where it sits,
// what it says, in which font and colour, and how long its text may be. Both
// windows, the Qt one and the native Windows one, build their controls from
// this table and nothing else, and the field labels in messages come from it.
//
// Positions and sizes are pixels at 96 dots per inch, relative to the client
// area of the parent (the window's own client area for top-level controls).
// Texts are UTF-8 and stand exactly as the window shows them, blanks included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv73 {

enum class ControlKind {
    Label,       // one line of static text
    Panel,       // a bevelled panel with a centred caption (the instruction lines)
    GroupBox,    // a captioned frame; its children are placed inside it
    Button,      // a push button; `visible` false for the hidden Open and Close
    Edit,        // a one-line edit with a maximum length
    PortBox,     // the editable drop-down of ports; `text` holds its items, one a line
    StatusBar,   // the bar along the bottom edge that carries panels and lamps
    StatusPanel, // a sunken section of the status bar, with an indented text
    Lamp,        // a filled circle, red at start
};

enum class FontRole {
    Window,      // "MS Sans Serif", 11 pixels: every control unless it says otherwise
    Instruction, // "MS Sans Serif", 15 pixels: the two instruction lines
};

struct FontSpec {
    std::string_view family;
    int pixels;
};

enum class TextColour {
    WindowText, // the system's window-text colour
    Red,        // RGB (255, 0, 0)
};

struct ControlRect {
    int x;
    int y;
    int width;
    int height;
};

struct ControlLayout {
    ControlKind kind;
    std::string_view name;   // the object name; unique
    std::string_view parent; // a group box or the status bar; empty for the window
    ControlRect rect;
    std::string_view text; // caption, group title, start text, or a port box's items
    FontRole font = FontRole::Window;
    TextColour colour = TextColour::WindowText;
    int maxLength = 0; // edits: the most characters typing may enter
    bool visible = true;
    int startItem = -1; // a port box: the item shown at start
};

struct WindowSpec {
    std::string_view name;
    std::string_view caption;
    int clientWidth;
    int clientHeight;
};

inline constexpr WindowSpec MainWindow{"frm_mset", "PC Program For Kelmor Omsorgsvarsel KV73 Ver1.0", 900, 672};
inline constexpr int StatusPanelIndent = 3; // pixels before a status panel's text

// Beside the described controls: the progress bar that stands at the right
// end of the message panel during a transfer, and the gap in the port list
// between a found port's name and its description.
inline constexpr int ProgressWidth = 150;
inline constexpr int ProgressHeight = 15;
inline constexpr int ProgressRightMargin = 5;
inline constexpr int PortDescriptionGap = 12;
inline constexpr std::uint32_t RedRgb = 0xFF0000;

FontSpec FontOf(FontRole role);

// Every control, parents before their children, in the order they are made
// (which is also the order in which they overlap: later over earlier).
extern const std::array<ControlLayout, 135> WindowControls;

// The controls that Tab visits, in its order; the window opens with the
// focus on the first.
extern const std::array<std::string_view, 59> TabOrder;

// The row of a control, or nullptr.
const ControlLayout* FindControl(std::string_view name);

// The port box's items, split at line breaks.
std::array<std::string_view, 5> PortItems();

} // namespace kv73
