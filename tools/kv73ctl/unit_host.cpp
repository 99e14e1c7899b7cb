/*
 * Gives the engine's listener calls empty bodies except Report, which passes the report on to the
 * callback in reported when one is set.
 */
#include "unit_host.h"

#include "windows1252.h"

using namespace kv73;

void UnitHost::SetPort(const std::string& port)
{
    fields_.SetText(PortControl, Utf8ToCp1252(port));
    fields_.port = port;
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
    if (reported)
        reported(report);
}
