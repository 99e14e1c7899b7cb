#include "frm_mset.h"

#include "cp1252.h"
#include "host_texts.h"
#include "input_guards.h"
#include "lamp_shape.h"
#include "memory_map.h"
#include "my_status_bar.h"
#include "port_box.h"
#include "profile.h"
#include "tool_tip.h"
#include "window_builder.h"
#include "window_layout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

using namespace kv73;

namespace {

// The layout was drawn for "MS Sans Serif", which Linux lacks. In this narrow
// face every text of the window fits its control at the layout's pixel sizes.
const QString WindowFontFamily = QStringLiteral("Liberation Sans Narrow");
const QString MessageCaption = QStringLiteral("Information");
const QString ProfileFilter = QStringLiteral("Settings file(*.sf)");
const QString ProfileSuffix = QStringLiteral("sf");

QFont PixelFont(int pixels)
{
    QFont font(WindowFontFamily);
    font.setPixelSize(pixels);
    return font;
}

void ApplyFontAndColour(QWidget& control, const ControlLayout& row)
{
    if (row.font != FontRole::Window)
        control.setFont(PixelFont(FontOf(row.font).pixels));
    if (row.colour == TextColour::Red) {
        QPalette red = control.palette();
        red.setColor(QPalette::WindowText, QColor::fromRgb(RedRgb));
        control.setPalette(red);
    }
}

std::string FileNameBytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

void SetUpBox(QMessageBox& box, const QString& text)
{
    box.setWindowTitle(MessageCaption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
}

} // namespace

std::optional<QString> ProfileArgument(const QStringList& arguments)
{
    for (const QString& argument : arguments.mid(1)) {
        if (!argument.startsWith(u'-'))
            return argument;
    }
    return std::nullopt;
}

Tfrm_mset::Tfrm_mset(QWidget* parent)
    : QWidget(parent)
    , HostBase(this)
    , ui_(std::make_unique<BuiltWindow>(BuildWindow(*this)))
{
    Drive(engine_);
    SetUpWindow();
    InstallInputGuards(*this);
    ConnectHandlers();
    FormCreate();
    savedTexts_ = SettingTexts();
}

Tfrm_mset::~Tfrm_mset() = default;

void Tfrm_mset::SetUpWindow()
{
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    // Each control gets its own font, before FormCreate applies the skin:
    // under a style sheet Qt passes a window's font down to no control, and
    // gives a control back the font it had when the sheet first polished it.
    const QFont text = PixelFont(FontOf(FontRole::Window).pixels);
    setFont(text);
    for (QWidget* control : findChildren<QWidget*>())
        control->setFont(text);
    for (const ControlLayout& row : WindowControls)
        ApplyFontAndColour(*Control(row.name), row);
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    ui_->cbox_com->setFocus();
}

void Tfrm_mset::ConnectHandlers()
{
    TransferEngine* e = &Engine();
    connect(ui_->btn_down, &QPushButton::clicked, this, [e] { e->btn_downClick(); });
    connect(ui_->btn_load, &QPushButton::clicked, this, [this, e] {
        if (ConfirmDiscard())
            e->btn_loadClick();
    });
    connect(ui_->btn_stop, &QPushButton::clicked, this, [e] { e->btn_stopClick(); });
    connect(ui_->btn_openc, &QPushButton::clicked, this, [e] { e->btn_opencClick(); });
    connect(ui_->btn_closec, &QPushButton::clicked, this, [e] { e->btn_closecClick(); });
    connect(ui_->btn_save, &QPushButton::clicked, this, &Tfrm_mset::btn_saveClick);
    connect(ui_->btn_read, &QPushButton::clicked, this, &Tfrm_mset::btn_readClick);
}

// The skin is a style sheet compiled into the program; without it the window
// keeps the system's look, and nobody is told.
void Tfrm_mset::FormCreate()
{
    Q_INIT_RESOURCE(mxskn);
    QFile skin(QStringLiteral(":/mxskn"));
    if (!skin.open(QIODevice::ReadOnly))
        return;
    qApp->setStyleSheet(QString::fromUtf8(skin.readAll()));
}

// ---- Profiles ------------------------------------------------------------

void Tfrm_mset::btn_saveClick()
{
    const QString file = RunProfileDialog(ProfileDialog(SaveD, "SaveD", QFileDialog::AcceptSave), savedFile_);
    if (file.isEmpty())
        return;
    if (const auto failure = SaveProfile(FileNameBytes(file), *this)) {
        ShowInformation(tr("The profile could not be saved to %1: %2.")
                            .arg(QDir::toNativeSeparators(file), QString::fromStdString(FailureReason(*failure))));
        return;
    }
    savedTexts_ = SettingTexts();
}

void Tfrm_mset::btn_readClick()
{
    if (!ConfirmDiscard())
        return;
    const QString file = RunProfileDialog(ProfileDialog(opend, "opend", QFileDialog::AcceptOpen), openedFile_);
    if (!file.isEmpty())
        LoadProfileFile(file);
}

void Tfrm_mset::OpenStartProfile(const QString& file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    LoadProfileFile(path);
    openedFile_ = path;
    savedFile_ = path;
}

void Tfrm_mset::LoadProfileFile(const QString& file)
{
    const ProfileRead read = ReadProfile(FileNameBytes(file));
    LoadProfile(read, *this);
    // A UTF-8 profile's character with no Windows-1252 byte is shown as the
    // file holds it, so that a download refuses it instead of writing "?".
    for (std::size_t i = 0; i < ProfileKeys.size(); ++i) {
        if (read.values[i].unmappable > 0)
            SetShownText(ProfileKeys[i].control, QString::fromUtf8(read.values[i].utf8));
    }
    savedTexts_ = SettingTexts();

    const auto notice = LoadNotice(FileNameBytes(QDir::toNativeSeparators(file)), read);
    const QString message = notice ? QString::fromLocal8Bit(*notice) : QString();
    // A good load clears what an earlier load said there, and nothing else.
    QLabel* panel = ui_->MYSbar->MessagePanel();
    if (message.isEmpty() && (loadMessage_.isEmpty() || panel->text() != loadMessage_))
        return;
    panel->setText(message);
    panel->setToolTip({});
    loadMessage_ = message;
}

// Made on first use: a file dialog takes longer to build than all the rest of
// the window.
QFileDialog& Tfrm_mset::ProfileDialog(QFileDialog*& dialog, const char* name, QFileDialog::AcceptMode mode)
{
    if (dialog)
        return *dialog;
    dialog = new QFileDialog(this);
    dialog->setObjectName(QLatin1String(name));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(QFileDialog::AnyFile); // the open dialog takes a name that does not exist
    dialog->setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    dialog->setNameFilter(ProfileFilter);
    dialog->setDefaultSuffix(ProfileSuffix);
    // No column of shortcut folders beside the files.
    if (auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->hide();
    return *dialog;
}

QString Tfrm_mset::RunProfileDialog(QFileDialog& dialog, QString& lastFile)
{
    if (!lastFile.isEmpty())
        dialog.selectFile(lastFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    lastFile = dialog.selectedFiles().constFirst();
    return lastFile;
}

// ---- Edits by name -------------------------------------------------------

QWidget* Tfrm_mset::Control(std::string_view name) const
{
    return findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

std::string Tfrm_mset::Text(std::string_view control) const
{
    QWidget* widget = Control(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return ToCp1252(edit->text());
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return ToCp1252(box->currentText());
    return {};
}

void Tfrm_mset::SetText(std::string_view control, const std::string& text)
{
    SetShownText(control, FromCp1252(text));
}

std::optional<char32_t> Tfrm_mset::LostCharacter(std::string_view control) const
{
    QWidget* widget = Control(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return ::LostCharacter(edit->text());
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return ::LostCharacter(box->currentText());
    return std::nullopt;
}

void Tfrm_mset::SetShownText(std::string_view control, const QString& text)
{
    QWidget* widget = Control(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->setText(text);
    else if (auto* box = qobject_cast<QComboBox*>(widget))
        box->setEditText(text);
}

// ---- Indicators ----------------------------------------------------------

LampShape& Tfrm_mset::LampFor(Lamp lamp) const
{
    return lamp == Lamp::Port ? *ui_->s_com : *ui_->s_status;
}

void Tfrm_mset::LampChanged(Lamp lamp, LampColour colour)
{
    LampFor(lamp).SetColour(colour);
}

void Tfrm_mset::ShowStatus(const std::string& text, const std::string& detail)
{
    QLabel* panel = ui_->MYSbar->MessagePanel();
    panel->setText(FromCp1252(text));
    panel->setToolTip(ToolTipText(FromCp1252(detail)));
}

// The engine's boxes end a transfer: a success box when it is closed.
void Tfrm_mset::ShowMessage(const std::string& text)
{
    ShowInformation(FromCp1252(text));
    ui_->MYSbar->HideProgress();
}

// Modal: exec() runs a nested event loop, so timers and received chunks go
// on being handled while the box waits for OK.
void Tfrm_mset::ShowInformation(const QString& text)
{
    QMessageBox box(this);
    SetUpBox(box, text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void Tfrm_mset::ShowPanelTip(const QString& text)
{
    ui_->MYSbar->MessagePanel()->setToolTip(ToolTipText(text));
}

// Each report comes after the status text that goes with it, which has
// already set or cleared the panel's tooltip.
void Tfrm_mset::Report(const TransferReport& report)
{
    using Kind = TransferReport::Kind;
    switch (report.kind) {
    case Kind::Connecting:
        if (report.beacons == 0) {
            ui_->MYSbar->HideProgress();
            if (report.download)
                downloadTexts_ = SettingTexts();
        }
        ShowPanelTip(FromCp1252(WaitingTip(report.waitedSeconds)));
        break;
    case Kind::Progress:
        ui_->MYSbar->ShowProgress(report.done, report.total);
        break;
    case Kind::Succeeded:
        // A download sent the fields as they were at its start.
        savedTexts_ = report.download ? downloadTexts_ : SettingTexts();
        break;
    case Kind::GaveUp:
        ui_->MYSbar->HideProgress();
        ShowPanelTip(FromCp1252(GaveUpTip(report)));
        break;
    case Kind::Stopped:
    case Kind::PortFailed:
    case Kind::PortLost:
    case Kind::Refused:
        ui_->MYSbar->HideProgress();
        break;
    }
}

// ---- Unsaved edits -------------------------------------------------------

QStringList Tfrm_mset::SettingTexts() const
{
    QStringList texts;
    for (const MapField& field : MemoryMap) {
        if (const auto* edit = qobject_cast<QLineEdit*>(Control(field.control)))
            texts << edit->text();
    }
    return texts;
}

bool Tfrm_mset::HasUnsavedEdits() const
{
    return SettingTexts() != savedTexts_;
}

bool Tfrm_mset::ConfirmDiscard()
{
    if (!HasUnsavedEdits())
        return true;
    QMessageBox box(this);
    SetUpBox(box, QString::fromLatin1(DiscardQuestion));
    box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
    // Some platforms call it "Close without Saving", which misleads here.
    box.button(QMessageBox::Discard)->setText(QString::fromLatin1(DiscardButton));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
}

void Tfrm_mset::closeEvent(QCloseEvent* event)
{
    if (ConfirmDiscard())
        event->accept();
    else
        event->ignore();
}
