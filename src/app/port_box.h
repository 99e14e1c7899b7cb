// The port box: an editable drop-down whose list and tooltip the window
// model gives. A listed port's description is drawn dimmed after its name
// and is its tooltip, while the item's text stays the name. A typed name
// stays exactly as typed: nothing completes it to an item.
#pragma once

#include "port_list.h"

#include <QComboBox>

#include <functional>
#include <vector>

// The serial ports the system reports, by QSerialPortInfo: their paths and
// descriptions (the adapter's product or maker).
std::vector<kv73::PortItem> SystemPorts();

class TPortBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DescriptionRole = Qt::UserRole;

    explicit TPortBox(QWidget* parent = nullptr);

    // Runs each time the list is about to open, before it is drawn.
    void SetBeforePopup(std::function<void()> before) { beforePopup_ = std::move(before); }
    // Shows these items; the box's text stays as it is.
    void SetItems(const std::vector<kv73::PortItem>& items);

    void showPopup() override;

private:
    void FitListWidth();
    void KeepListOnScreen();

    std::function<void()> beforePopup_;
};
