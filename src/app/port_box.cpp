#include "port_box.h"

#include "tedit.h"

#include <QSerialPortInfo>

TPortBox::TPortBox(QWidget* parent)
    : QComboBox(parent)
{
    setLineEdit(new TEdit(this));
}

void TPortBox::showPopup()
{
    RefreshFoundPorts();
    QComboBox::showPopup();
}

void TPortBox::RefreshFoundPorts()
{
    if (ownItems_ < 0)
        ownItems_ = count();
    const QString typed = currentText();
    while (count() > ownItems_)
        removeItem(count() - 1);
    for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
        if (findText(port.systemLocation()) < 0)
            addItem(port.systemLocation());
    }
    setEditText(typed);
}
