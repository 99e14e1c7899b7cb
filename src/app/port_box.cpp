#include "port_box.h"

#include "port_device.h"
#include "tedit.h"
#include "tool_tip.h"
#include "window_layout.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSerialPortInfo>
#include <QStyledItemDelegate>

namespace {

// Draws an item's description after its text, dimmed.
class PortItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        const QString description = index.data(TPortBox::DescriptionRole).toString();
        if (description.isEmpty())
            return;
        QStyleOptionViewItem item(option);
        initStyleOption(&item, index);
        const QStyle* style = item.widget ? item.widget->style() : QApplication::style();
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, item.widget);
        area.setLeft(area.left() + item.fontMetrics.horizontalAdvance(item.text) + kv73::PortDescriptionGap);

        const bool selected = item.state.testFlag(QStyle::State_Selected);
        QColor dim = item.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText);
        if (selected)
            dim.setAlphaF(0.7f);
        painter->save();
        painter->setPen(dim);
        painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                          item.fontMetrics.elidedText(description, Qt::ElideRight, area.width()));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString description = index.data(TPortBox::DescriptionRole).toString();
        if (!description.isEmpty())
            size.rwidth() += kv73::PortDescriptionGap + option.fontMetrics.horizontalAdvance(description);
        return size;
    }
};

} // namespace

QList<FoundPort> SystemPorts()
{
    QList<FoundPort> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.systemLocation(), info.description().isEmpty() ? info.manufacturer() : info.description()});
    return ports;
}

TPortBox::TPortBox(QWidget* parent)
    : QComboBox(parent)
{
    // A combo box completes a typed prefix of an item inline ("com" to
    // "com1"); the window keeps what the user typed.
    setLineEdit(new TEdit(this));
    setCompleter(nullptr);
    setItemDelegate(new PortItemDelegate(this));
    connect(this, &QComboBox::editTextChanged, this, &TPortBox::ShowDevicePath);
}

void TPortBox::showPopup()
{
    RefreshFoundPorts();
    FitListWidth();
    QComboBox::showPopup();
    KeepListOnScreen();
}

void TPortBox::RefreshFoundPorts()
{
    if (ownItems_ < 0)
        ownItems_ = count();
    const QString typed = currentText();
    while (count() > ownItems_)
        removeItem(count() - 1);
    for (const FoundPort& port : lister_()) {
        if (findText(port.path) >= 0)
            continue;
        addItem(port.path);
        if (!port.description.isEmpty()) {
            setItemData(count() - 1, port.description, DescriptionRole);
            setItemData(count() - 1, port.description, Qt::ToolTipRole);
        }
    }
    setEditText(typed);
}

// The list is as wide as the box unless told otherwise, which would cut the
// descriptions off.
void TPortBox::FitListWidth()
{
    QAbstractItemView* list = view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
}

// QComboBox keeps its list on the screen by the box's width, not by the
// list's own.
void TPortBox::KeepListOnScreen()
{
    QWidget* list = view()->window();
    const QRect screen = list->screen()->availableGeometry();
    QRect frame = list->geometry();
    if (frame.right() > screen.right())
        frame.moveRight(screen.right());
    if (frame.left() < screen.left())
        frame.moveLeft(screen.left());
    list->setGeometry(frame);
}

void TPortBox::ShowDevicePath(const QString& name)
{
    setToolTip(ToolTipText(QString::fromStdString(kv73::PortDevice(name.toStdString()))));
}
