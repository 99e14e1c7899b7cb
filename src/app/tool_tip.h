// Tooltips of plain text that wrap instead of running off the screen, long
// device paths included.
#pragma once

#include <QString>

// Rich text for QWidget::setToolTip: line breaks kept, lines wrapped at
// blanks, after each "/" and inside long unbroken runs. Empty for an empty
// text, which removes a tooltip.
QString ToolTipText(const QString& plain);
