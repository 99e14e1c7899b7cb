// The serial ports that Windows knows, for the port box: each port's name
// ("COM7") and what Device Manager calls it ("USB Serial Port (COM7)"; empty
// when Windows gives no friendly name). From SetupAPI's Ports class, with the
// registry's HARDWARE\DEVICEMAP\SERIALCOMM for ports SetupAPI does not list.
// Sorted by port number; each name once, in any letter case.
#pragma once

#include <string>
#include <vector>

struct WinPortInfo {
    std::wstring name;
    std::wstring description;
};

std::vector<WinPortInfo> ListWinSerialPorts();
