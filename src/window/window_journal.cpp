// The window model's side of the journal: what a transfer that reached the
// unit leaves on record.
#include "window_model.h"

#include "profile.h"
#include "window_texts.h"
#include "windows1252.h"

namespace kv73 {

void WindowModel::UseJournal(Journal& journal, std::string program, std::string version,
                             const std::vector<Failure>& notices)
{
    journal_ = &journal;
    program_ = std::move(program);
    version_ = std::move(version);
    std::u16string tip;
    for (const Failure& notice : notices)
        tip += (tip.empty() ? u"" : u"\n") + Utf8ToUtf16("Journal: " + FailureText(notice));
    SetPanel(panelText_, std::move(tip));
    Flush();
}

void WindowModel::TransferStarted(bool download)
{
    // A start ends a download that was running: as Stop would have.
    if (running_ && running_->done > 0)
        Record({JournalDirection::Download, JournalResult::Stopped}, *running_, transferSettings_);
    SetProgress({});
    recorded_ = false;
    recordTip_.clear();
    transferPort_ = PortName();
    transferProfile_ = SettingTexts() == profileTexts_ ? profileFile_ : std::string();
    transferSettings_.clear();
    if (!download)
        return;
    downloadTexts_ = SettingTexts();
    transferSettings_ = ProfileBytes(*this).value;
}

// Once per transfer: a download that is stopped and then given up on is
// recorded when it is stopped. Says where the record went, or why it did
// not; empty without a journal.
std::u16string WindowModel::Record(JournalEnd end, const TransferReport& report, const std::string& settings)
{
    running_.reset();
    if (!journal_ || recorded_)
        return {};
    recorded_ = true;
    const TransferSource source{transferPort_, transferProfile_, program_, version_};
    const Recorded recorded = journal_->Record(TransferRecord(end, report, source, settings, JournalNow()));
    if (recorded.failure)
        return Utf8ToUtf16(NotRecordedText(*recorded.failure));
    return Utf8ToUtf16(RecordedText(recorded.file));
}

} // namespace kv73
