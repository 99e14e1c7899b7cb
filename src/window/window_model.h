// The window's behaviour without a toolkit: its state and every rule that is
// not drawing. Both windows, Qt and Win32, are views of it (window_view.h).
//
// It holds the 54 texts of the window's fields as the user sees them
// (UTF-16), the lamps, the message panel's text and tooltip, the progress,
// the port box's list, and the snapshots behind the unsaved-edits question.
// It owns the transfer engine, to which it is the form and the listener; the
// platform's port and timers are the host given to it.
//
// A view calls the handlers below for what the user did; the model answers
// through WindowView: ShowText at once for a field's text, Show once per
// event for the rest.
//
// With a journal (UseJournal), every transfer that reached the unit is
// recorded: a download that succeeded, or that ended after the unit had
// acknowledged part of it, and an upload that succeeded. The message panel's
// tooltip then says where it was recorded, or why it could not be. Everything runs on the window's event thread; the
// model's boxes and dialogs run nested event loops, as the engine's do.
#pragma once

#include "form_fields.h"
#include "journal.h"
#include "port_list.h"
#include "transfer_engine.h"
#include "transfer_host.h"
#include "transfer_record.h"
#include "window_view.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv73 {

struct TransferProgress {
    bool shown = false;
    int done = 0;
    int total = 0;
};

class WindowModel : public FormFields, public TransferListener {
public:
    // The fields take the window's start values; both lamps are red.
    WindowModel(TransferHost& host, WindowView& view);
    WindowModel(const WindowModel&) = delete;
    WindowModel& operator=(const WindowModel&) = delete;

    TransferEngine& Engine() { return engine_; }
    const TransferEngine& Engine() const { return engine_; }

    // Records the transfers from now on in `journal`, which outlives the
    // model, as made by `program` of `version`. `notices` (from starting the
    // journal) stand in the message panel's tooltip until it shows another.
    void UseJournal(Journal& journal, std::string program, std::string version,
                    const std::vector<Failure>& notices = {});

    // ---- What the user did --------------------------------------------

    // The buttons, by object name ("btn_down", ..., "btn_closec").
    void Click(std::string_view button);
    // The window's close button: true when it may close (no unsaved edits,
    // or the user chose to discard them).
    bool MayClose();
    // Loads the profile named on the command line, as "Laste inn profil "
    // does, and lets both profile dialogs start from it.
    void OpenStartProfile(const std::string& file);

    // The user changed a field's text (typed, deleted, pasted, chose a
    // port). The field's change handler (a range clamp) runs; a text it
    // changes is shown with ShowText.
    void TextEdited(std::string_view control, std::u16string text);
    // The key filter: whether the typed character reaches the field.
    bool KeyPasses(std::string_view control, char16_t key) const;
    // Whether typing `units` UTF-16 units, `selected` units of the text
    // being replaced, stays within the field's limit.
    bool TypingFits(std::string_view control, std::size_t units, std::size_t selected) const;
    // What a paste (or a drop, or an input method's commit) of `clip`
    // inserts, `selected` units being replaced: see FittingPaste.
    std::u16string Pasted(std::string_view control, std::u16string_view clip, std::size_t selected) const;
    // The port box's list is about to open with these ports found.
    void PortsFound(const std::vector<PortItem>& found);

    // ---- What the view shows ------------------------------------------

    // The field's text; empty for a control that is no field.
    const std::u16string& FieldText(std::string_view control) const;
    LampColour LampColourOf(Lamp lamp) const { return engine_.LampState(lamp); }
    const std::u16string& PanelText() const { return panelText_; }
    const std::u16string& PanelTip() const { return panelTip_; }
    const TransferProgress& Progress() const { return progress_; }
    const std::vector<PortItem>& Ports() const { return ports_; }
    std::u16string PortTip() const;
    // Whether the 53 setting fields differ from the last profile saved or
    // loaded, or from what the last successful download or upload put into
    // the unit or the window. False at start.
    bool HasUnsavedEdits() const;

    // ---- FormFields: the engine's and the profile's view of the fields --

    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    std::optional<char32_t> LostCharacter(std::string_view control) const override;
    std::string PortName() const override;

    // ---- TransferListener ---------------------------------------------

    void ShowStatus(const std::string& text, const std::string& detail) override;
    void LampChanged(Lamp lamp, LampColour colour) override;
    void ShowMessage(const std::string& text) override;
    void Report(const TransferReport& report) override;
    void Settled() override;

private:
    using Texts = std::vector<std::u16string>;

    void btn_saveClick();
    void btn_readClick();
    void SaveProfileFile(const std::string& file);
    void LoadProfileFile(const std::string& file);
    // True when there are no unsaved edits or the user chose to discard them.
    bool ConfirmDiscard();

    // Sets a field's text; runs its range clamp when the text differs.
    // `shown` is the text the view's control holds already, if any.
    void SetField(std::size_t index, std::u16string text, const std::u16string* shown = nullptr);
    Texts SettingTexts() const;
    void SetPanel(std::u16string text, std::u16string tip);
    // The start of a transfer, and its end as the journal keeps it.
    void TransferStarted(bool download);
    std::u16string Record(JournalEnd end, const TransferReport& report, const std::string& settings);
    void SetProgress(TransferProgress progress);
    void Mark(Shown parts);
    void Flush();

    WindowView& view_;
    TransferEngine engine_;
    std::vector<std::u16string> texts_; // in ProfileKeys order
    std::u16string panelText_;
    std::u16string panelTip_;
    std::u16string loadMessage_; // what the last load said in the panel
    TransferProgress progress_;
    std::vector<PortItem> ports_;
    Shown pending_ = Shown::None;

    std::string savedFile_;  // last confirmed in the save dialog
    std::string openedFile_; // last confirmed in the open dialog
    Texts savedTexts_;       // the setting fields with no unsaved edits
    Texts downloadTexts_;    // the setting fields the running download sends

    // The profile file last saved or loaded, and the fields as they were then.
    std::string profileFile_;
    Texts profileTexts_;

    Journal* journal_ = nullptr;
    std::string program_;
    std::string version_;
    // The transfer running or just ended: the port it opened, the profile
    // file its fields are, and a download's settings as a profile.
    std::string transferPort_;
    std::string transferProfile_;
    std::string transferSettings_;
    bool recorded_ = false;
    std::optional<TransferReport> running_; // a download's last progress, while it runs
    std::u16string recordTip_;              // what the last record said, for the panel after the box
};

} // namespace kv73
