#include "lamp_shape.h"

#include <QPainter>

using namespace kv73;

LampShape::LampShape(QWidget* parent)
    : QWidget(parent)
{
}

void LampShape::setColour(LampColour colour)
{
    if (colour == colour_)
        return;
    colour_ = colour;
    update();
}

QColor LampShape::brushColour() const
{
    return colour_ == LampColour::Green ? LampGreen : LampRed;
}

void LampShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(brushColour());
    painter.drawEllipse(rect());
}
