#include "unit_host.h"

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

void UnitHost::ShowStatus(const std::string&, const std::string&)
{
}

void UnitHost::ShowMessage(const std::string&)
{
}

void UnitHost::Report(const TransferReport& report)
{
    emit Reported(report);
}
