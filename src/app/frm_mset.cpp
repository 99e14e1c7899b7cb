#include "frm_mset.h"

#include "edit_rules.h"
#include "input_guards.h"
#include "lamp_shape.h"
#include "my_status_bar.h"
#include "port_box.h"
#include "profile.h"
#include "tedit.h"
#include "tool_tip.h"
#include "window_builder.h"
#include "window_layout.h"
#include "window_texts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>

using namespace kv73;

namespace {

// The layout was drawn for "MS Sans Serif", which Linux lacks. In this narrow
// face every text of the window fits its control at the layout's pixel sizes.
const QString WindowFontFamily = QStringLiteral("Liberation Sans Narrow");

QString Qt16(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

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

void SetUpBox(QMessageBox& box, const QString& text)
{
    box.setWindowTitle(Qt16(MessageCaption));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::NoIcon);
}

} // namespace

Tfrm_mset::Tfrm_mset(QWidget* parent)
    : QWidget(parent)
    , ui_(std::make_unique<BuiltWindow>(BuildWindow(*this)))
    , host_(this)
    , model_(host_, *this)
    , lister_(SystemPorts)
{
    host_.Drive(model_.Engine());
    SetUpWindow();
    for (const ProfileKey& key : ProfileKeys)
        ShowText(key.control);
    ShowPorts();
    ShowPortTip();
    ConnectControls();
    FormCreate();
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

// Buttons and edits tell the model what the user did; texts that the model
// sets itself are not told back.
void Tfrm_mset::ConnectControls()
{
    for (const ControlLayout& row : WindowControls) {
        if (row.kind == ControlKind::Button) {
            connect(static_cast<QPushButton*>(Control(row.name)), &QPushButton::clicked, this,
                    [this, name = row.name] { model_.Click(name); });
        }
    }
    auto* keys = new KeyFilter(model_, this);
    for (const ProfileKey& key : ProfileKeys) {
        const std::string control(key.control);
        auto* edit = qobject_cast<TEdit*>(Control(key.control));
        if (!edit)
            continue;
        edit->Bind(model_, control);
        edit->installEventFilter(keys);
        // Typed characters only: an input method would insert text unseen.
        if (IsNumberField(control))
            edit->setAttribute(Qt::WA_InputMethodEnabled, false);
        connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& text) {
            if (!showingText_)
                model_.TextEdited(control, text.toStdU16String());
        });
    }
    TPortBox* box = ui_->cbox_com;
    static_cast<TEdit*>(box->lineEdit())->Bind(model_, std::string(PortControl));
    connect(box, &QComboBox::editTextChanged, this, [this](const QString& text) {
        if (!showingText_)
            model_.TextEdited(PortControl, text.toStdU16String());
    });
    box->SetBeforePopup([this] { model_.PortsFound(lister_()); });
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

QWidget* Tfrm_mset::Control(std::string_view name) const
{
    return findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
}

// ---- What the model shows ---------------------------------------------------

void Tfrm_mset::ShowText(std::string_view control)
{
    const QString text = Qt16(model_.FieldText(control));
    const QScopedValueRollback showing(showingText_, true);
    QWidget* widget = Control(control);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        if (edit->text() != text)
            edit->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(widget)) {
        if (box->currentText() != text)
            box->setEditText(text);
    }
}

LampShape& Tfrm_mset::LampFor(Lamp lamp) const
{
    return lamp == Lamp::Port ? *ui_->s_com : *ui_->s_status;
}

void Tfrm_mset::ShowLamps()
{
    for (const Lamp lamp : {Lamp::Port, Lamp::Activity})
        LampFor(lamp).SetColour(model_.LampColourOf(lamp));
}

void Tfrm_mset::ShowPanel()
{
    QLabel* panel = ui_->MYSbar->MessagePanel();
    panel->setText(Qt16(model_.PanelText()));
    panel->setToolTip(ToolTipText(Qt16(model_.PanelTip())));
}

void Tfrm_mset::ShowProgress()
{
    const TransferProgress& progress = model_.Progress();
    if (progress.shown)
        ui_->MYSbar->ShowProgress(progress.done, progress.total);
    else
        ui_->MYSbar->HideProgress();
}

void Tfrm_mset::ShowPorts()
{
    ui_->cbox_com->SetItems(model_.Ports());
}

void Tfrm_mset::ShowPortTip()
{
    ui_->cbox_com->setToolTip(ToolTipText(Qt16(model_.PortTip())));
}

// ---- Boxes and dialogs ------------------------------------------------------

// Modal: exec() runs a nested event loop, so timers and received chunks go
// on being handled while the box waits for OK.
void Tfrm_mset::ShowInformation(const std::u16string& text)
{
    QMessageBox box(this);
    SetUpBox(box, Qt16(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

bool Tfrm_mset::AskDiscard()
{
    QMessageBox box(this);
    SetUpBox(box, Qt16(DiscardQuestion));
    box.setStandardButtons(QMessageBox::Discard | QMessageBox::Cancel);
    // Some platforms call it "Close without Saving", which misleads here.
    box.button(QMessageBox::Discard)->setText(Qt16(DiscardButton));
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Discard;
}

// Made on first use: a file dialog takes longer to build than all the rest of
// the window.
QFileDialog& Tfrm_mset::ProfileDialogFor(ProfileDialog which)
{
    const bool save = which == ProfileDialog::Save;
    QFileDialog*& dialog = save ? SaveD : opend;
    if (dialog)
        return *dialog;
    dialog = new QFileDialog(this);
    dialog->setObjectName(save ? QStringLiteral("SaveD") : QStringLiteral("opend"));
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::AnyFile); // the open dialog takes a name that does not exist
    dialog->setOption(QFileDialog::DontConfirmOverwrite, save);
    dialog->setNameFilter(Qt16(ProfileFilterName));
    dialog->setDefaultSuffix(Qt16(ProfileSuffix));
    // No column of shortcut folders beside the files.
    if (auto* places = dialog->findChild<QWidget*>(QStringLiteral("sidebar")))
        places->hide();
    return *dialog;
}

std::optional<std::string> Tfrm_mset::ChooseProfile(ProfileDialog which, const std::string& startFile)
{
    QFileDialog& dialog = ProfileDialogFor(which);
    if (!startFile.empty())
        dialog.selectFile(QString::fromStdString(startFile));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

void Tfrm_mset::closeEvent(QCloseEvent* event)
{
    if (model_.MayClose())
        event->accept();
    else
        event->ignore();
}
