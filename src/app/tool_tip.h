// Tooltips of plain text that wrap instead of running off the screen, long
// device paths included.
#pragma once

#include <QString>

// Rich text for QWidget::setToolTip with the text's line breaks. Lines of up
// to 80 characters stay whole; a longer one makes the tooltip wrap at blanks,
// after each "/" and inside long unbroken runs. Empty for an empty text,
// which removes a tooltip.
QString ToolTipText(const QString& plain);
