/*
 * The model holds the fields' texts and the panel, progress and port list, and stands between the
 * view and the transfer engine. Clicks, edits and engine reports change this state. SetField tells
 * the view of a new text at once, while other changes are marked in pending_ and reach the view
 * together at the next Flush. Unsaved edits are found by comparing the settings with savedTexts_,
 * which a save, a profile load and a successful transfer renew.
 */
#include "window_model.h"

#include "edit_rules.h"
#include "field_rules.h"
#include "host_texts.h"
#include "memory_map.h"
#include "profile.h"
#include "window_layout.h"
#include "window_texts.h"
#include "windows1252.h"

#include <filesystem>
#include <utility>

namespace kv73 {

namespace {

// What typing may enter into a control whose row gives no limit.
constexpr std::size_t DefaultLimit = 32767;

// The index holds for ProfileKeys and texts_ alike, as the constructor fills texts_ in the order
// of the keys. A name without a key, such as a button's, gives nothing.
std::optional<std::size_t> FieldIndex(std::string_view control)
{
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        if (ProfileKeys[i].control == control)
            return i;
    }
    return std::nullopt;
}

std::u16string StartText(std::string_view control)
{
    // The row is used without a test, so each control in ProfileKeys needs one in the layout.
    const ControlLayout& row = *FindControl(control);
    if (row.kind == ControlKind::PortBox)
        return Utf8ToUtf16(PortItems()[static_cast<std::size_t>(row.startItem)]);
    return Utf8ToUtf16(row.text);
}

std::size_t Limit(std::string_view control)
{
    const ControlLayout* row = FindControl(control);
    // A control without a row and a row without a limit both fall back to DefaultLimit.
    return row && row->maxLength > 0 ? static_cast<std::size_t>(row->maxLength) : DefaultLimit;
}

// The name a dialog would have confirmed: absolute, without "." and "..".
std::string AbsolutePath(const std::string& file)
{
    std::error_code error;
    // The char8_t string has the bytes read as UTF-8 on Windows too, where a plain string would be
    // read in the system's code page. The error_code form reports a failure instead of throwing,
    // and the name is then kept as given.
    const std::filesystem::path path = std::filesystem::absolute(
        std::filesystem::path(std::u8string(file.begin(), file.end())), error);
    if (error)
        return file;
    // The dots are resolved by text alone, without following links: "/a/b/../c.sf" becomes
    // "/a/c.sf".
    const std::u8string utf8 = path.lexically_normal().u8string();
    return {utf8.begin(), utf8.end()};
}

} // namespace

WindowModel::WindowModel(TransferHost& host, WindowView& view)
    : view_(view)
    , engine_(host, *this, *this)
    , ports_(PortList({}))
{
    for (const ProfileKey& key : ProfileKeys)
        texts_.push_back(StartText(key.control));
    // Taken once all texts are in place, so that a new window has no unsaved edits.
    savedTexts_ = SettingTexts();
}

// ---- What the user did ------------------------------------------------------

void WindowModel::Click(std::string_view button)
{
    if (button == "btn_down") {
        engine_.btn_downClick();
    } else if (button == "btn_load") {
        // A load replaces the fields, so unsaved edits are asked about first. btn_readClick asks
        // the same question itself.
        if (ConfirmDiscard())
            engine_.btn_loadClick();
    } else if (button == "btn_save") {
        btn_saveClick();
    } else if (button == "btn_read") {
        btn_readClick();
    } else if (button == "btn_stop") {
        engine_.btn_stopClick();
    } else if (button == "btn_openc") {
        engine_.btn_opencClick();
    } else if (button == "btn_closec") {
        engine_.btn_closecClick();
    }
    // Whatever the click marked is shown now; an unknown button name does nothing more than this.
    Flush();
}

bool WindowModel::MayClose()
{
    return ConfirmDiscard();
}

void WindowModel::OpenStartProfile(const std::string& file)
{
    const std::string path = AbsolutePath(file);
    LoadProfileFile(path);
    // Both file dialogs are offered this name from now on, whether or not the load went well.
    openedFile_ = path;
    savedFile_ = path;
    Flush();
}

void WindowModel::TextEdited(std::string_view control, std::u16string text)
{
    if (const std::optional<std::size_t> index = FieldIndex(control)) {
        // Copied before the move, as SetField compares what the edit already shows with what is
        // held in the end. If the clamp turns a typed "300" into "255", the two differ and the
        // edit is told; otherwise it is left alone.
        const std::u16string shown = text;
        SetField(*index, std::move(text), &shown);
    }
    Flush();
}

bool WindowModel::KeyPasses(std::string_view control, char16_t key) const
{
    // The filter needs the text as it was before the key, which is what the model still holds at
    // this point.
    return !IsNumberField(control) || edt_key1KeyPress(key, FieldText(control));
}

bool WindowModel::TypingFits(std::string_view control, std::size_t units, std::size_t selected) const
{
    return units <= Room(FieldText(control).size(), selected, Limit(control));
}

