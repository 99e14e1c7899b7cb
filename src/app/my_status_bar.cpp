#include "my_status_bar.h"

#include <QLabel>

TMYStatusBar::TMYStatusBar(QWidget* parent)
    : QWidget(parent)
{
}

QLabel* TMYStatusBar::messagePanel() const
{
    return findChild<QLabel*>(QStringLiteral("MYSbar_panel5"), Qt::FindDirectChildrenOnly);
}

void TMYStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QLabel* panel = messagePanel())
        panel->setGeometry(panel->x(), 0, width() - panel->x(), height());
}
