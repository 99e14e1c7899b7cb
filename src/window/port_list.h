// The port box: its list and its tooltip, one rule for both windows.
//
// The list holds the box's own items ("com1" to "com5") and after them the
// serial ports found on the machine, each once: a found port that opens the
// same device as a port already listed ("/dev/ttyS2" beside "com3", "COM3"
// beside "com3") is left out, and lends that port its description. The tooltip is the device that the box's text
// opens, by the rule of PortDevice that the open itself follows, with the
// description of the listed port that opens it, where there is one.
#pragma once

#include "port_device.h"

#include <string>
#include <vector>

namespace kv73 {

struct PortItem {
    std::u16string name;        // as it stands in the list and opens the port: "com3", "/dev/ttyUSB0", "COM7"
    std::u16string description; // the adapter's product or maker, or what the system calls it; may be empty
};

// The box's own items followed by the found ports it does not list yet.
std::vector<PortItem> PortList(const std::vector<PortItem>& found, PortSystem system = ThisSystem);

// "/dev/ttyUSB0" and, on a line of its own, the description; empty for a
// text that names no port.
std::u16string PortTip(std::u16string_view text, const std::vector<PortItem>& list, PortSystem system = ThisSystem);

} // namespace kv73
