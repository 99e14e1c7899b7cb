#include "port_box.h"

#include "tedit.h"
#include "window_layout.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSerialPortInfo>
#include <QSignalBlocker>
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

std::vector<kv73::PortItem> SystemPorts()
{
    std::vector<kv73::PortItem> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString description = info.description().isEmpty() ? info.manufacturer() : info.description();
        ports.push_back({info.systemLocation().toStdU16String(), description.toStdU16String()});
    }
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
}

void TPortBox::SetItems(const std::vector<kv73::PortItem>& items)
{
    const QSignalBlocker quiet(this);
    const QString typed = currentText();
    clear();
    for (const kv73::PortItem& item : items) {
        addItem(QString::fromStdU16String(item.name));
        if (item.description.empty())
            continue;
        const QString description = QString::fromStdU16String(item.description);
        setItemData(count() - 1, description, DescriptionRole);
        setItemData(count() - 1, description, Qt::ToolTipRole);
    }
    setCurrentIndex(findText(typed, Qt::MatchExactly));
    setEditText(typed);
}

void TPortBox::showPopup()
{
    if (beforePopup_)
        beforePopup_();
    FitListWidth();
    QComboBox::showPopup();
    KeepListOnScreen();
}

// The list is as wide as the box unless told otherwise, which would cut the
// descriptions off.
void TPortBox::FitListWidth()
{
    QAbstractItemView* list = view();
    // A style sheet that was active when the list was made gives it the
    // application's font, not the box's.
    list->setFont(font());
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
