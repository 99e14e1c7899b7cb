/*
 * Turns the layout tables into live Qt widgets in one pass over the rows. Each widget is recorded
 * by name in a map, which then serves to find the parents of later rows, to chain the tab order
 * and to fill the struct handed back. A parent's row must therefore come before those of its
 * children, and names must be unique. Qt's parent-child ownership holds the widgets, so the
 * returned pointers own nothing.
 */
#include "window_builder.h"

#include "lamp_shape.h"
#include "my_status_bar.h"
#include "port_box.h"
#include "tedit.h"
#include "window_layout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <map>

using namespace kv73;

namespace {

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* MakeLabel(const ControlLayout& row, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setText(Utf8(row.text));
    // A label guesses by default whether its text is rich text; this shows any markup as it
    // stands.
    label->setTextFormat(Qt::PlainText);
    if (row.kind == ControlKind::Panel) {
        label->setFrameShape(QFrame::Box);
        label->setFrameShadow(QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
    } else if (row.kind == ControlKind::StatusPanel) {
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(StatusPanelIndent);
    }
    return label;
}

TPortBox* MakePortBox(QWidget* parent)
{
    auto* box = new TPortBox(parent);
    box->setEditable(true);
    // Pressing Return in an editable combo box would otherwise add the typed text to its list.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

QWidget* MakeControl(const ControlLayout& row, QWidget* parent)
{
    switch (row.kind) {
    case ControlKind::Label:
    case ControlKind::Panel:
    case ControlKind::StatusPanel:
        return MakeLabel(row, parent);
    case ControlKind::GroupBox:
        return new QGroupBox(Utf8(row.text), parent);
    case ControlKind::Button:
        return new QPushButton(Utf8(row.text), parent);
    case ControlKind::Edit:
        return new TEdit(parent);
    case ControlKind::PortBox:
        return MakePortBox(parent);
    case ControlKind::StatusBar:
        return new TMYStatusBar(parent);
    case ControlKind::Lamp:
        return new LampShape(parent);
    }
    // Reached only by a kind without a case above. BuildWindow uses the result unchecked, so a new
    // kind needs its own case.
    return nullptr;
}

// The cast is unchecked: the row called `name` must be of the kind for which MakeControl makes a
// T. at() throws std::out_of_range if no row has that name.
template <typename T> void Take(std::map<std::string_view, QWidget*>& made, std::string_view name, T*& member)
{
    member = static_cast<T*>(made.at(name));
}

} // namespace

BuiltWindow BuildWindow(QWidget& window)
{
    window.setObjectName(Utf8(MainWindow.name));
    window.setFixedSize(MainWindow.clientWidth, MainWindow.clientHeight);
    window.setWindowTitle(Utf8(MainWindow.caption));

    std::map<std::string_view, QWidget*> made;
    for (const ControlLayout& row : WindowControls) {
        // An empty parent name stands for the window itself.
        QWidget* parent = row.parent.empty() ? &window : made.at(row.parent);
        QWidget* control = MakeControl(row, parent);
        control->setObjectName(Utf8(row.name));
        control->setGeometry(row.rect.x, row.rect.y, row.rect.width, row.rect.height);
        if (!row.visible)
            control->setVisible(false);
        made[row.name] = control;
    }

    // Links neighbours in pairs: names A, B, C give (A, B), then (B, C). A list of one name or
    // none makes no call.
    for (std::size_t i = 1; i < TabOrder.size(); ++i)
        QWidget::setTabOrder(made.at(TabOrder[i - 1]), made.at(TabOrder[i]));

    BuiltWindow built;
    Take(made, "btn_down", built.btn_down);
    Take(made, "btn_load", built.btn_load);
    Take(made, "btn_save", built.btn_save);
    Take(made, "btn_read", built.btn_read);
    Take(made, "btn_stop", built.btn_stop);
    Take(made, "btn_openc", built.btn_openc);
    Take(made, "btn_closec", built.btn_closec);
    Take(made, "cbox_com", built.cbox_com);
    Take(made, "MYSbar", built.MYSbar);
    Take(made, "s_com", built.s_com);
    Take(made, "s_status", built.s_status);
    return built;
}
