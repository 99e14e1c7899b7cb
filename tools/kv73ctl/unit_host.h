// The transfer engine's host without a window: the fields are a FieldTexts,
// lamps are remembered, and the message panel and boxes show nothing: the
// engine's reports carry all that a job needs, and a box returns at once.
#pragma once

#include "field_texts.h"
#include "host_base.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class UnitHost : public QObject, public HostBase {
    Q_OBJECT
public:
    explicit UnitHost(QObject* parent = nullptr);

    kv73::FieldTexts& Fields() { return fields_; }

    std::string Text(std::string_view control) const override { return fields_.Text(control); }
    void SetText(std::string_view control, const std::string& text) override { fields_.SetText(control, text); }

    void SetLamp(kv73::Lamp lamp, kv73::LampColour colour) override;
    kv73::LampColour LampState(kv73::Lamp lamp) const override;
    void ShowStatus(const std::string& text, const std::string& detail) override;
    void ShowMessage(const std::string& text) override;
    void Report(const kv73::TransferReport& report) override;

    bool PortOpen() const { return mycom.IsOpen(); }

signals:
    void Reported(const kv73::TransferReport& report);
    // The port closed 20 ms after a success box, as the window's close timer does.
    void ClosedAfterSuccess();

private:
    kv73::FieldTexts fields_;
    kv73::LampColour lamps_[2] = {kv73::LampColour::Red, kv73::LampColour::Red};
};