std::u16string WindowModel::Pasted(std::string_view control, std::u16string_view clip, std::size_t selected) const
{
    return FittingPaste(clip, FieldText(control).size(), selected, Limit(control));
}

void WindowModel::PortsFound(const std::vector<PortItem>& found)
{
    // The list is built anew from the box's own items, so a port that is no longer found drops
    // out. The tooltip may carry a port's description and is marked with it.
    ports_ = PortList(found);
    Mark(Shown::PortList | Shown::PortTip);
    Flush();
}

// ---- Profiles ---------------------------------------------------------------

void WindowModel::btn_saveClick()
{
    const std::optional<std::string> file = view_.ChooseProfile(ProfileDialog::Save, savedFile_);
    if (!file)
        return;
    // Remembered before the file is written, so the next dialog is offered this name even after a
    // failed save.
    savedFile_ = *file;
    SaveProfileFile(*file);
}

void WindowModel::btn_readClick()
{
    if (!ConfirmDiscard())
        return;
    const std::optional<std::string> file = view_.ChooseProfile(ProfileDialog::Open, openedFile_);
    if (!file)
        return;
    openedFile_ = *file;
    LoadProfileFile(*file);
}

void WindowModel::SaveProfileFile(const std::string& file)
{
    // A failure leaves savedTexts_ alone, so the edits still count as unsaved. The flush brings
    // the window up to date before the message appears.
    if (const std::optional<Failure> failure = SaveProfile(file, *this)) {
        Flush();
        view_.ShowInformation(SaveFailedText(Utf8ToUtf16(file), Utf8ToUtf16(FailureReason(*failure))));
        return;
    }
    savedTexts_ = SettingTexts();
    profileFile_ = file;
    // Kept together with profileFile_: TransferStarted names the profile in the record just while
    // the settings still equal these texts.
    profileTexts_ = savedTexts_;
}

void WindowModel::LoadProfileFile(const std::string& file)
{
    const ProfileRead read = ReadProfile(file);
    LoadProfile(read, *this);
    // A UTF-8 profile's character with no Windows-1252 byte is shown as the
    // file holds it, so that a download refuses it instead of writing "?".
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        if (read.values[i].unmappable > 0)
            SetField(i, Utf8ToUtf16(read.values[i].utf8));
    }
    // Taken after the pass above, so that the characters it put back do not count as edits.
    savedTexts_ = SettingTexts();

    const std::optional<std::string> notice = LoadNotice(file, read);
    // A load with a notice leaves no profile name, so a later transfer is not recorded as coming
    // from that file.
    profileFile_ = notice ? std::string() : file;
    profileTexts_ = savedTexts_;
    std::u16string message = notice ? Utf8ToUtf16(*notice) : std::u16string();
    // A good load clears what an earlier load said there, and nothing else.
    if (message.empty() && (loadMessage_.empty() || panelText_ != loadMessage_))
        return;
    // Kept so that the next good load can tell whether the panel still shows this message. An
    // empty message here wipes the earlier one.
    loadMessage_ = message;
    SetPanel(std::move(message), {});
}

bool WindowModel::ConfirmDiscard()
{
    if (!HasUnsavedEdits())
        return true;
    // Pending changes are shown first, so the user answers with the current state in view.
    Flush();
    return view_.AskDiscard();
}

// ---- Fields -----------------------------------------------------------------

const std::u16string& WindowModel::FieldText(std::string_view control) const
{
    // Static, because the function returns a reference, which must stay valid for a control
    // without a field too.
    static const std::u16string none;
    const std::optional<std::size_t> index = FieldIndex(control);
    return index ? texts_[*index] : none;
}

void WindowModel::SetField(std::size_t index, std::u16string text, const std::u16string* shown)
{
    std::u16string& held = texts_[index];
    // Equal text ends here, so an edit that reports back the text it was just given starts no
    // second round.
    if (held == text)
        return;
    held = std::move(text);
    const std::string_view control = ProfileKeys[index].control;
    // Setting the clamp's result would run the clamp again, which would find
    // its own result and set nothing.
    if (const MapField* field = FindField(control); field && field->kind == FieldKind::Byte)
        held = Cp1252ToUtf16(ClampedText(Utf16ToCp1252(held), field->upperBound));
    // Without `shown` the change did not come from the edit, so the view is told in any case. With
    // it, the view is told when the clamp made the held text differ.
    if (!shown || *shown != held)
        view_.ShowText(control);
    if (control == PortControl)
        Mark(Shown::PortTip);
}

// Covers the fields of MemoryMap in their order. A text outside that map never counts as an
// unsaved edit.
WindowModel::Texts WindowModel::SettingTexts() const
{
    Texts texts;
    texts.reserve(MemoryMap.size());
    for (const MapField& field : MemoryMap)
        texts.push_back(FieldText(field.control));
    return texts;
}

bool WindowModel::HasUnsavedEdits() const
{
    return SettingTexts() != savedTexts_;
}

