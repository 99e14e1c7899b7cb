#include "unit_host.h"

#include "cp1252.h"

using namespace kv73;

UnitHost::UnitHost(QObject* parent)
    : QObject(parent)
    , HostBase(this)
{
    // Connected after the engine's own handler, so the port is closed by then.
    connect(&timer_gb, &QTimer::timeout, this, &UnitHost::ClosedAfterSuccess);
}

void UnitHost::SetLamp(Lamp lamp, LampColour colour)
{
    lamps_[static_cast<int>(lamp)] = colour;
}

LampColour UnitHost::LampState(Lamp lamp) const
{
    return lamps_[static_cast<int>(lamp)];
}

void UnitHost::ShowStatus(const std::string& text, const std::string& detail)
{
    status_ = text;
    statusDetail_ = detail;
}

void UnitHost::ShowMessage(const std::string& text)
{
    emit MessageShown(FromCp1252(text));
}

void UnitHost::Report(const TransferReport& report)
{
    emit Reported(report);
}
