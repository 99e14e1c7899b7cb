// The program's one window. It owns every control, and beside them the three
// timers, the serial port and the transfer engine of its HostBase; the engine
// reaches lamps, status panel, message boxes and edits only through the
// TransferHost calls implemented here.
#pragma once

#include "host_base.h"

#include <QFileDialog>
#include <QWidget>

#include <memory>
#include <optional>

class LampShape;
struct BuiltWindow;

class Tfrm_mset : public QWidget, public HostBase, public kv73::FormFields, public kv73::TransferListener {
    Q_OBJECT
public:
    explicit Tfrm_mset(QWidget* parent = nullptr);
    ~Tfrm_mset() override;

    kv73::TransferEngine& Engine() { return engine_; }
    kv73::LampColour LampState(kv73::Lamp lamp) const { return engine_.LampState(lamp); }

    // FormFields: the 53 edits and cbox_com, by object name.
    std::string Text(std::string_view control) const override;
    void SetText(std::string_view control, const std::string& text) override;
    std::optional<char32_t> LostCharacter(std::string_view control) const override;

    // TransferListener.
    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override;
    void ShowStatus(const std::string& text, const std::string& detail = {}) override;
    void ShowMessage(const std::string& text) override;
    // The progress bar in the message panel and the panel's tooltip while
    // the beacon waits for the unit and after a give-up.
    void Report(const kv73::TransferReport& report) override;

    // Loads `file` as "Laste inn profil " does, and lets both profile dialogs
    // start from it, as if it had been confirmed in them.
    void OpenStartProfile(const QString& file);

    // Whether the 53 setting fields differ from the last profile saved or
    // loaded, or from what the last successful download or upload put
    // into the unit or the window. False at start.
    bool HasUnsavedEdits() const;

protected:
    // Asks before unsaved edits are lost.
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void SetUpWindow();
    void ConnectHandlers();

    void btn_saveClick();
    void btn_readClick();
    void LoadProfileFile(const QString& file);
    void SetShownText(std::string_view control, const QString& text);
    QFileDialog& ProfileDialog(QFileDialog*& dialog, const char* name, QFileDialog::AcceptMode mode);
    // Runs a profile dialog from the file last confirmed in it; the chosen
    // file's path, or empty when the user cancelled.
    QString RunProfileDialog(QFileDialog& dialog, QString& lastFile);
    void ShowInformation(const QString& text);
    // True when there are no unsaved edits or the user chose to discard them.
    bool ConfirmDiscard();
    void ShowPanelTip(const QString& text);

    QStringList SettingTexts() const;

    LampShape& LampFor(kv73::Lamp lamp) const;
    QWidget* Control(std::string_view name) const;

    std::unique_ptr<BuiltWindow> ui_;
    QFileDialog* SaveD = nullptr;
    QFileDialog* opend = nullptr;
    QString savedFile_;
    QString openedFile_;
    QString loadMessage_;       // the panel's text about the last load, if any
    QStringList savedTexts_;    // the setting fields with no unsaved edits
    QStringList downloadTexts_; // the setting fields the running download sends
    kv73::TransferEngine engine_{*this, *this, *this};
};

// The profile named on the command line: the first argument after the
// program's name, Qt's own options being gone; one that begins with "-" is an
// option this program does not have and is passed over.
std::optional<QString> ProfileArgument(const QStringList& arguments);
