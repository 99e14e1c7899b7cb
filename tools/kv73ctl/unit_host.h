// The transfer engine without a window: the fields are a FieldTexts, and
// the message panel and boxes show nothing: the engine's reports carry all
// that a job needs, and a box returns at once.
#pragma once

#include "field_texts.h"
#include "host_base.h"

#include <QObject>

class UnitHost : public QObject, public HostBase, public kv73::TransferListener {
    Q_OBJECT
public:
    explicit UnitHost(QObject* parent = nullptr);

    kv73::FieldTexts& Fields() { return fields_; }
    kv73::TransferEngine& Engine() { return engine_; }

    void ShowStatus(const std::string& text, const std::string& detail) override;
    void LampChanged(kv73::Lamp lamp, kv73::LampColour colour) override;
    void ShowMessage(const std::string& text) override;
    void Report(const kv73::TransferReport& report) override;

signals:
    void Reported(const kv73::TransferReport& report);
    // The port closed 20 ms after a success box, as the window's close timer does.
    void ClosedAfterSuccess();

private:
    kv73::FieldTexts fields_;
    kv73::TransferEngine engine_{*this, fields_, *this};
};
