/*
 * Stretches the message panel to the bar's right edge and keeps the progress bar inside it.
 * Resizing and first use both go through PlaceProgressBar, since either can change where the
 * progress bar belongs.
 */
#include "my_status_bar.h"

#include "window_layout.h"

#include <QLabel>
#include <QProgressBar>

namespace {

constexpr QSize ProgressSize(kv73::ProgressWidth, kv73::ProgressHeight);

} // namespace

TMYStatusBar::TMYStatusBar(QWidget* parent)
    : QWidget(parent)
{
}

QLabel* TMYStatusBar::MessagePanel() const
{
    return findChild<QLabel*>(QStringLiteral("MYSbar_panel5"), Qt::FindDirectChildrenOnly);
}

void TMYStatusBar::ShowProgress(int done, int total)
{
    // Built once and then reused; as a child of the panel it is deleted with it. No resize need
    // follow, so it is placed here.
    if (!progress_) {
        progress_ = new QProgressBar(MessagePanel());
        progress_->setObjectName(QStringLiteral("MYSbar_progress"));
        progress_->setFormat(QStringLiteral("%v of %m"));
        progress_->setAlignment(Qt::AlignCenter);
        PlaceProgressBar();
    }
    progress_->setRange(0, total);
    progress_->setValue(done);
    progress_->show();
}

void TMYStatusBar::HideProgress()
{
    if (progress_)
        progress_->hide();
}

void TMYStatusBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (QLabel* panel = MessagePanel())
        panel->setGeometry(panel->x(), 0, width() - panel->x(), height());
    // Comes after the panel's new geometry, from which the position is computed.
    PlaceProgressBar();
}

void TMYStatusBar::PlaceProgressBar()
{
    if (!progress_)
        return;
    const QWidget* panel = progress_->parentWidget();
    // Right-aligned and centred vertically: a bar 10 high in a panel 20 high would start at y 5.
    progress_->setGeometry(panel->width() - ProgressSize.width() - kv73::ProgressRightMargin,
                           (panel->height() - ProgressSize.height()) / 2, ProgressSize.width(), ProgressSize.height());
}
