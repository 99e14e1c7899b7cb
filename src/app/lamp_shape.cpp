/*
 * Paints a lamp as an ellipse that fills the widget; SetColour merely schedules a repaint, and
 * paintEvent picks the brush when Qt delivers it.
 */
#include "lamp_shape.h"

#include <QPainter>

using namespace kv73;

LampShape::LampShape(QWidget* parent)
    : QWidget(parent)
{
}

void LampShape::SetColour(LampColour colour)
{
    // An unchanged colour causes no repaint.
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

QColor LampShape::BrushColour() const
{
    return colour_ == LampColour::Green ? LampGreen : LampRed;
}

void LampShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BrushColour());
    painter.drawEllipse(rect());
}
