// The port box: its own items first, then the serial ports found on the
// machine, looked up afresh each time the list opens; a found port shows its
// description (the adapter's product or maker) dimmed after its path and as
// its tooltip, while the item's text stays the path. A typed name stays
// exactly as typed: nothing completes it to an item. The box's tooltip is the
// device path the chosen or typed name stands for.
#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <functional>

struct FoundPort {
    QString path;        // as a transfer opens it: "/dev/ttyUSB0"
    QString description; // possibly empty
};

// The serial ports the system reports, by QSerialPortInfo.
QList<FoundPort> SystemPorts();

class TPortBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DescriptionRole = Qt::UserRole;
    using PortLister = std::function<QList<FoundPort>()>;

    explicit TPortBox(QWidget* parent = nullptr);

    // Where the found ports come from; SystemPorts unless a test says else.
    void SetPortLister(PortLister lister) { lister_ = std::move(lister); }

    void showPopup() override;

private:
    void RefreshFoundPorts();
    void FitListWidth();
    void KeepListOnScreen();
    void ShowDevicePath(const QString& name);

    PortLister lister_ = SystemPorts;
    int ownItems_ = -1; // the items given in the window's design
};
