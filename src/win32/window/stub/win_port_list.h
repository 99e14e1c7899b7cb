// Stand-in for the Windows port list.
#pragma once

#include <string>
#include <vector>

struct WinPortInfo {
    std::wstring name;
    std::wstring description;
};

std::vector<WinPortInfo> ListWinSerialPorts();