std::u16string WindowModel::PortTip() const
{
    // The qualifier is needed because this member hides the free function of the same name.
    return kv73::PortTip(FieldText(PortControl), ports_);
}

std::string WindowModel::Text(std::string_view control) const
{
    // Windows-1252 cannot hold every character of the field. LostCharacter looks at the same text
    // and names the first that would be lost.
    return Utf16ToCp1252(FieldText(control));
}

void WindowModel::SetText(std::string_view control, const std::string& text)
{
    if (const std::optional<std::size_t> index = FieldIndex(control))
        SetField(*index, Cp1252ToUtf16(text));
}

std::optional<char32_t> WindowModel::LostCharacter(std::string_view control) const
{
    return FirstUnmappable(FieldText(control));
}

std::string WindowModel::PortName() const
{
    return Utf16ToUtf8(FieldText(PortControl));
}

// ---- Indicators -------------------------------------------------------------

void WindowModel::ShowStatus(const std::string& text, const std::string& detail)
{
    SetPanel(Cp1252ToUtf16(text), Cp1252ToUtf16(detail));
}

void WindowModel::LampChanged(Lamp, LampColour)
{
    // The arguments are not kept; the mark just tells the view that some lamp changed.
    Mark(Shown::Lamps);
}

// The engine's boxes end a transfer: a success box when it is closed.
void WindowModel::ShowMessage(const std::string& text)
{
    // The window shows the transfer's end before the box opens, and the bar is cleared after it
    // closes. The exchange empties recordTip_, so the journal's answer becomes the tooltip once
    // and a later box leaves the panel alone.
    Flush();
    view_.ShowInformation(Cp1252ToUtf16(text));
    SetProgress({});
    if (!recordTip_.empty())
        SetPanel(panelText_, std::exchange(recordTip_, {}));
}

// Each report comes after the status text that goes with it, which has
// already set or cleared the panel's tooltip.
void WindowModel::Report(const TransferReport& report)
{
    using Kind = TransferReport::Kind;
    switch (report.kind) {
    case Kind::Connecting:
        // A report without beacons marks a new transfer. Later ones, with beacons counted, just
        // renew the waiting time in the tooltip.
        if (report.beacons == 0)
            TransferStarted(report.download);
        SetPanel(panelText_, Cp1252ToUtf16(WaitingTip(report.waitedSeconds)));
        break;
    case Kind::Progress:
        SetProgress({true, report.done, report.total});
        // Kept for downloads alone, so that TransferStarted can record one that a new start cuts
        // short.
        if (report.download)
            running_ = report;
        break;
    case Kind::Succeeded:
        // A download sent the fields as they were at its start.
        savedTexts_ = report.download ? downloadTexts_ : SettingTexts();
        // Success is taken to have an end on record always, so the result is used without a test.
        // The answer waits in recordTip_ until ShowMessage has shown its box. A download is
        // recorded with the settings from its start, a load with the fields as they stand now.
        recordTip_ = Record(*EndOnRecord(report), report,
                            report.download ? transferSettings_ : ProfileBytes(*this).value);
        break;
    case Kind::GaveUp: {
        SetProgress({});
        std::u16string tip = Cp1252ToUtf16(GaveUpTip(report));
        if (const std::optional<JournalEnd> end = EndOnRecord(report)) {
            const std::u16string recorded = Record(*end, report, transferSettings_);
            // Record gives an empty text without a journal or when this transfer is already
            // recorded, and no line break is added then.
            tip += recorded.empty() ? u"" : u"\n" + recorded;
        }
        SetPanel(panelText_, std::move(tip));
        break;
    }
    case Kind::Stopped:
        SetProgress({});
        // A stop that leaves nothing on record keeps the panel's tooltip as it is.
        if (const std::optional<JournalEnd> end = EndOnRecord(report))
            SetPanel(panelText_, Record(*end, report, transferSettings_));
        break;
    case Kind::PortFailed:
    case Kind::PortLost:
    case Kind::Refused:
        SetProgress({});
        break;
    }
}

void WindowModel::Settled()
{
    Flush();
}

void WindowModel::SetPanel(std::u16string text, std::u16string tip)
{
    // An unchanged panel is not marked, so it causes no repaint.
    if (text == panelText_ && tip == panelTip_)
        return;
    panelText_ = std::move(text);
    panelTip_ = std::move(tip);
    Mark(Shown::Panel);
}

void WindowModel::SetProgress(TransferProgress progress)
{
    if (progress.shown == progress_.shown && progress.done == progress_.done && progress.total == progress_.total)
        return;
    progress_ = progress;
    Mark(Shown::Progress);
}

void WindowModel::Mark(Shown parts)
{
    pending_ = pending_ | parts;
}

void WindowModel::Flush()
{
    if (pending_ == Shown::None)
        return;
    const Shown parts = pending_;
    // Emptied before the call: if the view's work marks something new, that mark survives for the
    // next Flush.
    pending_ = Shown::None;
    view_.Show(parts);
}

} // namespace kv73
