#include "unit_host.h"

#include "windows1252.h"

using namespace kv73;

UnitHost::UnitHost(QObject* parent)
    : QObject(parent)
    , HostBase(this)
{
    Drive(engine_);
    // Connected after the engine's own handler, so the port is closed by then.
    connect(&timer_gb, &QTimer::timeout, this, &UnitHost::ClosedAfterSuccess);
}

void UnitHost::SetPort(const std::string& port)
{
    fields_.SetText(PortControl, Utf8ToCp1252(port));
    fields_.port = port;
}

void UnitHost::ProcessPendingEvents()
{
}

void UnitHost::ShowStatus(const std::string&, const std::string&)
{
}

void UnitHost::LampChanged(Lamp, LampColour)
{
}

void UnitHost::ShowMessage(const std::string&)
{
}

void UnitHost::Report(const TransferReport& report)
{
    emit Reported(report);
}
