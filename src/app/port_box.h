// The port box: its own items first, then the serial ports found on the
// machine, looked up afresh each time the list opens. A typed name that the
// list does not know stays as typed.
#pragma once

#include <QComboBox>

class TPortBox : public QComboBox {
    Q_OBJECT
public:
    explicit TPortBox(QWidget* parent = nullptr);

    void showPopup() override;

private:
    void RefreshFoundPorts();

    int ownItems_ = -1;  // the items given in the window's design
};
