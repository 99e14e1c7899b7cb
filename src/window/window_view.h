// What the window model asks of a window that shows it: the Qt window and the
// native Windows window each implement it. A view makes the controls from the
// layout table, draws them, and runs the native boxes and dialogs; it tells
// the model what the user did and shows what the model says changed, and
// never reads state back out of its own controls.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kv73 {

// Parts of the window that the model may ask its view to show again, as
// bits of one set.
enum class Shown : unsigned {
    None = 0,
    Lamps = 1,    // s_com and s_status
    Panel = 2,    // the message panel's text and tooltip
    Progress = 4, // the progress bar in the message panel
    PortList = 8, // the port box's list
    PortTip = 16, // the port box's tooltip
};

constexpr Shown operator|(Shown a, Shown b)
{
    return static_cast<Shown>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

constexpr bool Holds(Shown set, Shown part)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(part)) != 0;
}

enum class ProfileDialog { Save, Open };

class WindowView {
public:
    virtual ~WindowView() = default;

    // These parts changed; the view shows each of them as the model now has
    // it, through the part's own function below. Called once per event that
    // changed any (a received reply, a tick, a click), after the event's
    // work, so a view repaints each part once.
    virtual void Show(Shown parts)
    {
        if (Holds(parts, Shown::Lamps))
            ShowLamps();
        if (Holds(parts, Shown::Panel))
            ShowPanel();
        if (Holds(parts, Shown::Progress))
            ShowProgress();
        if (Holds(parts, Shown::PortList))
            ShowPorts();
        if (Holds(parts, Shown::PortTip))
            ShowPortTip();
    }
    // The model set a field's text (a load, an upload, a range clamp): the
    // view puts WindowModel::FieldText into the control at once, without
    // telling the model of it as an edit.
    virtual void ShowText(std::string_view control) = 0;

    // A modal box captioned MessageCaption with one OK button and no icon;
    // returns when it is closed. Events run meanwhile and may re-enter the
    // model.
    virtual void ShowInformation(const std::u16string& text) = 0;
    // The unsaved-edits question (DiscardQuestion; DiscardButton and Cancel,
    // Cancel the default and the answer to Escape). True for Discard.
    virtual bool AskDiscard() = 0;
    // Runs a profile dialog opened at `startFile` (UTF-8; empty the first
    // time): the chosen file's full path in UTF-8, or nothing when the user
    // cancelled.
    virtual std::optional<std::string> ChooseProfile(ProfileDialog dialog, const std::string& startFile) = 0;

protected:
    virtual void ShowLamps() = 0;
    virtual void ShowPanel() = 0;
    virtual void ShowProgress() = 0;
    virtual void ShowPorts() = 0;
    virtual void ShowPortTip() = 0;
};

} // namespace kv73
